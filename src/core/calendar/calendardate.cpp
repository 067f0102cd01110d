/*
 * Holds a year, month and day and changes one at a time: each setter ignores a value outside its
 * own range, then hands all three parts to replaceWith, the one place that overwrites them.
 */
#include "core/calendar/calendardate.h"

namespace calendar {

namespace {
constexpr int lastYear = 9999;
} // namespace

CalendarDate::CalendarDate(int year, int month, int day)
    : m_year(year)
    , m_month(month)
    , m_day(day)
{ }

CalendarDate CalendarDate::fromDate(QDate date)
{
    return CalendarDate(date.year(), date.month(), date.day());
}

// Sunday gives 7 % 7 + 1 = 1, Saturday 6 % 7 + 1 = 7.
int CalendarDate::weekday() const
{
    // QDate counts Monday = 1 ... Sunday = 7.
    return toDate().dayOfWeek() % 7 + 1;
}

int CalendarDate::daysInMonth(int year, int month)
{
    // An invalid date (month 13, year 0) has no days: 0.
    return QDate(year, month, 1).daysInMonth();
}

DateChange CalendarDate::setYear(int year)
{
    // Year 10000 passes here and comes back Refused, not Ignored.
    if (year < 1)
        return DateChange::Ignored;
    return replaceWith(year, m_month, m_day);
}

DateChange CalendarDate::setMonth(int month)
{
    if (month < 1 || month > 12)
        return DateChange::Ignored;
    return replaceWith(m_year, month, m_day);
}

DateChange CalendarDate::setDay(int day)
{
    if (day < 1 || day > daysInMonth(m_year, m_month))
        return DateChange::Ignored;
    return replaceWith(m_year, m_month, day);
}

DateChange CalendarDate::replaceWith(int year, int month, int day)
{
    if (year == m_year && month == m_month && day == m_day)
        return DateChange::Ignored;
    // From 31 January, month 4 gives 31 > 30: refused before any field is written, so the caller
    // can lower the day and retry.
    if (year > lastYear || day > daysInMonth(year, month))
        return DateChange::Refused;
    m_year = year;
    m_month = month;
    m_day = day;
    return DateChange::Changed;
}

} // namespace calendar
