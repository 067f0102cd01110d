#include "filebytes.h"
#include "tform1fixture.h"
#include "windowmanagerwait.h"
#include "xserverview.h"

#include <QProcess>
#include <QTest>

// Under a tiling window manager (i3): the window fills the tile it is given, whatever size was
// stored, and a window the user floats opens the next time as it was stored. What is painted is
// compared with the X server's own view of the window, not with what Qt believes.
class TestTiling : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void tiledWindowPaintsItsWholeTile();
    void floatedWindowKeepsItsBoundsOverTenRuns();
};

namespace {
const QByteArray storedBounds
    = "[Properties]\r\nTop=100\r\nLeft=200\r\nHeight=340\r\nWidth=457\r\nSaveOnExit=1\r\n";

QSize deviceSize(const QWidget &form)
{
    return form.size() * form.devicePixelRatio();
}

// The i3 command for this window, as a user's key binding would send it.
bool floatWindow(const QWidget &form)
{
    QProcess command;
    command.start(
        QStringLiteral("i3-msg"), {QStringLiteral("[id=%1] floating enable").arg(form.winId())});
    return command.waitForFinished() && command.exitCode() == 0;
}
} // namespace

void TestTiling::initTestCase()
{
    QVERIFY2(XServerView().isConnected(), "needs tools/with-desktop.sh i3");
}

void TestTiling::tiledWindowPaintsItsWholeTile()
{
    TForm1Fixture fixture(fixtureStart, storedBounds);
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    const XServerView server;
    const WId id = form.winId();
    // The tile is the screen less i3's border and title: far larger than the stored size.
    QVERIFY(WindowManagerWait::until(form, [&] { return server.geometryOf(id).width() > 1000; }));
    const QRect tile = server.geometryOf(id);

    QVERIFY(WindowManagerWait::until(form, [&] { return deviceSize(form) == tile.size(); }));
    // The bottom right corner holds what the window paints there, not the server's black.
    const QPoint corner(tile.width() - 3, tile.height() - 3);
    QVERIFY(WindowManagerWait::until(
        form, [&] { return server.pixelOf(id, corner) == form.grab().toImage().pixel(corner); }));
    QVERIFY(server.pixelOf(id, corner) != qRgb(0, 0, 0));
}

void TestTiling::floatedWindowKeepsItsBoundsOverTenRuns()
{
    QByteArray file = storedBounds;
    for (int run = 1; run <= 10; ++run) {
        TForm1Fixture fixture(fixtureStart, file);
        TForm1 &form = *fixture.form;
        QVERIFY(fixture.showExposed());
        const XServerView server;
        QVERIFY(floatWindow(form));
        // Floating, i3 gives the window the size it asked for, and Qt follows the server.
        QVERIFY(WindowManagerWait::until(form, [&] {
            const QRect shown = server.geometryOf(form.winId());
            return shown.width() < 1000 && deviceSize(form) == shown.size();
        }));
        form.close();
        file = readFileBytes(fixture.settingsPath());
        QVERIFY2(file.contains("Top=100\r\nLeft=200\r\nHeight=340\r\nWidth=457\r\n"),
            qPrintable(
                QStringLiteral("run %1 wrote:\n%2").arg(run).arg(QString::fromLatin1(file))));
    }
}

QTEST_MAIN(TestTiling)
#include "tst_tiling.moc"
