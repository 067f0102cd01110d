#include "filebytes.h"
#include "programfile.h"
#include "programrun.h"
#include "rectdescription.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>

// Where the real program's window opens on two monitors of 1280 × 1024 side by side, the left one
// primary (tools/with-desktop.sh monitors), each at the scale QT_SCREEN_SCALE_FACTORS gives it
// ("1;2": left 1, right 2; this binary runs once per pair, see CMakeLists.txt). Frames are read
// from the X server, in the desktop's own pixels, the unit of the settings file: whichever monitor
// the window stands on and whichever scale each has, a start opens the frame where it was left, at
// the size it was left, an exit leaves the file as it was, and a move to the other monitor and
// back is what the next starts show.
class TestMonitorRounds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void startsAndExitsLeaveTheFileAsItWas_data();
    void startsAndExitsLeaveTheFileAsItWas();
    void moveToTheOtherMonitorAndBackReopensThere();

private:
    QString settingsPath() const
    {
        return m_config.filePath(QStringLiteral("dayglass/Dgls141.ini"));
    }
    // Desktop pixels per pixel of the window's own on the monitor that holds most of `bounds`:
    // the finest step the window can be placed and sized in there.
    qreal scaleAt(const QRect &bounds) const;
    // Within the step of the monitor the window stands on.
    bool sameWithinStep(const QRect &shown, const QRect &stored) const;

    QTemporaryDir m_config;
    qreal m_leftScale = 1;
    qreal m_rightScale = 1;
};

namespace {
const QRect leftMonitor(0, 0, 1280, 1024);
const QRect rightMonitor(1280, 0, 1280, 1024);
} // namespace

void TestMonitorRounds::initTestCase()
{
    QVERIFY2(XServerView().isConnected(), "needs tools/with-desktop.sh monitors");
    QVERIFY(m_config.isValid());
    const QList<QByteArray> scales = qgetenv("QT_SCREEN_SCALE_FACTORS").split(';');
    QVERIFY2(scales.size() == 2, "needs QT_SCREEN_SCALE_FACTORS with two scales, left first");
    bool leftRead = false;
    bool rightRead = false;
    m_leftScale = scales[0].toDouble(&leftRead);
    m_rightScale = scales[1].toDouble(&rightRead);
    QVERIFY(leftRead && rightRead && m_leftScale >= 1 && m_rightScale >= 1);
}

qreal TestMonitorRounds::scaleAt(const QRect &bounds) const
{
    const QRect onLeft = bounds & leftMonitor;
    const QRect onRight = bounds & rightMonitor;
    return qint64(onLeft.width()) * onLeft.height() >= qint64(onRight.width()) * onRight.height()
        ? m_leftScale
        : m_rightScale;
}

bool TestMonitorRounds::sameWithinStep(const QRect &shown, const QRect &stored) const
{
    // A window of a scale s stands and is sized in steps of s desktop pixels, which is the
    // nearest it can come to a number between two steps.
    const int step = qMax(1, qCeil(scaleAt(stored) - 1e-9) - 1);
    return qAbs(shown.left() - stored.left()) <= step && qAbs(shown.top() - stored.top()) <= step
        && qAbs(shown.width() - stored.width()) <= step
        && qAbs(shown.height() - stored.height()) <= step;
}

void TestMonitorRounds::startsAndExitsLeaveTheFileAsItWas_data()
{
    // Odd numbers, which no scale but 1 reaches exactly, in sizes above the window's minimum at
    // every scale; the design's 457 × 340 is below it at 2 and more.
    QTest::addColumn<QRect>("stored");
    QTest::newRow("wholly on the left monitor") << QRect(151, 121, 901, 667);
    QTest::newRow("wholly on the right monitor") << QRect(1401, 101, 901, 667);
    // At 2 Qt's view of the right monitor ends at y = 512.
    QTest::newRow("on the right monitor, below its height in Qt's view at 2")
        << QRect(1401, 601, 901, 401);
}

void TestMonitorRounds::startsAndExitsLeaveTheFileAsItWas()
{
    QFETCH(QRect, stored);
    const QByteArray file = programFile(stored);
    QVERIFY(writeFileBytes(settingsPath(), file));
    QString measured;
    bool allThere = true;
    bool fileKept = true;
    for (int round = 1; round <= 5; ++round) {
        ProgramRun run(m_config.path());
        QVERIFY(run.awaitListed());
        const ServerFrame frame = run.awaitFrame(
            [&](const ServerFrame &shown) { return sameWithinStep(shown.outer(), stored); });
        QVERIFY(run.close());
        const QRect saved = storedBounds(settingsPath());
        measured += QStringLiteral("\n  start %1: %2; saved %3")
                        .arg(round)
                        .arg(frame.describe(), describe(saved));
        allThere = allThere && sameWithinStep(frame.outer(), stored);
        fileKept = fileKept && readFileBytes(settingsPath()) == file;
    }
    qInfo("scales %g;%g, stored %s%s", m_leftScale, m_rightScale, qPrintable(describe(stored)),
        qPrintable(measured));
    QVERIFY2(allThere, qPrintable(QStringLiteral("not where stored:%1").arg(measured)));
    QVERIFY2(fileKept, qPrintable(QStringLiteral("the file changed:%1").arg(measured)));
}

void TestMonitorRounds::moveToTheOtherMonitorAndBackReopensThere()
{
    const QRect stored(151, 121, 901, 667);
    QVERIFY(writeFileBytes(settingsPath(), programFile(stored)));
    QString measured;
    bool reopenedThere = true;
    // Asked for a corner on the right monitor, then back on the left one: where the window
    // manager puts the frame for it, at the size the window has there, is where it was moved.
    for (const QPoint asked : {QPoint(1401, 101), QPoint(151, 121)}) {
        QRect moved;
        {
            ProgramRun run(m_config.path());
            QVERIFY(run.awaitListed());
            const ServerFrame first = run.awaitFrame([](const ServerFrame &) { return true; });
            run.moveFrameTo(asked);
            const ServerFrame dragged = run.awaitMoved(asked);
            // Where the window is as it closes: on its new monitor Qt may give it another size.
            const ServerFrame settled = run.awaitFrame([&](const ServerFrame &shown) {
                return shown.outer().topLeft() == dragged.outer().topLeft();
            });
            moved = settled.outer();
            QVERIFY(run.close());
            measured += QStringLiteral("\n  start: %1; moved to %2,%3: %4")
                            .arg(first.describe())
                            .arg(asked.x())
                            .arg(asked.y())
                            .arg(settled.describe());
        }
        const QRect saved = storedBounds(settingsPath());
        ProgramRun again(m_config.path());
        QVERIFY(again.awaitListed());
        const ServerFrame reopened = again.awaitFrame(
            [&](const ServerFrame &shown) { return sameWithinStep(shown.outer(), saved); });
        QVERIFY(again.close());
        measured += QStringLiteral("; saved %1; start again: %2")
                        .arg(describe(saved), reopened.describe());
        reopenedThere = reopenedThere && sameWithinStep(saved, moved)
            && sameWithinStep(reopened.outer(), saved);
    }
    qInfo("scales %g;%g%s", m_leftScale, m_rightScale, qPrintable(measured));
    QVERIFY2(reopenedThere, qPrintable(measured));
}

QTEST_GUILESS_MAIN(TestMonitorRounds)
#include "tst_monitorrounds.moc"
