#pragma once

#include "programprocess.h"
#include "xserverview.h"

#include <QProcess>
#include <QTest>
#include <functional>

// One run of the real program on the test's desktop, with its settings folder given: started as
// a user starts it, its window found and read through the X server, closed by the title bar's
// close button. Every wait follows what the server shows; the deadlines only end a wait on a
// window that never comes right.
class ProgramRun
{
public:
    // `extra` is more of the environment, and with it the program's standard error is kept for
    // errorOutput() instead of shown.
    explicit ProgramRun(const QString &configHome, const QProcessEnvironment &extra = {})
        : m_program(configHome)
    {
        m_program.environment.insert(extra);
        m_program.process().setProcessChannelMode(
            extra.isEmpty() ? QProcess::ForwardedErrorChannel : QProcess::SeparateChannels);
        m_program.start();
    }

    // Listed by the window manager as its client: it has been asked to map the window.
    bool awaitListed()
    {
        return m_program.process().waitForStarted()
            && QTest::qWaitFor(
                [&] {
                    m_window = m_server.clientOfProcess(m_program.process().processId());
                    return m_window.has_value();
                },
                20000);
    }

    // The frame once it is viewable and `settled` holds, or the last one read when it does not
    // come to hold.
    ServerFrame awaitFrame(const std::function<bool(const ServerFrame &)> &settled)
    {
        // Under the tests' window manager that answers the frame request late, judged only once
        // the answer has come.
        if (m_server.isMarked(window(), "_TEST_FRAME_REQUEST_ASKED"))
            (void)QTest::qWaitFor(
                [&] { return m_server.isMarked(window(), "_TEST_FRAME_REQUEST_ANSWERED"); }, 20000);
        ServerFrame last;
        (void)QTest::qWaitFor(
            [&] {
                const std::optional<ServerFrame> frame = m_server.frameOf(window());
                if (!frame || !frame->viewable)
                    return false;
                last = *frame;
                return settled(last);
            },
            5000);
        return last;
    }

    // The frame once it is at `bounds` within a pixel.
    ServerFrame awaitFrameAt(const QRect &bounds)
    {
        return awaitFrame([&](const ServerFrame &frame) { return within1(frame.outer(), bounds); });
    }

    // Asks the window manager to move the frame, as a pager or the user's drag does; then
    // awaitMoved().
    void moveFrameTo(QPoint corner)
    {
        m_server.watchPlaceToldTo(window());
        m_server.moveFrame(window(), corner);
    }

    // The frame once moved near `corner` (the window manager may take the corner for the
    // client's) and the window told of it, so that the program knows its new place before any
    // later message reaches it.
    ServerFrame awaitMoved(QPoint corner)
    {
        return awaitFrame([&](const ServerFrame &frame) {
            const QPoint off = frame.outer().topLeft() - corner;
            return qAbs(off.x()) <= frame.extents.left() + frame.extents.right()
                && qAbs(off.y()) <= frame.extents.top() + frame.extents.bottom()
                && m_server.placeTold() == frame.client.topLeft();
        });
    }

    // The server's view, to read or ask of the program's window what the frame alone does not
    // tell.
    XServerView &server() { return m_server; }

    QSize minimumOuterSize(const ServerFrame &frame) const
    {
        return m_server.minimumOuterSize(window(), frame.extents);
    }

    // The program's window as the window manager lists it, none before awaitListed().
    xcb_window_t window() const { return m_window.value_or(XCB_WINDOW_NONE); }

    // Closes the window as its close button does; true when the program ended normally.
    bool close()
    {
        if (m_window)
            m_server.askToClose(*m_window);
        return m_program.ended(0, 20000);
    }

    // Stops the program as a session's end or `kill` does; true when it ended normally.
    bool terminate() { return m_program.signal(SIGTERM) && m_program.ended(0, 20000); }

    QString errorOutput()
    {
        return QString::fromLocal8Bit(m_program.process().readAllStandardError());
    }

    static bool within1(const QRect &a, const QRect &b)
    {
        return qAbs(a.left() - b.left()) <= 1 && qAbs(a.top() - b.top()) <= 1
            && qAbs(a.width() - b.width()) <= 1 && qAbs(a.height() - b.height()) <= 1;
    }

private:
    XServerView m_server;
    ProgramProcess m_program;
    std::optional<xcb_window_t> m_window;
};
