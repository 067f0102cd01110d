#include "widgets/calendar/monthgrid.h"

#include <QPainter>

namespace {
constexpr int columns = 7;
constexpr int rows = 7;
} // namespace

MonthGrid::MonthGrid(calendar::CalendarDate date, const QLocale &locale, QWidget *parent)
    : QWidget(parent)
    , m_date(date)
{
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
    const int firstColumn = calendar::CalendarDate(m_date.year(), m_date.month(), 1).weekday() - 1;
    const int index = firstColumn + day - 1;
    return cellRect(1 + index / columns, index % columns);
}

void MonthGrid::paintEvent(QPaintEvent *)
{
    // Disabled only to refuse input: draw with the active colours.
    const QPalette::ColorGroup group = QPalette::Active;
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(group, QPalette::Base));

    painter.setPen(palette().color(group, QPalette::Mid));
    for (int column = 1; column < columns; ++column)
        painter.drawLine(cellRect(0, column).topLeft(), cellRect(rows - 1, column).bottomLeft());
    for (int row = 1; row < rows; ++row)
        painter.drawLine(cellRect(row, 0).topLeft(), cellRect(row, columns - 1).topRight());

    painter.setPen(palette().color(group, QPalette::Text));
    for (int column = 0; column < columns; ++column)
        painter.drawText(cellRect(0, column), Qt::AlignCenter, m_headings.value(column));

    const int days = calendar::CalendarDate::daysInMonth(m_date.year(), m_date.month());
    for (int day = 1; day <= days; ++day) {
        const QRect cell = dayCellRect(day);
        if (day == m_date.day()) {
            painter.fillRect(cell, palette().color(group, QPalette::Highlight));
            painter.setPen(palette().color(group, QPalette::HighlightedText));
        } else {
            painter.setPen(palette().color(group, QPalette::Text));
        }
        painter.drawText(cell, Qt::AlignCenter, QString::number(day));
    }
}

void MonthGrid::updateAccessibleName()
{
    setAccessibleName(locale().toString(m_date.toDate(), QLocale::LongFormat));
}
