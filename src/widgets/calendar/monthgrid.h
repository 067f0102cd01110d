#pragma once

#include "core/calendar/calendardate.h"

#include <QStringList>
#include <QWidget>

// The month grid: seven equal columns by seven equal rows, a heading row of the locale's short
// weekday names from Sunday, then the weeks with the held day selected. It takes no input, but
// is drawn in the normal colours so it stays readable while disabled.
class MonthGrid : public QWidget
{
    Q_OBJECT

public:
    // The weekday headings are read from the widget's locale once, here.
    MonthGrid(calendar::CalendarDate date, const QLocale &locale, QWidget *parent = nullptr);

    const calendar::CalendarDate &date() const { return m_date; }
    void setDate(const calendar::CalendarDate &date);

    // The cell of a day of the held month, or of a heading (row 0, column 0-6).
    QRect cellRect(int row, int column) const;
    QRect dayCellRect(int day) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateAccessibleName();

    calendar::CalendarDate m_date;
    QStringList m_headings;
};
