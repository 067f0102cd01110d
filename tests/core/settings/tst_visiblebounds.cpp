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

void TestVisibleBounds::visibleBounds_data()
{
    const Screens two = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    const QRect primaryArea(0, 30, 1920, 1050);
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
}

void TestVisibleBounds::visibleBounds()
{
    QFETCH(QRect, stored);
    QFETCH(Screens, screens);
    QFETCH(QRect, expected);
    QCOMPARE(settings::visibleBounds(stored, screens, QRect(0, 30, 1920, 1050)), expected);
}

QTEST_APPLESS_MAIN(TestVisibleBounds)
#include "tst_visiblebounds.moc"
