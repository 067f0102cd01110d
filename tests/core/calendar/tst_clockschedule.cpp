/*
 * Drives the clock schedule by hand, with no real timer and no waiting: the fake timers only
 * record the delay they were given, and the clock is a field of the fake view. A test moves
 * view.now, calls setSeen, tickDue or dateChangeDue in place of the window or a timer, then reads
 * the panel, the title and the recorded delay. A seen window runs on the tick, an unseen one on
 * the date timer alone.
 */
#include "core/calendar/clockphase.h"
#include "core/calendar/clockschedule.h"
#include "core/calendar/clocktimers.h"
#include "fakecalendarview.h"

#include <QTest>
#include <QTimeZone>
#include <optional>

// The two timers as the schedule left them: armed for how long, or stopped.
struct FakeClockTimers : calendar::ClockTimers
{
    void startTick(int msecs) override { tick = msecs; }
    void stopTick() override { tick.reset(); }
    void startDateChange(int msecs) override { dateChange = msecs; }
    void stopDateChange() override { dateChange.reset(); }
    bool dateChangeFollowsClock() const override { return followsClock; }

    std::optional<int> tick;
    std::optional<int> dateChange;
    bool followsClock = true;
};

class TestClockSchedule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void msecsToNextDay_data();
    void msecsToNextDay();
    void unseenWindowWaitsOnlyForTheDate();
    void seenAgainShowsTheTimeAtOnce();
    void midnightWhileUnseenChangesOnlyTheTitle();
    void dateTimerLandsOnMidnightAgain_data();
    void dateTimerLandsOnMidnightAgain();
    void monotonicDateTimerLooksEveryHour_data();
    void monotonicDateTimerLooksEveryHour();
    void screenReaderHearsTheTimeNow();
};

namespace {
constexpr int hour = 3600 * 1000;
constexpr int day = 24 * hour;

// UTC has no summer time, so the delays expected from these times hold on a machine in any zone.
QDateTime utc(QDate date, QTime time)
{
    return QDateTime(date, time, QTimeZone::utc());
}

// A view activated at 13:05:09.400 on 28 February 2024, with its schedule.
struct Fixture
{
    Fixture()
    {
        // The clock is set before the activation, which writes the panel from it; the schedule
        // starts last, and the window counts as unseen until setSeen(true).
        view.now = utc(QDate(2024, 2, 28), QTime(13, 5, 9, 400));
        calendar::FirstActivation(view, view.state);
        schedule.start();
    }

    // The schedule is built from the view, its state and the timers, so they are declared first:
    // members are constructed in this order and destroyed in reverse.
    FakeCalendarView view{calendar::CalendarDate(2024, 2, 28)};
    FakeClockTimers timers;
    calendar::ClockSchedule schedule{view, view.state, timers};
};
} // namespace

void TestClockSchedule::msecsToNextDay_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("msecs");
    const QTimeZone berlin("Europe/Berlin");
    // The expected delays land 2 ms past midnight: from noon that is 43,200,000 + 2.
    QTest::newRow("noon") << utc(QDate(2024, 2, 28), QTime(12, 0)) << day / 2 + 2;
    QTest::newRow("a millisecond before midnight")
        << utc(QDate(2024, 2, 28), QTime(23, 59, 59, 999)) << 1 + 2;
    QTest::newRow("midnight itself: the next one")
        << utc(QDate(2024, 2, 29), QTime(0, 0)) << day + 2;
    // Elapsed time counts, not the face of the clock: from 1:00 to midnight are 23 hours on the
    // clock, but 2:00 to 3:00 is skipped, leaving 22. In October an hour is repeated, making 24.
    QTest::newRow("the night summer time begins is an hour shorter")
        << QDateTime(QDate(2024, 3, 31), QTime(1, 0), berlin) << 22 * 3600 * 1000 + 2;
    QTest::newRow("the night summer time ends is an hour longer")
        << QDateTime(QDate(2024, 10, 27), QTime(1, 0), berlin) << 24 * 3600 * 1000 + 2;
}

void TestClockSchedule::msecsToNextDay()
{
    QFETCH(QDateTime, now);
    QFETCH(int, msecs);
    QCOMPARE(calendar::msecsToNextDay(now), msecs);
}

void TestClockSchedule::unseenWindowWaitsOnlyForTheDate()
{
    Fixture f;
    QVERIFY(!f.schedule.isSeen());
    QVERIFY(!f.timers.tick);
    // Midnight is hours away, and nothing before it: the timer fires early by itself when the
    // clock is set, the time zone changes or the machine resumes.
    constexpr int toMidnight = ((10 * 60 + 54) * 60 + 50) * 1000 + 600 + 2;
    // From 13:05:09.400 to midnight are 10:54:50.600, so 39,290,600 ms plus the 2 ms margin.
    QCOMPARE(f.timers.dateChange, toMidnight);

    f.schedule.setSeen(true);
    f.view.now = f.view.now.addSecs(5);
    f.schedule.setSeen(false);
    QVERIFY(!f.timers.tick);
    // The delay is worked out anew from the clock: five seconds on, it is 39,285,602.
    QCOMPARE(f.timers.dateChange, toMidnight - 5000);
    // A tick already on its way as the window went writes nothing and arms nothing.
    const QString shown = f.view.timePanel;
    f.view.now = f.view.now.addSecs(1);
    f.schedule.tickDue();
    QCOMPARE(f.view.timePanel, shown);
    QVERIFY(!f.timers.tick);
}

void TestClockSchedule::seenAgainShowsTheTimeAtOnce()
{
    Fixture f;
    f.view.now = utc(QDate(2024, 2, 28), QTime(16, 40, 2, 250));
    f.schedule.setSeen(true);
    QCOMPARE(f.view.timePanel, QStringLiteral("4:40:02 PM"));
    // The tick aims 2 ms past the next full second: from .250 that is 750 + 2. It lands at
    // 4:40:03.002, from where 998 + 2 give the steady 1000.
    QCOMPARE(f.timers.tick, 752);
    QVERIFY(!f.timers.dateChange);

    f.view.now = f.view.now.addMSecs(752);
    f.schedule.tickDue();
    QCOMPARE(f.view.timePanel, QStringLiteral("4:40:03 PM"));
    QCOMPARE(f.timers.tick, 1000);
    // Told again that it is seen, it stays on its phase.
    f.schedule.setSeen(true);
    QCOMPARE(f.timers.tick, 1000);
}

void TestClockSchedule::midnightWhileUnseenChangesOnlyTheTitle()
{
    Fixture f;
    QCOMPARE(f.view.applicationTitle, QStringLiteral("2/28/24"));
    const QString shown = f.view.timePanel;
    f.view.now = utc(QDate(2024, 2, 29), QTime(0, 0, 0, 2));
    f.schedule.dateChangeDue();
    QCOMPARE(f.view.applicationTitle, QStringLiteral("2/29/24"));
    QCOMPARE(f.view.timePanel, shown);
    QVERIFY(!f.timers.tick);
    // At 2 ms past midnight the next one is day - 2 away; with the margin the delay is a full day
    // again.
    QCOMPARE(f.timers.dateChange, day);

    // Seen the next morning: the time and the date of now.
    f.view.now = utc(QDate(2024, 3, 1), QTime(7, 30));
    f.schedule.setSeen(true);
    QCOMPARE(f.view.timePanel, QStringLiteral("7:30:00 AM"));
    QCOMPARE(f.view.applicationTitle, QStringLiteral("3/1/24"));
}

void TestClockSchedule::dateTimerLandsOnMidnightAgain_data()
{
    QTest::addColumn<QDateTime>("due");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("nextIn");
    QTest::newRow("early: the clock was set on")
        << utc(QDate(2024, 2, 28), QTime(23, 40)) << "2/28/24" << 20 * 60 * 1000 + 2;
    QTest::newRow("early: a time zone where it is tomorrow already")
        << QDateTime(QDate(2024, 2, 29), QTime(3, 5), QTimeZone("Pacific/Kiritimati")) << "2/29/24"
        << (20 * 60 + 55) * 60 * 1000 + 2;
    QTest::newRow("late: the machine slept past midnight")
        << utc(QDate(2024, 2, 29), QTime(7, 15)) << "2/29/24" << (16 * 60 + 45) * 60 * 1000 + 2;
    QTest::newRow("days late") << utc(QDate(2024, 3, 2), QTime(23, 59, 59)) << "3/2/24" << 1002;
}

// The timer's firing is no proof of midnight: title and next delay both come from the clock as it
// stands. At 23:40 the title stays 2/28/24 and the timer is armed for the 20 minutes left.
void TestClockSchedule::dateTimerLandsOnMidnightAgain()
{
    QFETCH(QDateTime, due);
    QFETCH(QString, title);
    QFETCH(int, nextIn);
    Fixture f;
    f.view.now = due;
    f.schedule.dateChangeDue();
    QCOMPARE(f.view.applicationTitle, title);
    QCOMPARE(f.timers.dateChange, nextIn);
}

void TestClockSchedule::monotonicDateTimerLooksEveryHour_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("wait");
    // With more than an hour to go the wait is the bare hour, without the 2 ms that a wait for
    // midnight carries.
    QTest::newRow("midnight hours away: an hour")
        << utc(QDate(2024, 2, 28), QTime(13, 5, 9, 400)) << hour;
    QTest::newRow("midnight within the hour: midnight")
        << utc(QDate(2024, 2, 28), QTime(23, 40)) << 20 * 60 * 1000 + 2;
}

// A timer that knows nothing of the wall clock cannot tell a set clock or a resume: it looks
// again at least every hour.
void TestClockSchedule::monotonicDateTimerLooksEveryHour()
{
    QFETCH(QDateTime, now);
    QFETCH(int, wait);
    Fixture f;
    // The fixture has already armed the timer for the whole way to midnight, so the switch shows
    // only after the next arming, which dateChangeDue brings.
    f.timers.followsClock = false;
    f.view.now = now;
    f.schedule.dateChangeDue();
    QCOMPARE(f.timers.dateChange, wait);
    f.schedule.setSeen(true);
    f.schedule.setSeen(false);
    QCOMPARE(f.timers.dateChange, wait);
}

void TestClockSchedule::screenReaderHearsTheTimeNow()
{
    Fixture f;
    f.schedule.setSeen(true);
    // Seen, it is what the panel shows, even the moment before the tick that turns it.
    f.view.now = f.view.now.addSecs(1);
    // The text passed in stands for what the panel shows: it comes back as is while seen, though
    // the clock already reads 1:05:10. Unseen, the panel is out of date and the answer comes from
    // the clock.
    QCOMPARE(f.schedule.spokenTime(QStringLiteral("1:05:09 PM")), QStringLiteral("1:05:09 PM"));
    f.schedule.setSeen(false);
    f.view.now = utc(QDate(2024, 2, 28), QTime(18, 15, 42));
    QCOMPARE(f.schedule.spokenTime(QStringLiteral("1:05:09 PM")), QStringLiteral("6:15:42 PM"));
    // Asking moves nothing on.
    QCOMPARE(f.view.timePanel, QStringLiteral("1:05:09 PM"));
}

QTEST_APPLESS_MAIN(TestClockSchedule)
#include "tst_clockschedule.moc"
