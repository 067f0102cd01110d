#include "core/calendar/wallclocktimer.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <ctime>
#include <unistd.h>

// The date's timer as the kernel holds it: on the wall clock, for the moment it is due, and
// cancelled when the clock is set; it fires then, or when the time zone changes, and while
// stopped nothing of it wakes the program. (Setting the clock needs root and would move the
// machine's: the bench measures that.)
class TestWallClockTimer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kernelHoldsAWallClockTimerForTheMoment();
    void dueNowFiresOnce();
    void zoneChangeFiresOnlyWhileStarted();
};

namespace {
// What the kernel says of this process's newest timerfd: its clock, how it was set, the seconds
// until it expires (0 when disarmed); -1 each when there is none.
struct KernelTimer
{
    int clock = -1;
    int flags = -1;
    qint64 secondsLeft = -1;
};

KernelTimer kernelTimer()
{
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    int newest = -1;
    for (const QString &name : descriptors.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        std::array<char, 64> target{};
        const QByteArray link = QFile::encodeName(descriptors.filePath(name));
        if (::readlink(link.constData(), target.data(), target.size() - 1) > 0
            && QByteArrayView(target.data()) == "anon_inode:[timerfd]")
            newest = std::max(newest, name.toInt());
    }
    QFile info(QStringLiteral("/proc/self/fdinfo/%1").arg(newest));
    if (newest < 0 || !info.open(QIODevice::ReadOnly))
        return {};
    KernelTimer timer;
    for (const QByteArray &line : info.readAll().split('\n')) {
        if (line.startsWith("clockid:"))
            timer.clock = line.mid(8).trimmed().toInt();
        else if (line.startsWith("settime flags:"))
            timer.flags = line.mid(14).trimmed().toInt(nullptr, 8);
        else if (line.startsWith("it_value: ("))
            timer.secondsLeft = line.mid(11).split(',').first().toLongLong();
    }
    return timer;
}
} // namespace

void TestWallClockTimer::kernelHoldsAWallClockTimerForTheMoment()
{
    constexpr qint64 tenHours = 36000; // seconds
    calendar::WallClockTimer timer(QString{});
    QVERIFY(timer.followsWallClock());
    QVERIFY(!timer.isActive());
    timer.start(int(tenHours * 1000));
    QVERIFY(timer.isActive());
    const KernelTimer armed = kernelTimer();
    QCOMPARE(armed.clock, CLOCK_REALTIME);
    // Absolute, and cancelled by a set clock: TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET.
    QCOMPARE(armed.flags, 3);
    QVERIFY2(armed.secondsLeft > tenHours - 60 && armed.secondsLeft <= tenHours,
        QByteArray::number(armed.secondsLeft).constData());

    timer.stop();
    QVERIFY(!timer.isActive());
    const KernelTimer stopped = kernelTimer();
    QCOMPARE(stopped.clock, CLOCK_REALTIME);
    QCOMPARE(stopped.secondsLeft, 0);
    QCOMPARE(stopped.flags, 0);
}

void TestWallClockTimer::dueNowFiresOnce()
{
    calendar::WallClockTimer timer(QString{});
    QSignalSpy fired(&timer, &calendar::WallClockTimer::timeout);
    timer.start(0);
    QTRY_COMPARE(fired.count(), 1);
    QVERIFY(!timer.isActive());
    QCOMPARE(kernelTimer().secondsLeft, 0);
}

void TestWallClockTimer::zoneChangeFiresOnlyWhileStarted()
{
    QTemporaryDir folder;
    const QString zone = folder.filePath(QStringLiteral("localtime"));
    const auto changeZone = [&zone](const QByteArray &bytes) {
        QFile file(zone);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    changeZone("TZif Berlin");
    calendar::WallClockTimer timer(zone);
    auto *watch = timer.findChild<calendar::TimeZoneWatch *>();
    QVERIFY(watch);
    QSignalSpy fired(&timer, &calendar::WallClockTimer::timeout);
    QSignalSpy seen(watch, &calendar::TimeZoneWatch::changed);

    changeZone("TZif Tokyo");
    QTRY_COMPARE(seen.count(), 1);
    QCOMPARE(fired.count(), 0);

    timer.start(10 * 3600 * 1000);
    changeZone("TZif Berlin");
    QTRY_COMPARE(fired.count(), 1);
    QVERIFY(!timer.isActive());
}

QTEST_GUILESS_MAIN(TestWallClockTimer)
#include "tst_wallclocktimer.moc"
