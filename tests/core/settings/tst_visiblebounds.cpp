/*
 * Hands settings::visibleBounds and settings::savedBounds made-up rectangles and compares the
 * rectangle that comes back with the expected one. Each _data slot fills a table, and QTest runs
 * the slot of the same name once per row, fetching the columns by name. Small helpers turn plain
 * rectangles into the Settings and ScreenArea values the functions take, while the test with mixed
 * scales gets its areas from screenAreasOf. Screens, scales and title bar heights are all passed
 * in as data, so no row depends on the desktop the test runs on.
 */
#include "core/settings/monitorpixels.h"
#include "core/settings/settings.h"
#include "core/settings/visiblebounds.h"

#include <QTest>

// Stored bounds are kept unless no screen shows any of them or their title bar cannot be grabbed;
// a save writes back the position read where the window cannot know its own.
class TestVisibleBounds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void visibleBounds_data();
    void visibleBounds();
    void placeWhollyOnAnyMonitorIsKept_data();
    void placeWhollyOnAnyMonitorIsKept();
    void savedBounds_data();
    void savedBounds();
};

using Screens = QList<QRect>;

namespace {
// Rows 30 to 1079 of a 1920 x 1080 screen. The value is fixed, so a list given to areasOf has to
// start with a screen of that size at the origin.
const QRect primaryArea(0, 30, 1920, 1050);

// The first screen is the primary one, with a panel at its top.
QList<settings::ScreenArea> areasOf(const Screens &screens)
{
    QList<settings::ScreenArea> areas;
    // The list is empty only on the first pass, so that screen is paired with primaryArea; later
    // ones are usable to their full extent.
    for (const QRect &screen : screens)
        areas.append({screen, areas.isEmpty() ? primaryArea : screen});
    return areas;
}

// Takes the size from width() and height(), since right() in QRect is left() + width() - 1. A size
// of zero therefore reaches the settings as zero.
settings::Settings settingsOf(const QRect &bounds)
{
    settings::Settings values;
    values.Left = bounds.left();
    values.Top = bounds.top();
    values.Width = bounds.width();
    values.Height = bounds.height();
    return values;
}
} // namespace

void TestVisibleBounds::visibleBounds_data()
{
    // The second screen is 56 rows shorter, which leaves rows 1024 to 1079 below it on no screen.
    // Together they span columns 0 to 3199, so column 3200 is the first one outside.
    const Screens two = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    // Values are streamed in the order the columns are added, and each must have exactly its
    // column's type, or QTest asserts.
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<Screens>("screens");
    QTest::addColumn<int>("titleBar");
    QTest::addColumn<QRect>("expected");
    const auto row
        = [](const char *name, QRect stored, const Screens &screens, int titleBar, QRect expected) {
              QTest::newRow(name) << stored << screens << titleBar << expected;
          };
    // The rows up to the panel ones pass a title bar height of 0, so they test only whether the
    // bounds show at all and how they are sized and centred when not.
    QTest::newRow("inside the first screen: kept")
        << QRect(1, 1, 457, 340) << two << 0 << QRect(1, 1, 457, 340);
    QTest::newRow("on the second screen: kept")
        << QRect(2500, 100, 457, 340) << two << 0 << QRect(2500, 100, 457, 340);
    // -456 + 457 and -339 + 340 both give 1, so only pixel (0, 0) shows. It lies under the panel:
    // the overlap counts against the whole screen, not its usable part.
    QTest::newRow("one pixel on a screen: kept")
        << QRect(-456, -339, 457, 340) << two << 0 << QRect(-456, -339, 457, 340);
    QTest::newRow("negative top overlapping: kept")
        << QRect(10, -4, 457, 340) << two << 0 << QRect(10, -4, 457, 340);
    // Centred in the usable area with halves dropped: (1920 - 457) / 2 gives 731, and 30 + (1050 -
    // 340) / 2 gives 385.
    QTest::newRow("second screen unplugged: centred on the primary")
        << QRect(2500, 100, 457, 340) << Screens{two[0]} << 0 << QRect(731, 385, 457, 340);
    QTest::newRow("far away and too large: the screen's size")
        << QRect(-90000, 0, 5000, 3000) << two << 0 << primaryArea;
    QTest::newRow("just past the right edge")
        << QRect(3200, 0, 100, 100) << two << 0 << QRect(910, 505, 100, 100);
    QTest::newRow("wider than the desktop: the desktop's width")
        << QRect(0, 0, 4000, 340) << two << 0 << QRect(0, 0, 3200, 340);
    QTest::newRow("zero size on a screen stays where it is")
        << QRect(40, 50, 0, 0) << two << 0 << QRect(40, 50, 0, 0);
    QTest::newRow("zero width on a screen stays where it is, not centred")
        << QRect(40, 50, 0, 340) << two << 0 << QRect(40, 50, 0, 340);
    // With a width of 0, right() is -1, a column off the screen although the left edge is on it.
    QTest::newRow("zero width at the screen's left edge stays there")
        << QRect(0, 50, 0, 340) << two << 0 << QRect(0, 50, 0, 340);
    // The size is raised to 1 x 1 before centring: (1920 - 1) / 2 gives 959, and 30 + (1050 - 1) /
    // 2 gives 554.
    QTest::newRow("zero size in the gap below the second screen: centred")
        << QRect(2500, 1050, 0, 0) << two << 0 << QRect(959, 554, 1, 1);

    // The first screen's panel takes its top 30 pixels.
    row("title bar under the panel: just below it", QRect(1, 1, 457, 340), two, 20,
        QRect(1, 30, 457, 340));
    row("title bar just below the panel: kept", QRect(1, 30, 457, 340), two, 20,
        QRect(1, 30, 457, 340));
    row("title bar above the screen: down to its top", QRect(10, -4, 457, 340), two, 20,
        QRect(10, 30, 457, 340));
    // The bar spans columns 1700 to 2156, so neither screen holds it alone; both usable parts
    // together do, and that is enough.
    row("title bar across both screens' usable parts: kept", QRect(1700, 40, 457, 340), two, 20,
        QRect(1700, 40, 457, 340));
    // The bar has 120 columns over the first screen and 337 over the second. It goes 120 to the
    // right and keeps its top, although 20 down would also have cleared the panel.
    row("title bar half under the panel at the screens' seam: onto the panel-free screen",
        QRect(1800, 10, 457, 340), two, 20, QRect(1920, 10, 457, 340));
    // The bar would end at row 1029, past the screen's last row, 1023; 1024 - 20 gives the new
    // top.
    row("title bar in the gap below the second screen: up into it", QRect(2500, 1010, 457, 340),
        two, 20, QRect(2500, 1004, 457, 340));
    // Columns 0 to 56 still show part of the bar, yet it is moved: a bar shown in part is not
    // kept.
    row("title bar left of every screen: right to the edge", QRect(-400, 100, 457, 340), two, 20,
        QRect(0, 100, 457, 340));
    row("title bar right of every screen: left to the edge", QRect(3000, 100, 457, 340), two, 20,
        QRect(2743, 100, 457, 340));
    row("wider than the usable area: at its left edge", QRect(0, 0, 3200, 340), two, 20,
        QRect(0, 30, 3200, 340));
    row("a one-pixel border for a title bar: below the panel too", QRect(1, 1, 457, 340), two, 1,
        QRect(1, 30, 457, 340));
    row("no title bar known: kept under the panel", QRect(1, 1, 457, 340), two, 0,
        QRect(1, 1, 457, 340));
    row("zero width, title bar on the screen: kept", QRect(40, 50, 0, 340), two, 20,
        QRect(40, 50, 0, 340));
    row("zero width, title bar under the panel: just below it", QRect(40, 1, 0, 340), two, 20,
        QRect(40, 30, 0, 340));
}

void TestVisibleBounds::visibleBounds()
{
    QFETCH(QRect, stored);
    QFETCH(Screens, screens);
    QFETCH(int, titleBar);
    QFETCH(QRect, expected);
    QCOMPARE(settings::visibleBounds(settingsOf(stored), areasOf(screens), titleBar), expected);
}

void TestVisibleBounds::placeWhollyOnAnyMonitorIsKept_data()
{
    QTest::addColumn<qreal>("leftScale");
    QTest::addColumn<qreal>("rightScale");
    QTest::addColumn<QRect>("stored");
    const QRect onLeft(151, 121, 901, 667);
    // At scale 2 the right monitor is 1280 / 2 = 640 wide in Qt's view and ends at column 1920,
    // short of this left edge of 2001.
    const QRect onRight(2001, 101, 501, 667);
    const QRect astride(1000, 101, 901, 667);
    for (const auto &[leftScale, rightScale] :
        {std::pair{1.0, 2.0}, {2.0, 1.0}, {1.0, 1.5}, {1.5, 1.0}}) {
        const QByteArray pair
            = QByteArray::number(leftScale) + ';' + QByteArray::number(rightScale);
        QTest::newRow(pair + ", on the left") << leftScale << rightScale << onLeft;
        QTest::newRow(pair + ", on the right, past its width in Qt's view")
            << leftScale << rightScale << onRight;
        QTest::newRow(pair + ", astride both") << leftScale << rightScale << astride;
    }
}

// Two monitors of 1280 x 1024 side by side, the left one primary, each at a scale of its own: a
// place on either is kept, whatever Qt's view of the monitors, and so is one on both.
void TestVisibleBounds::placeWhollyOnAnyMonitorIsKept()
{
    QFETCH(qreal, leftScale);
    QFETCH(qreal, rightScale);
    QFETCH(QRect, stored);
    const QRect left(0, 0, 1280, 1024);
    const QRect right(1280, 0, 1280, 1024);
    // Only the top edge is adjusted, leaving rows 30 to 1023 usable. The stored tops, 101 and 121,
    // are below that, so the title bar gives no reason to move.
    const QList<settings::Monitor> monitors
        = {{left, left.adjusted(0, 30, 0, 0), leftScale}, {right, right, rightScale}};
    QCOMPARE(
        settings::visibleBounds(settingsOf(stored), settings::screenAreasOf(monitors), 20), stored);
}

void TestVisibleBounds::savedBounds_data()
{
    QTest::addColumn<QRect>("current");
    QTest::addColumn<qreal>("windowScale");
    QTest::addColumn<bool>("positionKnown");
    QTest::addColumn<QRect>("expected");
    // Read from the file: 77, 121, 501 x 301.
    QTest::newRow("moved and resized on X: as it is now")
        << QRect(10, 20, 600, 400) << 1.0 << true << QRect(10, 20, 600, 400);
    QTest::newRow("a pixel off at 1: a move of the user's, as it is now")
        << QRect(122, 76, 500, 302) << 1.0 << true << QRect(122, 76, 500, 302);
    // All four values differ from those read by exactly one, which at this scale counts as
    // rounding; the same difference at scale 1 is saved as a change.
    QTest::newRow("a pixel off at 2, sized in steps of two: as read")
        << QRect(122, 76, 502, 300) << 2.0 << true << QRect(121, 77, 501, 301);
    QTest::newRow("two pixels off at 2: as it is now")
        << QRect(123, 75, 503, 299) << 2.0 << true << QRect(123, 75, 503, 299);
    QTest::newRow("a pixel off at 1.5: as read")
        << QRect(122, 76, 500, 302) << 1.5 << true << QRect(121, 77, 501, 301);
    QTest::newRow("two pixels off at 1.5: as it is now")
        << QRect(123, 79, 503, 299) << 1.5 << true << QRect(123, 79, 503, 299);
    // With positionKnown false the current left and top are ignored, whatever they hold, while the
    // size is still compared and saved.
    QTest::newRow("on Wayland: the position read, the size now")
        << QRect(-3, -30, 600, 400) << 1.0 << false << QRect(121, 77, 600, 400);
    QTest::newRow("on Wayland at 1.5: the position read, the size within a pixel as read")
        << QRect(0, 0, 502, 300) << 1.5 << false << QRect(121, 77, 501, 301);
}

void TestVisibleBounds::savedBounds()
{
    QFETCH(QRect, current);
    QFETCH(qreal, windowScale);
    QFETCH(bool, positionKnown);
    QFETCH(QRect, expected);
    const settings::Settings stored = settingsOf(QRect(121, 77, 501, 301));
    QCOMPARE(settings::savedBounds(current, stored, windowScale, positionKnown), expected);
}

// Creates no application object, which suits tests that work on plain values.
QTEST_APPLESS_MAIN(TestVisibleBounds)
#include "tst_visiblebounds.moc"
