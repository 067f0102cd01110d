#pragma once

#include "core/calendar/calendardate.h"

#include <QStringList>
#include <QWidget>

// The month grid: seven equal columns by seven equal rows, a heading row of the locale's short
// weekday names from Sunday, then the weeks with the held day selected. It takes no input, but
// is drawn in the normal colours so it stays readable while disabled, with lines and mark that
// stand out in every theme (monthgridcolours.h). Screen readers read it as a table of the month's
// weeks (monthgridaccessible.h), named by the held date.
class MonthGrid : public QWidget
{
    Q_OBJECT

public:
    // A column per weekday; the heading row and at most six weeks.
    static constexpr int columns = 7;
    static constexpr int rows = 7;

    // The weekday headings are read from the widget's locale once, here.
    MonthGrid(calendar::CalendarDate date, const QLocale &locale, QWidget *parent = nullptr);

    const calendar::CalendarDate &date() const { return m_date; }
    void setDate(const calendar::CalendarDate &date);

    // The cell of a day of the held month, or of a heading (row 0, column 0-6).
    QRect cellRect(int row, int column) const;
    QRect dayCellRect(int day) const;

    // The weeks of the held month, 4 to 6, and the day in a week's column (0 = Sunday), or 0
    // where the column lies outside the month.
    int weekCount() const;
    int dayAt(int week, int column) const;
    const QString &heading(int column) const { return m_headings.at(column); }
    // A day of the held month in the locale's long date format, as screen readers hear it.
    QString longDateOf(int day) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int firstColumn() const;
    void paintLines(QPainter &painter, const QColor &colour) const;
    void paintMarkRing(QPainter &painter, const QColor &colour) const;
    void updateAccessibleName();

    calendar::CalendarDate m_date;
    QStringList m_headings;
};
