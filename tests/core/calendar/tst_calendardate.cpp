/*
 * Checks how a calendar date takes a new year, month or day, how long its months are and how it
 * numbers weekdays. Each test builds CalendarDate objects from a row of its table, and the dates
 * that come out are compared with QDate. A setter has three outcomes, and two of them, Ignored and
 * Refused, leave the date as it was; the tests therefore compare the returned DateChange as well.
 */
#include "core/calendar/calendardate.h"

#include <QTest>

class TestCalendarDate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void setters_data();
    void setters();
    void monthLength_data();
    void monthLength();
    void weekday_data();
    void weekday();
};

using Setter = calendar::DateChange (calendar::CalendarDate::*)(int);
// Rows keep their cells by meta type, so the pointer to member needs one before it can be a column
// and be read back with QFETCH.
Q_DECLARE_METATYPE(Setter)

void TestCalendarDate::setters_data()
{
    QTest::addColumn<QDate>("held");
    QTest::addColumn<Setter>("setter");
    QTest::addColumn<int>("value");
    QTest::addColumn<QDate>("expected");
    // Tells apart the two outcomes that leave the date unchanged: true for Refused, false for
    // Ignored. Rows where the date changes hold false too.
    QTest::addColumn<bool>("refused");

    const Setter year = &calendar::CalendarDate::setYear;
    const Setter month = &calendar::CalendarDate::setMonth;
    const Setter day = &calendar::CalendarDate::setDay;
    QTest::newRow("month 3 of 15 Jan")
        << QDate(2024, 1, 15) << month << 3 << QDate(2024, 3, 15) << false;
    QTest::newRow("month 0 ignored")
        << QDate(2024, 1, 15) << month << 0 << QDate(2024, 1, 15) << false;
    QTest::newRow("month 13 ignored")
        << QDate(2024, 1, 15) << month << 13 << QDate(2024, 1, 15) << false;
    // April is a valid month, but the held day 31 does not exist there: the whole change is
    // refused and no day is corrected. A month outside 1 to 12, as in the rows above, is ignored
    // instead.
    QTest::newRow("31 Jan to Apr refused")
        << QDate(2024, 1, 31) << month << 4 << QDate(2024, 1, 31) << true;
    QTest::newRow("30 Jan to Feb refused in a leap year")
        << QDate(2024, 1, 30) << month << 2 << QDate(2024, 1, 30) << true;
    QTest::newRow("29 Jan to Feb of a leap year")
        << QDate(2024, 1, 29) << month << 2 << QDate(2024, 2, 29) << false;
    QTest::newRow("29 Jan to Feb of a common year refused")
        << QDate(2023, 1, 29) << month << 2 << QDate(2023, 1, 29) << true;
    // A day is measured against the held month, so 31 in April counts as out of range and is
    // ignored, not refused.
    QTest::newRow("day 31 in Apr ignored")
        << QDate(2024, 4, 10) << day << 31 << QDate(2024, 4, 10) << false;
    QTest::newRow("day -1 ignored")
        << QDate(2024, 4, 10) << day << -1 << QDate(2024, 4, 10) << false;
    QTest::newRow("day 30 in Apr")
        << QDate(2024, 4, 10) << day << 30 << QDate(2024, 4, 30) << false;
    QTest::newRow("29 Feb 2024 to 2025 refused")
        << QDate(2024, 2, 29) << year << 2025 << QDate(2024, 2, 29) << true;
    QTest::newRow("29 Feb 2024 to 2000 (leap, divisible by 400)")
        << QDate(2024, 2, 29) << year << 2000 << QDate(2000, 2, 29) << false;
    QTest::newRow("29 Feb 2024 to 1900 refused (not leap)")
        << QDate(2024, 2, 29) << year << 1900 << QDate(2024, 2, 29) << true;
    QTest::newRow("year 1") << QDate(2024, 5, 5) << year << 1 << QDate(1, 5, 5) << false;
    QTest::newRow("year 9999") << QDate(2024, 5, 5) << year << 9999 << QDate(9999, 5, 5) << false;
    // The two ends differ: year 10000 is refused, while year 0 is ignored.
    QTest::newRow("year 10000 refused")
        << QDate(2024, 5, 5) << year << 10000 << QDate(2024, 5, 5) << true;
    QTest::newRow("year 0 ignored") << QDate(2024, 5, 5) << year << 0 << QDate(2024, 5, 5) << false;
    // The value already held is ignored too: nothing happens.
    QTest::newRow("the held year ignored")
        << QDate(2024, 5, 5) << year << 2024 << QDate(2024, 5, 5) << false;
    QTest::newRow("the held month ignored")
        << QDate(2024, 5, 5) << month << 5 << QDate(2024, 5, 5) << false;
    QTest::newRow("the held day ignored")
        << QDate(2024, 5, 5) << day << 5 << QDate(2024, 5, 5) << false;
}

void TestCalendarDate::setters()
{
    QFETCH(QDate, held);
    QFETCH(Setter, setter);
    QFETCH(int, value);
    QFETCH(QDate, expected);
    QFETCH(bool, refused);

    calendar::CalendarDate date = calendar::CalendarDate::fromDate(held);
    const calendar::DateChange change = (date.*setter)(value);
    QCOMPARE(date.toDate(), expected);
    // The outcome follows from the row: for month 13, expected equals held and refused is false,
    // which gives Ignored; for month 3, expected is 15 March, which gives Changed.
    const calendar::DateChange expectedChange = refused ? calendar::DateChange::Refused
        : expected != held                              ? calendar::DateChange::Changed
                                                        : calendar::DateChange::Ignored;
    QCOMPARE(change, expectedChange);
}

void TestCalendarDate::monthLength_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("days");
    const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const char *names[]
        = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int month = 1; month <= 12; ++month)
        QTest::addRow("%s 2023: %d", names[month - 1], lengths[month - 1])
            << 2023 << month << lengths[month - 1];
    QTest::newRow("Feb 2024 (leap): 29") << 2024 << 2 << 29;
    QTest::newRow("Feb 2000 (leap, divisible by 400): 29") << 2000 << 2 << 29;
    QTest::newRow("Feb 1900 (common, divisible by 100): 28") << 1900 << 2 << 28;
}

// The last day of a month can be chosen and reached from a longer month; the day after it
// cannot.
void TestCalendarDate::monthLength()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, days);

    QCOMPARE(calendar::CalendarDate::daysInMonth(year, month), days);
    calendar::CalendarDate date(year, month, 1);
    // The date starts on the 1st, and the day past the end has to leave it there, so that the step
    // to the last day is still a change.
    QCOMPARE(date.setDay(days + 1), calendar::DateChange::Ignored);
    QCOMPARE(date.setDay(days), calendar::DateChange::Changed);
    QCOMPARE(date.toDate(), QDate(year, month, days));

    // The start month needs 31 days, to hold days + 1, and must differ from the target, or
    // setMonth would be ignored. January serves for all but itself, where March steps in.
    const int longMonth = month == 1 ? 3 : 1;
    calendar::CalendarDate fromLonger(year, longMonth, days);
    QCOMPARE(fromLonger.setMonth(month), calendar::DateChange::Changed);
    QCOMPARE(fromLonger.toDate(), QDate(year, month, days));
    // A month of 31 days has no longer one to come from. For April, 31 January is refused and
    // stays 31 January.
    if (days < 31) {
        calendar::CalendarDate tooLong(year, longMonth, days + 1);
        QCOMPARE(tooLong.setMonth(month), calendar::DateChange::Refused);
        QCOMPARE(tooLong.toDate(), QDate(year, longMonth, days + 1));
    }
}

// Weekdays run from 1 for Sunday to 7 for Saturday, unlike QDate::dayOfWeek(), where Monday is 1
// and Sunday 7.
void TestCalendarDate::weekday_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("weekday");
    QTest::newRow("Sunday 3 Mar 2024 is 1") << QDate(2024, 3, 3) << 1;
    QTest::newRow("Wednesday 28 Feb 2024 is 4") << QDate(2024, 2, 28) << 4;
    QTest::newRow("Wednesday 1 Jan 1800 is 4") << QDate(1800, 1, 1) << 4;
    QTest::newRow("Saturday 4 Jan 1800 is 7") << QDate(1800, 1, 4) << 7;
    QTest::newRow("Monday 1 Jan 1 is 2") << QDate(1, 1, 1) << 2;
}

void TestCalendarDate::weekday()
{
    QFETCH(QDate, date);
    QFETCH(int, weekday);
    QCOMPARE(calendar::CalendarDate::fromDate(date).weekday(), weekday);
}

QTEST_APPLESS_MAIN(TestCalendarDate)
#include "tst_calendardate.moc"
