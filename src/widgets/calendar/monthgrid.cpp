#include "widgets/calendar/monthgrid.h"

#include "widgets/calendar/monthgridaccessible.h"

#include <QAccessible>
#include <QPainter>

namespace {
constexpr int columns = 7;
constexpr int rows = 7;
} // namespace

MonthGrid::MonthGrid(calendar::CalendarDate date, const QLocale &locale, QWidget *parent)
    : QWidget(parent)
    , m_date(date)
{
    installMonthGridAccessibleFactory();
    setLocale(locale);
    // Qt numbers the days Monday = 1 ... Sunday = 7; the grid starts on Sunday.
    m_headings << locale.dayName(7, QLocale::ShortFormat);
    for (int day = 1; day <= 6; ++day)
        m_headings << locale.dayName(day, QLocale::ShortFormat);
    setAttribute(Qt::WA_OpaquePaintEvent);
    updateAccessibleName();
}

void MonthGrid::setDate(const calendar::CalendarDate &date)
{
    if (date == m_date)
        return;
    m_date = date;
    updateAccessibleName();
    update();
    // The cells now tell of another month, with perhaps another number of weeks.
    QAccessibleTableModelChangeEvent change(this, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&change);
}

QRect MonthGrid::cellRect(int row, int column) const
{
    // Spread the remainder so that the cells fill the control exactly.
    const int left = column * width() / columns;
    const int top = row * height() / rows;
    return QRect(QPoint(left, top),
        QPoint((column + 1) * width() / columns - 1, (row + 1) * height() / rows - 1));
}

QRect MonthGrid::dayCellRect(int day) const
{
    const int index = firstColumn() + day - 1;
    return cellRect(1 + index / columns, index % columns);
}

int MonthGrid::weekCount() const
{
    const int days = calendar::CalendarDate::daysInMonth(m_date.year(), m_date.month());
    return (firstColumn() + days + columns - 1) / columns;
}

int MonthGrid::dayAt(int week, int column) const
{
    const int day = week * columns + column - firstColumn() + 1;
    const int days = calendar::CalendarDate::daysInMonth(m_date.year(), m_date.month());
    return day >= 1 && day <= days ? day : 0;
}

int MonthGrid::firstColumn() const
{
    return calendar::CalendarDate(m_date.year(), m_date.month(), 1).weekday() - 1;
}

void MonthGrid::paintEvent(QPaintEvent *)
{
    // Disabled only to refuse input: draw with the active colours.
    const QPalette::ColorGroup group = QPalette::Active;
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(group, QPalette::Base));
    const int days = calendar::CalendarDate::daysInMonth(m_date.year(), m_date.month());
    painter.fillRect(dayCellRect(m_date.day()), palette().color(group, QPalette::Highlight));
    paintLines(painter, palette().color(group, QPalette::Mid));

    painter.setPen(palette().color(group, QPalette::Text));
    for (int column = 0; column < columns; ++column)
        painter.drawText(cellRect(0, column), Qt::AlignCenter, m_headings.value(column));
    for (int day = 1; day <= days; ++day) {
        painter.setPen(palette().color(
            group, day == m_date.day() ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(dayCellRect(day), Qt::AlignCenter, QString::number(day));
    }
}

void MonthGrid::paintLines(QPainter &painter, const QColor &colour) const
{
    // On device pixels: at a scale such as 1.25 a line one pixel wide would cover one or two
    // device pixels depending on where it falls, so every line gets the same whole number.
    const QTransform toDevice = painter.worldTransform().inverted() * painter.deviceTransform();
    const int lineWidth = qMax(1, int(toDevice.m11()));
    const auto deviceX = [&toDevice](int x) { return qRound(toDevice.map(QPointF(x, 0)).x()); };
    const auto deviceY = [&toDevice](int y) { return qRound(toDevice.map(QPointF(0, y)).y()); };
    const int left = deviceX(0);
    const int right = deviceX(width());
    const int top = deviceY(0);
    const int bottom = deviceY(height());

    painter.save();
    painter.setWorldTransform(toDevice.inverted());
    for (int column = 1; column < columns; ++column)
        painter.fillRect(
            QRect(deviceX(cellRect(0, column).left()), top, lineWidth, bottom - top), colour);
    for (int row = 1; row < rows; ++row)
        painter.fillRect(
            QRect(left, deviceY(cellRect(row, 0).top()), right - left, lineWidth), colour);
    painter.restore();
}

QString MonthGrid::longDateOf(int day) const
{
    return locale().toString(QDate(m_date.year(), m_date.month(), day), QLocale::LongFormat);
}

void MonthGrid::updateAccessibleName()
{
    setAccessibleName(longDateOf(m_date.day()));
}
