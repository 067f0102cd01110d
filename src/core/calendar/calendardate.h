#pragma once

#include "core/failure.h"

#include <QDate>

namespace calendar {

// A date that does not exist was asked for (31 April, 29 February of a common year, ...).
class EConvertError : public Failure
{
public:
    EConvertError()
        : Failure(QStringLiteral("Invalid argument to date encode"))
    { }
};

// The date held by the month grid, changed one component at a time. A setter ignores a value
// below 1, above the component's range or equal to the held one; a value that would form a date
// that does not exist throws EConvertError and leaves the held date as it was.
class CalendarDate
{
public:
    CalendarDate(int year, int month, int day);
    static CalendarDate fromDate(QDate date);

    int year() const { return m_year; }
    int month() const { return m_month; }
    int day() const { return m_day; }
    // 1 = Sunday ... 7 = Saturday.
    int weekday() const;
    QDate toDate() const { return QDate(m_year, m_month, m_day); }

    // Each returns whether the held date changed.
    bool setYear(int year);
    bool setMonth(int month);
    bool setDay(int day);

    static int daysInMonth(int year, int month);

    friend bool operator==(const CalendarDate &, const CalendarDate &) = default;

private:
    bool replaceWith(int year, int month, int day);

    int m_year;
    int m_month;
    int m_day;
};

} // namespace calendar
