#include "core/settings/monitorpixels.h"
#include "core/settings/settings.h"
#include "core/settings/settingsroutines.h"
#include "filebytes.h"
#include "rectdescription.h"
#include "tform1fixture.h"
#include "windowmanagerwait.h"
#include "xserverview.h"

#include <QTest>
#include <QWindow>
#include <cmath>

// The stored bounds through a real X server and window manager (openbox): the frame is part of
// the bounds, so a start followed by a save must give back the same numbers. Every wait follows
// the window manager's events.
class TestGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void boundsSurviveRepeatedStartsAndSaves();
    void maximizedStartRestoresToTheStoredBounds();
    void sizeBelowTheMinimumKeepsTheStoredCorner_data();
    void sizeBelowTheMinimumKeepsTheStoredCorner();
    void minimizedWindowSavesWhatItReturnsTo_data();
    void minimizedWindowSavesWhatItReturnsTo();
};

namespace {
// Odd numbers, which a fractional scale (QT_SCALE_FACTOR=1.5) cannot place exactly.
const QByteArray storedBounds = "[Properties]\r\nTop=77\r\nLeft=121\r\nHeight=301\r\nWidth=501\r\n";
const QRect stored(121, 77, 501, 301);

// The window's frame as the X server shows it, in the desktop's pixels: the unit of the file,
// whatever the scale.
QRect frameOnServer(const TForm1 &form)
{
    const XServerView server(
        qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection());
    const std::optional<ServerFrame> frame = server.frameOf(xcb_window_t(form.winId()));
    return frame ? frame->outer() : QRect();
}

// At a scale other than 1 a window is placed only in steps of its own pixels, so what the server
// shows may be that far off the stored bounds; at 1 it is exact.
bool nearly(int a, int b, const TForm1 &form)
{
    return std::abs(a - b) <= settings::placementTolerance(form.devicePixelRatioF());
}

bool placedAt(const TForm1 &form, const QRect &bounds)
{
    const QRect frame = frameOnServer(form);
    return nearly(frame.left(), bounds.left(), form) && nearly(frame.top(), bounds.top(), form)
        && nearly(frame.width(), bounds.width(), form)
        && nearly(frame.height(), bounds.height(), form);
}

// Shown, framed and placed: the window manager has answered the map.
bool showManaged(TForm1 &form)
{
    form.show();
    return WindowManagerWait::until(form, [&] {
        return form.windowHandle()->isExposed() && !form.windowHandle()->frameMargins().isNull();
    });
}
} // namespace

void TestGeometry::init()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X server with a window manager (tools/with-xvfb.sh)");
}

void TestGeometry::boundsSurviveRepeatedStartsAndSaves()
{
    QByteArray file = storedBounds;
    for (int run = 0; run < 3; ++run) {
        TForm1Fixture fixture(fixtureStart, file);
        TForm1 &form = *fixture.form;
        QVERIFY(showManaged(form));
        QVERIFY2(WindowManagerWait::until(form, [&] { return placedAt(form, stored); }),
            qPrintable(describe(frameOnServer(form))));
        // Qt's own pixels are the file's divided by the scale: a file an earlier build wrote at a
        // scale other than 1, which held Qt's pixels, opens at that fraction of its place and size.
        const QRectF expected(QPointF(stored.topLeft()) / form.devicePixelRatioF(),
            QSizeF(stored.size()) / form.devicePixelRatioF());
        const QRect qtFrame = form.frameGeometry();
        QVERIFY2(std::abs(qtFrame.left() - expected.left()) <= 1
                && std::abs(qtFrame.top() - expected.top()) <= 1
                && std::abs(qtFrame.width() - expected.width()) <= 1
                && std::abs(qtFrame.height() - expected.height()) <= 1,
            qPrintable(describe(qtFrame)));
        form.SaveSettingsNow1->trigger();
        file = readFileBytes(fixture.settingsPath());
        QVERIFY2(file.startsWith(storedBounds), file.constData());
    }
}

void TestGeometry::maximizedStartRestoresToTheStoredBounds()
{
    TForm1Fixture fixture(fixtureStart, storedBounds + "Maximized=1\r\n");
    TForm1 &form = *fixture.form;
    QVERIFY(showManaged(form));
    QVERIFY(WindowManagerWait::until(form, [&] { return form.isMaximized(); }));

    // Saving while maximized keeps the stored bounds.
    form.SaveSettingsNow1->trigger();
    const QByteArray saved = readFileBytes(fixture.settingsPath());
    QVERIFY(saved.contains("Maximized=1"));
    QVERIFY(saved.startsWith(storedBounds));

    form.showNormal();
    QVERIFY(WindowManagerWait::until(
        form, [&] { return !form.isMaximized() && placedAt(form, stored); }));
}

void TestGeometry::sizeBelowTheMinimumKeepsTheStoredCorner_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QPoint>("corner");
    QTest::newRow("narrower than the tabs")
        << QByteArray("[Properties]\r\nTop=100\r\nLeft=100\r\nHeight=340\r\nWidth=200\r\n")
        << QPoint(100, 100);
    QTest::newRow("lower than the status bar and grid")
        << QByteArray("[Properties]\r\nTop=100\r\nLeft=100\r\nHeight=60\r\nWidth=200\r\n")
        << QPoint(100, 100);
    QTest::newRow("no width: at its stored place, not centred")
        << QByteArray("[Properties]\r\nTop=50\r\nLeft=60\r\nHeight=340\r\nWidth=0\r\n")
        << QPoint(60, 50);
    QTest::newRow("no size at all")
        << QByteArray("[Properties]\r\nTop=50\r\nLeft=50\r\nHeight=0\r\nWidth=0\r\n")
        << QPoint(50, 50);
}

void TestGeometry::sizeBelowTheMinimumKeepsTheStoredCorner()
{
    QFETCH(QByteArray, file);
    QFETCH(QPoint, corner);
    TForm1Fixture fixture(fixtureStart, file);
    TForm1 &form = *fixture.form;
    QVERIFY(showManaged(form));
    const auto atCorner = [&] {
        const QRect frame = frameOnServer(form);
        return nearly(frame.left(), corner.x(), form) && nearly(frame.top(), corner.y(), form);
    };
    QVERIFY2(WindowManagerWait::until(form, atCorner), qPrintable(describe(frameOnServer(form))));
    QVERIFY(form.width() >= form.minimumWidth() && form.height() >= form.minimumHeight());

    form.SaveSettingsNow1->trigger();
    const QByteArray saved = readFileBytes(fixture.settingsPath());
    QVERIFY2(
        saved.contains(
            QStringLiteral("Top=%1\r\nLeft=%2\r\n").arg(corner.y()).arg(corner.x()).toLatin1()),
        saved.constData());
}

void TestGeometry::minimizedWindowSavesWhatItReturnsTo_data()
{
    QTest::addColumn<bool>("maximizedFirst");
    QTest::newRow("minimized from normal: its last normal bounds") << false;
    QTest::newRow("minimized from maximized: Maximized, the stored bounds kept") << true;
}

// Minimizing with the title bar's button and then quitting from the taskbar, or saving, must
// store what the window returns to.
void TestGeometry::minimizedWindowSavesWhatItReturnsTo()
{
    QFETCH(bool, maximizedFirst);
    TForm1Fixture fixture(fixtureStart, storedBounds);
    TForm1 &form = *fixture.form;
    QVERIFY(showManaged(form));
    QVERIFY(WindowManagerWait::until(form, [&] { return placedAt(form, stored); }));
    // Moved by the user since the start: the file no longer holds the window's bounds. Qt is told
    // the corner in its own pixels.
    const QRect moved = stored.translated(40, 30);
    const QPoint before = form.frameGeometry().topLeft();
    form.windowHandle()->setFramePosition(
        (QPointF(moved.topLeft()) / form.devicePixelRatioF()).toPoint());
    // The server shows the move before Qt has its event, and the program sees it with Qt.
    QVERIFY(WindowManagerWait::until(
        form, [&] { return form.frameGeometry().topLeft() != before && placedAt(form, moved); }));
    if (maximizedFirst) {
        form.showMaximized();
        QVERIFY(WindowManagerWait::until(form, [&] { return form.isMaximized(); }));
    }

    form.showMinimized();
    QVERIFY(WindowManagerWait::until(form, [&] { return form.isMinimized(); }));
    form.SaveSettingsNow1->trigger();
    const QByteArray saved = readFileBytes(fixture.settingsPath());
    if (maximizedFirst) {
        QVERIFY2(saved.startsWith(storedBounds), saved.constData());
        QVERIFY(saved.contains("Maximized=1\r\n"));
    } else {
        settings::Settings read;
        settings::LoadSettings(read, fixture.settingsPath());
        const QRect savedBounds(read.Left, read.Top, read.Width, read.Height);
        QVERIFY2(nearly(savedBounds.left(), moved.left(), form)
                && nearly(savedBounds.top(), moved.top(), form)
                && nearly(savedBounds.width(), moved.width(), form)
                && nearly(savedBounds.height(), moved.height(), form),
            saved.constData());
        QVERIFY(saved.contains("Maximized=0\r\n"));
    }
}

QTEST_MAIN(TestGeometry)
#include "tst_geometry.moc"
