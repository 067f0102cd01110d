#include "core/settings/monitorpixels.h"

#include <QTest>

// Desktop pixels and Qt's pixels of a window's own on monitors of different scales: the view Qt
// has of each monitor, a window's rectangle converted as Qt converts it, the monitor a window
// stands on, and how near a window can come to the desktop numbers it is given.
class TestMonitorPixels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void logicalGeometry_data();
    void logicalGeometry();
    void conversion_data();
    void conversion();
    void roundTripStaysWithinTolerance_data();
    void roundTripStaysWithinTolerance();
    void monitorOf_data();
    void monitorOf();
    void qtTakesTheWindowForOneOnItsMonitor_data();
    void qtTakesTheWindowForOneOnItsMonitor();
};

using Monitors = QList<settings::Monitor>;
Q_DECLARE_METATYPE(settings::Monitor)

namespace {
const QRect left(0, 0, 1280, 1024);
const QRect right(1280, 0, 1280, 1024);

Monitors sideBySide(qreal leftScale, qreal rightScale)
{
    return {{left, left, leftScale}, {right, right, rightScale}};
}
} // namespace

void TestMonitorPixels::logicalGeometry_data()
{
    QTest::addColumn<settings::Monitor>("monitor");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("at 1: the desktop's") << settings::Monitor{right, {}, 1} << right;
    QTest::newRow("at 2 right of the primary: its corner, half its size")
        << settings::Monitor{right, {}, 2} << QRect(1280, 0, 640, 512);
    QTest::newRow("at 1.5: 853 x 683, rounded as Qt rounds")
        << settings::Monitor{right, {}, 1.5} << QRect(1280, 0, 853, 683);
    QTest::newRow("at 1.25 left of the primary")
        << settings::Monitor{QRect(-1280, 0, 1280, 1024), {}, 1.25} << QRect(-1280, 0, 1024, 819);
}

void TestMonitorPixels::logicalGeometry()
{
    QFETCH(settings::Monitor, monitor);
    QFETCH(QRect, expected);
    QCOMPARE(settings::logicalGeometry(monitor), expected);
}

void TestMonitorPixels::conversion_data()
{
    QTest::addColumn<QRect>("desktop");
    QTest::addColumn<settings::Monitor>("monitor");
    QTest::addColumn<QRect>("logical");
    QTest::addColumn<QRect>("back");
    QTest::newRow("at 1 nothing changes")
        << QRect(1401, 101, 901, 667) << settings::Monitor{right, {}, 1}
        << QRect(1401, 101, 901, 667) << QRect(1401, 101, 901, 667);
    // Halves round up, as Qt's qRound does: 60.5 is 61.
    QTest::newRow("at 2, from the monitor's corner")
        << QRect(1401, 101, 901, 667) << settings::Monitor{right, {}, 2}
        << QRect(1341, 51, 451, 334) << QRect(1402, 102, 902, 668);
    QTest::newRow("at 1.5 on the primary")
        << QRect(151, 121, 901, 667) << settings::Monitor{left, {}, 1.5} << QRect(101, 81, 601, 445)
        << QRect(152, 122, 902, 668);
    QTest::newRow("at 2 left of the primary, negative places")
        << QRect(-1001, 10, 400, 300) << settings::Monitor{QRect(-1280, 0, 1280, 1024), {}, 2}
        << QRect(-1140, 5, 200, 150) << QRect(-1000, 10, 400, 300);
}

void TestMonitorPixels::conversion()
{
    QFETCH(QRect, desktop);
    QFETCH(settings::Monitor, monitor);
    QFETCH(QRect, logical);
    QFETCH(QRect, back);
    QCOMPARE(settings::toLogical(desktop, monitor), logical);
    QCOMPARE(settings::toDesktop(logical, monitor), back);
}

void TestMonitorPixels::roundTripStaysWithinTolerance_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<int>("tolerance");
    QTest::newRow("1") << 1.0 << 0;
    QTest::newRow("1.25") << 1.25 << 1;
    QTest::newRow("1.5") << 1.5 << 1;
    QTest::newRow("1.75") << 1.75 << 1;
    QTest::newRow("2") << 2.0 << 1;
    QTest::newRow("2.5") << 2.5 << 1;
    QTest::newRow("3") << 3.0 << 1;
    QTest::newRow("4") << 4.0 << 2;
}

// Every place and size on a monitor, converted to Qt's pixels and back, lands within the
// tolerance, and what it lands on converts to the same pixels of Qt's again: a number a window
// really had is kept as it is.
void TestMonitorPixels::roundTripStaysWithinTolerance()
{
    QFETCH(qreal, scale);
    QFETCH(int, tolerance);
    QCOMPARE(settings::placementTolerance(scale), tolerance);
    const settings::Monitor monitor{right, {}, scale};
    int farthest = 0;
    for (int offset = 0; offset < 1280; ++offset) {
        const QRect desktop(right.left() + offset, offset % 1024, 1 + offset, 1 + offset % 1024);
        const QRect logical = settings::toLogical(desktop, monitor);
        const QRect back = settings::toDesktop(logical, monitor);
        for (const int off : {back.left() - desktop.left(), back.top() - desktop.top(),
                 back.width() - desktop.width(), back.height() - desktop.height()})
            farthest = qMax(farthest, qAbs(off));
        QCOMPARE(settings::toLogical(back, monitor), logical);
    }
    QCOMPARE(farthest, tolerance);
}

void TestMonitorPixels::monitorOf_data()
{
    // The right monitor is taller, so a corner below the left one is on no monitor.
    const Monitors monitors = {{left, left, 1}, {QRect(1280, 0, 1920, 1200), {}, 2}};
    QTest::addColumn<QRect>("desktop");
    QTest::addColumn<Monitors>("monitors");
    QTest::addColumn<qsizetype>("expected");
    QTest::newRow("wholly on the left") << QRect(151, 121, 901, 667) << monitors << qsizetype(0);
    QTest::newRow("wholly on the right") << QRect(2001, 101, 501, 667) << monitors << qsizetype(1);
    QTest::newRow("astride, its centre on the right")
        << QRect(1000, 100, 901, 667) << monitors << qsizetype(1);
    QTest::newRow("astride, its centre on the left")
        << QRect(1000, 100, 300, 667) << monitors << qsizetype(0);
    QTest::newRow("centre below the left one: the one it overlaps most")
        << QRect(1000, 950, 400, 200) << monitors << qsizetype(1);
    QTest::newRow("off every monitor") << QRect(-900, 100, 457, 340) << monitors << qsizetype(-1);
    QTest::newRow("empty, at a point of the right")
        << QRect(1500, 50, 0, 0) << monitors << qsizetype(1);
    QTest::newRow("no monitors") << QRect(0, 0, 457, 340) << Monitors() << qsizetype(-1);
}

void TestMonitorPixels::monitorOf()
{
    QFETCH(QRect, desktop);
    QFETCH(Monitors, monitors);
    QFETCH(qsizetype, expected);
    QCOMPARE(settings::monitorOf(desktop, monitors), expected);
}

void TestMonitorPixels::qtTakesTheWindowForOneOnItsMonitor_data()
{
    QTest::addColumn<Monitors>("monitors");
    QTest::newRow("1;2") << sideBySide(1, 2);
    QTest::newRow("2;1") << sideBySide(2, 1);
    QTest::newRow("1;1.5") << sideBySide(1, 1.5);
    QTest::newRow("1.5;1") << sideBySide(1.5, 1);
}

// Qt puts a window on the monitor whose view of its own holds the window's centre; converted for
// the monitor it stands on, a window's rectangle has its centre there and in no other monitor's
// view, so that Qt draws it at that monitor's scale.
void TestMonitorPixels::qtTakesTheWindowForOneOnItsMonitor()
{
    QFETCH(Monitors, monitors);
    for (int x = -200; x < 2560; x += 37) {
        for (int y = -100; y < 1024; y += 53) {
            const QRect desktop(x, y, 501, 343);
            const qsizetype on = settings::monitorOf(desktop, monitors);
            if (on < 0 || !monitors[on].geometry.contains(desktop.center()))
                continue;
            const QPoint centre = settings::toLogical(desktop, monitors[on]).center();
            for (qsizetype index = 0; index < monitors.size(); ++index) {
                const bool holds = settings::logicalGeometry(monitors[index]).contains(centre);
                QVERIFY2(holds == (index == on),
                    qPrintable(QStringLiteral("%1,%2 on monitor %3").arg(x).arg(y).arg(on)));
            }
        }
    }
}

QTEST_APPLESS_MAIN(TestMonitorPixels)
#include "tst_monitorpixels.moc"
