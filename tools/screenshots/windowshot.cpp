/*
 * Waits for windows to appear and copies areas of the screen to PNG files. Both waits run through
 * waitUntil, which keeps the event loop turning, so the window can be mapped and painted
 * meanwhile. A caller waits with waitUntilShown, takes the area from frameRect and hands it to
 * saveScreenArea.
 */
#include "windowshot.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {
constexpr int showTimeoutMs = 10000;
// After the window manager framed it: time for the last paint to reach the X server.
constexpr int settleMs = 400;
} // namespace

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so it gets one try even with a timeout of 0.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

bool waitUntilShown(QWidget *window)
{
    const bool shown = waitUntil(
        [window] {
            const QWindow *handle = window->windowHandle();
            // Pop-up menus get no frame from the window manager.
            const bool framed
                = window->windowType() == Qt::Popup || (handle && !handle->frameMargins().isNull());
            return window->isVisible() && handle && handle->isExposed() && framed;
        },
        showTimeoutMs);
    if (!shown)
        std::fprintf(
            stderr, "screenshots: %s was not shown in time\n", qPrintable(window->objectName()));
    // A condition that never holds makes this a plain pause of settleMs with events still handled.
    waitUntil([] { return false; }, settleMs);
    return shown;
}

QRect frameRect(const QWidget *window)
{
    return window->windowHandle() ? window->windowHandle()->frameGeometry()
                                  : window->frameGeometry();
}

bool saveScreenArea(const QRect &area, const QString &path)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // Window 0 stands for the whole screen, so other windows lying over the area are in the
    // picture too.
    const QPixmap picture = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (picture.isNull() || !picture.save(path, "PNG")) {
        std::fprintf(stderr, "screenshots: could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s (%dx%d)\n", qPrintable(path), picture.width(), picture.height());
    return true;
}
