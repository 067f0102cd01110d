#include "core/settings/settings.h"
#include "core/settings/visiblebounds.h"

#include <QTest>

// Stored bounds are kept unless no screen shows any of them.
class TestVisibleBounds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void visibleBounds_data();
    void visibleBounds();
};

using Screens = QList<QRect>;

namespace {
const QRect primaryArea(0, 30, 1920, 1050);

// The first screen is the primary one, with a panel at its top.
QList<settings::ScreenArea> areasOf(const Screens &screens)
{
    QList<settings::ScreenArea> areas;
    for (const QRect &screen : screens)
        areas.append({screen, areas.isEmpty() ? primaryArea : screen});
    return areas;
}
} // namespace

void TestVisibleBounds::visibleBounds_data()
{
    const Screens two = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<Screens>("screens");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("inside the first screen: kept")
        << QRect(1, 1, 457, 340) << two << QRect(1, 1, 457, 340);
    QTest::newRow("on the second screen: kept")
        << QRect(2500, 100, 457, 340) << two << QRect(2500, 100, 457, 340);
    QTest::newRow("one pixel on a screen: kept")
        << QRect(-456, -339, 457, 340) << two << QRect(-456, -339, 457, 340);
    QTest::newRow("negative top overlapping: kept")
        << QRect(10, -4, 457, 340) << two << QRect(10, -4, 457, 340);
    QTest::newRow("second screen unplugged: centred on the primary")
        << QRect(2500, 100, 457, 340) << Screens{two[0]} << QRect(731, 385, 457, 340);
    QTest::newRow("far away and too large: the screen's size")
        << QRect(-90000, 0, 5000, 3000) << two << primaryArea;
    QTest::newRow("just past the right edge")
        << QRect(3200, 0, 100, 100) << two << QRect(910, 505, 100, 100);
    QTest::newRow("wider than the desktop: the desktop's width")
        << QRect(0, 0, 4000, 340) << two << QRect(0, 0, 3200, 340);
    QTest::newRow("zero size on a screen stays where it is")
        << QRect(40, 50, 0, 0) << two << QRect(40, 50, 0, 0);
    QTest::newRow("zero size in the gap below the second screen: centred")
        << QRect(2500, 1050, 0, 0) << two << QRect(959, 554, 1, 1);
}

void TestVisibleBounds::visibleBounds()
{
    QFETCH(QRect, stored);
    QFETCH(Screens, screens);
    QFETCH(QRect, expected);
    settings::Settings values;
    values.Left = stored.left();
    values.Top = stored.top();
    values.Width = stored.width();
    values.Height = stored.height();
    QCOMPARE(settings::visibleBounds(values, areasOf(screens)), expected);
}

QTEST_APPLESS_MAIN(TestVisibleBounds)
#include "tst_visiblebounds.moc"
