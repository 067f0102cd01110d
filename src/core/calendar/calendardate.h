#pragma once

#include "core/failure.h"

#include <QDate>

namespace calendar {

// A date that does not exist was asked for (31 April, 29 February of a common year, ...) where
// the caller has no way left to correct it.
class EConvertError : public Failure
{
public:
    EConvertError()
        : Failure(QStringLiteral("Invalid argument to date encode"))
    { }
};

// What a setter did with the held date.
enum class DateChange : quint8 {
    Ignored, // the value was out of the component's range, or the one already held
    Changed,
    Refused, // the value would form a date that does not exist; the held date stays as it was
};

// The date held by the month grid, changed one component at a time.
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

    DateChange setYear(int year);
    DateChange setMonth(int month);
    DateChange setDay(int day);

    static int daysInMonth(int year, int month);

    friend bool operator==(const CalendarDate &, const CalendarDate &) = default;

private:
    DateChange replaceWith(int year, int month, int day);

    int m_year;
    int m_month;
    int m_day;
};

} // namespace calendar
