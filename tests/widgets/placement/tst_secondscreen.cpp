/*
 * Runs the main window on an offscreen desktop built from a JSON layout and checks that bounds
 * stored on the second screen open there. The program supplies its own main because the platform
 * is chosen through QT_QPA_PLATFORM, which has to be set before QApplication exists. The two QRect
 * constants repeat the layout's numbers, so both must change together.
 */
#include "tform1fixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

// Two monitors side by side on Qt's offscreen platform, from a screen layout of its own: the
// primary at the origin, the second to its right.
class TestSecondScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void desktopHasBothScreens();
    void windowSavedOnTheSecondScreenOpensThere();
};

namespace {
const QRect primaryScreen(0, 0, 800, 600);
const QRect secondScreen(800, 0, 1024, 768);

const char screenLayout[] = R"({
    "synchronousWindowSystemEvents": false,
    "windowFrameMargins": true,
    "screens": [
        { "name": "primary", "x": 0, "y": 0, "width": 800, "height": 600,
          "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 },
        { "name": "second", "x": 800, "y": 0, "width": 1024, "height": 768,
          "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 }
    ]
})";
} // namespace

void TestSecondScreen::desktopHasBothScreens()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QCOMPARE(screens.size(), 2);
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), primaryScreen);
    QCOMPARE(screens[1]->geometry(), secondScreen);
}

void TestSecondScreen::windowSavedOnTheSecondScreenOpensThere()
{
    // The left edge is 1100 - 800 = 300 pixels into the second screen. The right edge, 1100 + 457
    // = 1557, stays below 1824, so the bounds fit and must come back unchanged.
    TForm1Fixture fixture(
        fixtureStart, "[Properties]\r\nLeft=1100\r\nTop=200\r\nWidth=457\r\nHeight=340\r\n");
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    QCOMPARE(form.frameGeometry(), QRect(1100, 200, 457, 340));
    QCOMPARE(form.screen()->geometry(), secondScreen);
}

int main(int argc, char **argv)
{
    // The layout must be in place before the application opens its platform.
    QTemporaryDir folder;
    const QString layoutPath = folder.filePath(QStringLiteral("screens.json"));
    QFile layout(layoutPath);
    // QFile buffers its writes, so a failed write may show only at the flush.
    if (!layout.open(QIODevice::WriteOnly) || layout.write(screenLayout) < 0 || !layout.flush())
        return 2;
    layout.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(layoutPath));
    QApplication application(argc, argv);
    TestSecondScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_secondscreen.moc"
