#include "aboutmodalrun.h"
#include "tform1fixture.h"
#include "widgets/about/tform2.h"
#include "xserverview.h"

#include <QScreen>
#include <QTest>
#include <QWindow>
#include <functional>

// The About window through a real X server and window manager, opened by "About" as the user
// opens it: the frame the window manager draws is part of what is centred on the screen, and a
// place the user moved it to is where it opens again.
class TestAboutPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void firstShowingCentresTheFrameAndLaterOnesKeepTheMovedPlace();
};

namespace {

bool framed(const QWidget &window)
{
    // The window manager's frame arrives after the window is mapped.
    return QTest::qWaitFor([&] { return !window.windowHandle()->frameMargins().isNull(); }, 5000);
}

QString describe(const QRect &frame, const QRect &area)
{
    return QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
        .arg(frame.left())
        .arg(frame.top())
        .arg(frame.width())
        .arg(frame.height())
        .arg(area.width())
        .arg(area.height());
}

} // namespace

void TestAboutPlacement::init()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X server with a window manager (tools/with-xvfb.sh)");
}

void TestAboutPlacement::firstShowingCentresTheFrameAndLaterOnesKeepTheMovedPlace()
{
    TForm1Fixture fixture;
    TForm1 &mainWindow = *fixture.form;
    TForm2 about(96, &mainWindow);
    mainWindow.setAboutWindow(&about);
    QVERIFY(fixture.showExposed());
    if (!framed(mainWindow))
        QSKIP("no window manager draws frames here");
    const QRect owner = mainWindow.frameGeometry();
    const QRect screen = mainWindow.screen()->availableGeometry();

    bool centred = false;
    QRect firstFrame;
    const QPoint movedTo(owner.left() + 100, owner.top() + 80);
    bool moved = false;
    showAboutWhile(mainWindow, about, [&] {
        // Framed, and exposed: a frame other than the one assumed has been put right by then.
        if (!framed(about) || !QTest::qWaitForWindowExposed(&about))
            return;
        // Centre against centre, in doubled pixels so that odd sizes stay exact: within 2 px.
        const auto offCentre = [&] {
            const QRect frame = about.frameGeometry();
            const QPoint doubled = (frame.topLeft() * 2 + QPoint(frame.width(), frame.height()))
                - (screen.topLeft() * 2 + QPoint(screen.width(), screen.height()));
            return qMax(qAbs(doubled.x()), qAbs(doubled.y()));
        };
        centred = QTest::qWaitFor([&] { return offCentre() <= 4; }, 2000);
        firstFrame = about.frameGeometry();
        // As the window manager moves it when the user drags the title bar. The inside's place
        // is asked for: Qt asks for a framed window's frame position as if it were the inside's.
        const QMargins frame = about.windowHandle()->frameMargins();
        about.windowHandle()->setPosition(movedTo + QPoint(frame.left(), frame.top()));
        moved = QTest::qWaitFor([&] { return about.frameGeometry().topLeft() == movedTo; }, 2000);
    });
    QVERIFY2(centred, qPrintable(describe(firstFrame, screen)));
    QVERIFY(firstFrame.top() >= screen.top() && firstFrame.left() >= screen.left());
    QVERIFY(moved);

    QRect secondFrame;
    showAboutWhile(mainWindow, about, [&] {
        if (!framed(about))
            return;
        // As the server shows it: Qt may learn a fresh window's place from the window manager
        // only some events later.
        const XServerView server;
        const auto shown = [&] {
            const std::optional<ServerFrame> frame = server.frameOf(xcb_window_t(about.winId()));
            return frame ? frame->outer() : QRect();
        };
        (void)QTest::qWaitFor([&] { return shown().topLeft() == movedTo; }, 2000);
        secondFrame = shown();
    });
    QCOMPARE(secondFrame.topLeft(), movedTo);
    QCOMPARE(secondFrame.size(), firstFrame.size());
}

QTEST_MAIN(TestAboutPlacement)
#include "tst_aboutplacement.moc"
