#include "core/calendar/calendardate.h"

namespace calendar {

namespace {
constexpr int lastYear = 9999;

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}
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

int CalendarDate::weekday() const
{
    // QDate counts Monday = 1 ... Sunday = 7.
    return toDate().dayOfWeek() % 7 + 1;
}

int CalendarDate::daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

bool CalendarDate::setYear(int year)
{
    if (year < 1)
        return false;
    return replaceWith(year, m_month, m_day);
}

bool CalendarDate::setMonth(int month)
{
    if (month < 1 || month > 12)
        return false;
    return replaceWith(m_year, month, m_day);
}

bool CalendarDate::setDay(int day)
{
    if (day < 1 || day > daysInMonth(m_year, m_month))
        return false;
    return replaceWith(m_year, m_month, day);
}

bool CalendarDate::replaceWith(int year, int month, int day)
{
    if (year == m_year && month == m_month && day == m_day)
        return false;
    if (year > lastYear || day > daysInMonth(year, month))
        throw EConvertError();
    m_year = year;
    m_month = month;
    m_day = day;
    return true;
}

} // namespace calendar
