/*
 * Paints one month in seven by seven cells and turns days into places and back. The held date and
 * the headings are its only own state: weeks, cells and colours are worked out afresh at each use,
 * so a new date leaves nothing stale. Cells are computed in logical pixels, then lines and ring
 * are converted to device pixels.
 */
#include "widgets/calendar/monthgrid.h"

#include "widgets/calendar/monthgridcolours.h"

#include <QAccessible>
#include <QPainter>

namespace {
// Every line gets the same whole number of device pixels: at a scale such as 1.25 a line one
// pixel wide would otherwise cover one or two depending on where it falls.
struct DevicePixels
{
    // Taking the world transform out leaves the way from widget to device pixels; setting its
    // inverse as the world transform then makes one painter unit one device pixel. The line width
    // is cut to a whole number, at least 1: scale 1.25 gives 1, scale 2 gives 2.
    explicit DevicePixels(const QPainter &painter)
        : toDevice(painter.worldTransform().inverted() * painter.deviceTransform())
        , lineWidth(qMax(1, int(toDevice.m11())))
    { }

    int x(int logical) const { return qRound(toDevice.map(QPointF(logical, 0)).x()); }
    int y(int logical) const { return qRound(toDevice.map(QPointF(0, logical)).y()); }

    QTransform toDevice;
    int lineWidth;
};
} // namespace

MonthGrid::MonthGrid(calendar::CalendarDate date, const QLocale &locale, QWidget *parent)
    : QWidget(parent)
    , m_date(date)
{
    // Has to come before updateAccessibleName, which formats the date with the widget's locale.
    setLocale(locale);
    // Qt numbers the days Monday = 1 ... Sunday = 7; the grid starts on Sunday.
    m_headings << locale.dayName(7, QLocale::ShortFormat);
    for (int day = 1; day <= 6; ++day)
        m_headings << locale.dayName(day, QLocale::ShortFormat);
    // Qt then clears no background, so paintEvent must fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    updateAccessibleName();
}

void MonthGrid::setDate(const calendar::CalendarDate &date)
{
    if (date == m_date)
        return;
    // Name, painting and screen readers all read m_date, so it changes before any of them is told.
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
    // QRect corners are inclusive, hence the -1. At width 100, column 3 covers 42 to 56 and column
    // 4 starts at 57.
    return QRect(QPoint(left, top),
        QPoint((column + 1) * width() / columns - 1, (row + 1) * height() / rows - 1));
}

QRect MonthGrid::dayCellRect(int day) const
{
    // With the 1st in column 3, day 15 has index 17, which is cellRect(3, 3): row 0 holds the
    // headings.
    const int index = firstColumn() + day - 1;
    return cellRect(1 + index / columns, index % columns);
}

int MonthGrid::weekCount() const
{
    const int days = calendar::CalendarDate::daysInMonth(m_date.year(), m_date.month());
    // Rounds up to whole weeks: 31 days from column 3 give 40 / 7 = 5, from column 6 they give 43
    // / 7 = 6.
    return (firstColumn() + days + columns - 1) / columns;
}

int MonthGrid::dayAt(int week, int column) const
{
    // The reverse of dayCellRect, with weeks from 0. If the 1st is in column 3 of a 31-day month,
    // week 0 column 2 gives 0 and week 4 column 6 gives 32; both are outside and return 0.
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
    const MonthGridColours colours = monthGridColours(palette());
    QPainter painter(this);
    painter.fillRect(rect(), colours.cell);
    const int days = calendar::CalendarDate::daysInMonth(m_date.year(), m_date.month());
    // The mark goes below the lines, which it would otherwise cover along the cell's left and top
    // edges.
    painter.fillRect(dayCellRect(m_date.day()), colours.mark);
    paintLines(painter, colours.lines);
    if (colours.markRing)
        paintMarkRing(painter, *colours.markRing);

    painter.setPen(colours.text);
    for (int column = 0; column < columns; ++column)
        painter.drawText(cellRect(0, column), Qt::AlignCenter, m_headings.value(column));
    for (int day = 1; day <= days; ++day) {
        painter.setPen(day == m_date.day() ? colours.markText : colours.text);
        painter.drawText(dayCellRect(day), Qt::AlignCenter, QString::number(day));
    }
}

void MonthGrid::paintLines(QPainter &painter, const QColor &colour) const
{
    const DevicePixels device(painter);
    const int left = device.x(0);
    const int right = device.x(width());
    const int top = device.y(0);
    const int bottom = device.y(height());

    // The day numbers are painted afterwards in logical units, so the transform must be restored.
    painter.save();
    painter.setWorldTransform(device.toDevice.inverted());
    for (int column = 1; column < columns; ++column)
        painter.fillRect(
            QRect(device.x(cellRect(0, column).left()), top, device.lineWidth, bottom - top),
            colour);
    for (int row = 1; row < rows; ++row)
        painter.fillRect(
            QRect(left, device.y(cellRect(row, 0).top()), right - left, device.lineWidth), colour);
    painter.restore();
}

void MonthGrid::paintMarkRing(QPainter &painter, const QColor &colour) const
{
    // Inside the held cell, clear of its lines, twice as wide as a line.
    const DevicePixels device(painter);
    const QRect cell = dayCellRect(m_date.day());
    // A cell's own lines lie on its left and top edges and the next cell's start just past the
    // other two, so only left and top step in by a line width.
    const QRect inside(
        QPoint(device.x(cell.left()) + device.lineWidth, device.y(cell.top()) + device.lineWidth),
        QPoint(device.x(cell.right() + 1) - 1, device.y(cell.bottom() + 1) - 1));
    const int ring = 2 * device.lineWidth;

    painter.save();
    painter.setWorldTransform(device.toDevice.inverted());
    painter.fillRect(QRect(inside.left(), inside.top(), inside.width(), ring), colour);
    painter.fillRect(
        QRect(inside.left(), inside.bottom() - ring + 1, inside.width(), ring), colour);
    painter.fillRect(QRect(inside.left(), inside.top(), ring, inside.height()), colour);
    painter.fillRect(QRect(inside.right() - ring + 1, inside.top(), ring, inside.height()), colour);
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
