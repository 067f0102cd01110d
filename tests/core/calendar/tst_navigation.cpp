/*
 * Feeds user choices and clock times to the date routines and compares what the fake window shows
 * afterwards. A test builds a view holding a date, as a rule runs FirstActivation with the view's
 * own state to fill the texts, then chooses tabs, steps the spinner or calls ClockTick, and reads
 * the fields back. Two dates are in play: the held one, which the user moves, and today's, which
 * the title shows and the clock moves. Tabs count from 0 and months from 1.
 */
#include "core/calendar/nametables.h"
#include "fakecalendarview.h"

#include <QTest>

// The date routines driven through a fake window: tabs, spinner, texts and the first activation.
class TestNavigation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void monthChoicesCorrectTheDay_data();
    void monthChoicesCorrectTheDay();
    void yearStepsCorrectTheDay_data();
    void yearStepsCorrectTheDay();
    void yearChangeOn29February_data();
    void yearChangeOn29February();
    void nestedSpinnerChangeIsHarmless();
    void firstActivationRunsOnce();
    void accessibleDateNamesTheCurrentTab_data();
    void accessibleDateNamesTheCurrentTab();
    void nameTables();
    void pageModeSwitchesBackAndForth();
    void titleFollowsMidnight();
};

using Steps = QList<int>;

void TestNavigation::monthChoicesCorrectTheDay_data()
{
    QTest::addColumn<QDate>("start");
    // Tab indexes, chosen one after another on the same view: 0 is January, so {1, 2} is February
    // and then March.
    QTest::addColumn<Steps>("tabs");
    QTest::addColumn<QDate>("expected");
    QTest::addColumn<QString>("weekday");
    QTest::newRow("31 Jan -> Feb gives 28")
        << QDate(2023, 1, 31) << Steps{1} << QDate(2023, 2, 28) << "Tuesday";
    // A day that February lacks becomes 28 even in a leap year, although the 29th exists; a held
    // 29 still fits there and stays.
    QTest::newRow("31 Jan 2024 -> Feb gives 28 in a leap year")
        << QDate(2024, 1, 31) << Steps{1} << QDate(2024, 2, 28) << "Wednesday";
    // The corrected day is what the date now holds; the 31 is not remembered, so March keeps 28.
    QTest::newRow("31 Jan -> Feb -> Mar gives 28 Mar")
        << QDate(2024, 1, 31) << Steps{1, 2} << QDate(2024, 3, 28) << "Thursday";
    QTest::newRow("29 Jan 2024 -> Feb keeps 29")
        << QDate(2024, 1, 29) << Steps{1} << QDate(2024, 2, 29) << "Thursday";
    QTest::newRow("30 Jan 2024 -> Feb gives 28, not 29")
        << QDate(2024, 1, 30) << Steps{1} << QDate(2024, 2, 28) << "Wednesday";
    QTest::newRow("31 Mar -> Apr gives 30")
        << QDate(2024, 3, 31) << Steps{3} << QDate(2024, 4, 30) << "Tuesday";
    QTest::newRow("30 Apr -> May keeps 30")
        << QDate(2024, 4, 30) << Steps{4} << QDate(2024, 5, 30) << "Thursday";
    QTest::newRow("same tab changes nothing")
        << QDate(2024, 6, 15) << Steps{5} << QDate(2024, 6, 15) << "Saturday";
}

// After a correction the tab, month, day number, weekday and spinner all have to show the
// corrected date. For 31 March 2024 and tab 3 that is tab 3, April, 30, Tuesday and 2024.
void TestNavigation::monthChoicesCorrectTheDay()
{
    QFETCH(QDate, start);
    QFETCH(Steps, tabs);
    QFETCH(QDate, expected);
    QFETCH(QString, weekday);

    FakeCalendarView view(calendar::CalendarDate::fromDate(start));
    calendar::FirstActivation(view, view.state);
    for (int tab : tabs)
        view.chooseTab(tab);

    QCOMPARE(view.date.toDate(), expected);
    QCOMPARE(view.tab, expected.month() - 1);
    QCOMPARE(view.monthPanel, calendar::monthNameText(expected.month()));
    QCOMPARE(view.dayNumber, QString::number(expected.day()));
    QCOMPARE(view.dayName, weekday);
    QCOMPARE(view.spinner, expected.year());
}

void TestNavigation::yearStepsCorrectTheDay_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<Steps>("years");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("29 Feb 2024 -> 2025 gives 28")
        << QDate(2024, 2, 29) << Steps{2025} << QDate(2025, 2, 28);
    // The first step writes 28 February 2025; the way back starts from there, and as 28 exists in
    // 2024 nothing brings the 29 back.
    QTest::newRow("29 Feb 2024 -> 2025 -> 2024 keeps 28")
        << QDate(2024, 2, 29) << Steps{2025, 2024} << QDate(2024, 2, 28);
    QTest::newRow("29 Feb 2024 -> 2028 keeps 29")
        << QDate(2024, 2, 29) << Steps{2028} << QDate(2028, 2, 29);
    // 1800 is also what the spinner holds before activation; FirstActivation has set it to 2024,
    // so the step is a real change.
    QTest::newRow("31 Dec 2024 -> 1800")
        << QDate(2024, 12, 31) << Steps{1800} << QDate(1800, 12, 31);
}

void TestNavigation::yearStepsCorrectTheDay()
{
    QFETCH(QDate, start);
    QFETCH(Steps, years);
    QFETCH(QDate, expected);

    FakeCalendarView view(calendar::CalendarDate::fromDate(start));
    calendar::FirstActivation(view, view.state);
    for (int year : years)
        view.stepSpinnerTo(year);

    QCOMPARE(view.date.toDate(), expected);
    QCOMPARE(view.spinner, expected.year());
    QCOMPARE(view.dayNumber, QString::number(expected.day()));
    QCOMPARE(view.monthPanel, calendar::monthNameText(expected.month()));
}

void TestNavigation::yearChangeOn29February_data()
{
    QTest::addColumn<bool>("activated");
    // Only 29 February can fail a change of year; it gives 28 whether or not a month name has
    // been shown yet.
    QTest::newRow("February shown: 28") << true;
    QTest::newRow("no month name shown yet: 28") << false;
}

void TestNavigation::yearChangeOn29February()
{
    QFETCH(bool, activated);
    FakeCalendarView view(calendar::CalendarDate(2024, 2, 29));
    if (activated)
        calendar::FirstActivation(view, view.state);
    // Without activation no month name has been written yet; the year change itself fills it in,
    // so both rows end with February.
    QCOMPARE(view.state.MonthName, activated ? QStringLiteral("February") : QString());
    view.stepSpinnerTo(2025);
    QCOMPARE(view.date.toDate(), QDate(2025, 2, 28));
    QCOMPARE(view.dayName, QStringLiteral("Friday"));
    QCOMPARE(view.state.MonthName, QStringLiteral("February"));
}

void TestNavigation::nestedSpinnerChangeIsHarmless()
{
    // The first activation shows 31 Jan 2024 while the spinner still holds its design value 1800:
    // writing the year runs the spinner's change handler nested, which changes no date.
    FakeCalendarView view(calendar::CalendarDate(2024, 1, 31));
    calendar::FirstActivation(view, view.state);
    // One change and no more: the step from 1800 to 2024 is counted once, and 2024 is the year
    // already held, so the 31st needs no correction.
    QCOMPARE(view.spinnerChanges, 1);
    QCOMPARE(view.date.toDate(), QDate(2024, 1, 31));
    QCOMPARE(view.spinner, 2024);
    QCOMPARE(view.monthPanel, QStringLiteral("January"));
}

void TestNavigation::firstActivationRunsOnce()
{
    FakeCalendarView view(calendar::CalendarDate(2024, 2, 28));
    QCOMPARE(view.applicationTitle, QStringLiteral("Dayglass"));
    calendar::FirstActivation(view, view.state);
    QCOMPARE(view.applicationTitle, QStringLiteral("2/28/24"));
    QCOMPARE(view.monthPanel, QStringLiteral("February"));
    QCOMPARE(view.timePanel, QStringLiteral("1:05:09 PM"));
    QCOMPARE(view.dayNumber, QStringLiteral("28"));
    QCOMPARE(view.dayName, QStringLiteral("Wednesday"));

    // Marks the texts so that a second write to one of them would show. The clock also goes on a
    // day, which would turn the title to 2/29/24 if the activation ran again.
    view.applicationTitle = view.monthPanel = view.dayNumber = QStringLiteral("untouched");
    view.now = view.now.addDays(1);
    calendar::FirstActivation(view, view.state);
    QCOMPARE(view.applicationTitle, QStringLiteral("untouched"));
    QCOMPARE(view.monthPanel, QStringLiteral("untouched"));
    QCOMPARE(view.dayNumber, QStringLiteral("untouched"));
}

void TestNavigation::accessibleDateNamesTheCurrentTab_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDate>("start");
    // -1 stands for no tab, since 0 is January; the year column uses 0 for no step.
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("first activation")
        << "en_US" << QDate(2026, 11, 23) << -1 << 0 << "Monday, November 23, 2026";
    QTest::newRow("31 Jan -> Feb speaks the corrected day")
        << "en_US" << QDate(2024, 1, 31) << 1 << 0 << "Wednesday, February 28, 2024";
    QTest::newRow("29 Feb 2024 -> 2025 speaks the corrected day")
        << "en_US" << QDate(2024, 2, 29) << -1 << 2025 << "Friday, February 28, 2025";
    // The locale shapes the spoken date alone; the other tabs keep their English month names.
    QTest::newRow("de_DE long format")
        << "de_DE" << QDate(2026, 11, 23) << -1 << 0 << "Montag, 23. November 2026";
}

void TestNavigation::accessibleDateNamesTheCurrentTab()
{
    QFETCH(QString, locale);
    QFETCH(QDate, start);
    QFETCH(int, tab);
    QFETCH(int, year);
    QFETCH(QString, spoken);

    FakeCalendarView view(calendar::CalendarDate::fromDate(start), QLocale(locale));
    calendar::FirstActivation(view, view.state);
    if (tab >= 0)
        view.chooseTab(tab);
    if (year > 0)
        view.stepSpinnerTo(year);

    QCOMPARE(view.spinnerDescription, spoken);
    // The full date moves with the current tab, and the tab left behind has to get its month name
    // back: after 31 January and tab 1, tab 0 reads January and tab 1 "Wednesday, February 28,
    // 2024".
    for (int index = 0; index < 12; ++index) {
        const QString expected = index == view.tab ? spoken : calendar::monthNameText(index + 1);
        QCOMPARE(view.tabNames[index], expected);
    }
}

void TestNavigation::nameTables()
{
    // Fixed English texts whatever the locale; "Error" for any number outside a table.
    const QStringList months = {"January", "February", "March", "April", "May", "June", "July",
        "August", "September", "October", "November", "December"};
    const QStringList tabs
        = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QStringList weekdays
        = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    // Goes past both ends of both tables. For 8 the month is August and the weekday is Error; the
    // lists here are indexed, as number - 1, only after the range check.
    for (int number = -1; number <= 13; ++number) {
        const bool month = number >= 1 && number <= 12;
        const bool weekday = number >= 1 && number <= 7;
        QCOMPARE(calendar::monthNameText(number), month ? months[number - 1] : "Error");
        QCOMPARE(calendar::monthTabText(number), month ? tabs[number - 1] : "Error");
        QCOMPARE(calendar::weekdayNameText(number), weekday ? weekdays[number - 1] : "Error");
    }
}

void TestNavigation::pageModeSwitchesBackAndForth()
{
    FakeCalendarView view(calendar::CalendarDate(2024, 2, 28));
    bool pageMode = false;
    // The flag is the caller's and is passed by reference: each call turns it over, and the view
    // has to follow.
    calendar::SwitchPageMode(view, pageMode);
    QVERIFY(pageMode);
    QVERIFY(view.pageMode);
    calendar::SwitchPageMode(view, pageMode);
    QVERIFY(!pageMode);
    QVERIFY(!view.pageMode);
}

void TestNavigation::titleFollowsMidnight()
{
    FakeCalendarView view(calendar::CalendarDate(2024, 2, 28));
    view.now = QDateTime(QDate(2024, 2, 28), QTime(23, 59, 59));
    // Before the first activation a tick leaves the title alone, so it still reads Dayglass.
    calendar::ClockTick(view, view.state);
    QCOMPARE(view.applicationTitle, QStringLiteral("Dayglass"));

    calendar::FirstActivation(view, view.state);
    view.now = view.now.addSecs(1);
    // One second after 23:59:59 it is midnight of 29 February, and the tick hands back the very
    // time it read from the view.
    QCOMPARE(calendar::ClockTick(view, view.state), view.now);
    QCOMPARE(view.applicationTitle, QStringLiteral("2/29/24"));
    QCOMPARE(view.timePanel, QStringLiteral("12:00:00 AM"));
    // The held date is the user's: it stays.
    QCOMPARE(view.date, calendar::CalendarDate(2024, 2, 28));
    QCOMPARE(view.dayNumber, QStringLiteral("28"));

    // The clock set back across midnight brings the title back as well.
    view.now = view.now.addSecs(-2);
    // The clock now reads 23:59:58 on the 28th: the title follows the date backward as well as
    // forward.
    calendar::ClockTick(view, view.state);
    QCOMPARE(view.applicationTitle, QStringLiteral("2/28/24"));
}

// The tests need no application object. The moc file is included below because the class with
// Q_OBJECT is defined in this source file, not in a header.
QTEST_APPLESS_MAIN(TestNavigation)
#include "tst_navigation.moc"
