#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QTimer>
#include <functional>
#include <optional>
#include <xcb/xcb.h>

class QWidget;

// What the X server shows of a top-level window, in the desktop's pixels, as the server counts
// them (serverpixels.h).
struct WindowOnServer
{
    // The window itself, the inside of its frame, on the screen.
    QRect inside;
    // The frame the window manager put around it: what it says in _NET_FRAME_EXTENTS, or, where
    // it says nothing, its frame window (the client's ancestor whose parent is the root). None
    // while it has not framed the window yet.
    std::optional<QMargins> frame;
    // Viewable and in ICCCM's normal state: neither iconic (mutter calls a window so while it
    // builds its frame) nor withdrawn.
    bool shown = false;
    // In ICCCM's iconic state: minimized, its maximized state kept in _NET_WM_STATE.
    bool iconic = false;
    // The state: what the window manager wrote in _NET_WM_STATE, or, until it has written it
    // (before mapping, or under one that never does), what the program asked (Qt's own state). A
    // window manager that ends a state may say so by deleting the property (blackbox), which Qt
    // does not take for a change: the server's word is followed, not Qt's.
    bool maximizedVertically = false;
    bool maximizedHorizontally = false;
    bool fullScreen = false;
    // The state above is the window manager's.
    bool stateWrittenByManager = false;

    QRect outer() const { return inside.marginsAdded(frame.value_or(QMargins())); }
    // Maximized in one direction alone: neither normal bounds nor maximized ones.
    bool halfMaximized() const { return maximizedVertically != maximizedHorizontally; }
    // In neither maximized nor full-screen state, in no direction: where its bounds are its own.
    bool normal() const { return !maximizedVertically && !maximizedHorizontally && !fullScreen; }
};

// Follows one top-level window on the X server, on Qt's own connection, for as long as it lives:
// its inside, its frame and its state as the window manager makes them. And puts its frame where
// it is wanted, by looking at what the window manager did rather than foretelling it: the window
// is asked for its frame's bounds with the usual ICCCM means (north-west gravity, so the
// position is the frame's), then, once the window manager has framed and shown it, what is off
// is asked again as the mapped window's request (a window manager may place a new window as it
// likes: pekwm takes the corner for the inside's), and what is off after that is corrected by
// the difference (matchbox puts the inside at the corner asked for, blackbox gives a restored
// window the outer size as its inside). A tiling window manager, or one that gives a main window
// the whole screen, keeps the window where it wants it: a difference no frame explains is left as
// it is. Only a window in the normal state, framed and shown, is looked at: KWin builds its frame
// at 1 x 1 in the screen's corner before it moves it around the window, and a request for bounds
// would end a maximizing.
//
// Off X11 it is not active: it sees nothing and asks nothing.
class FrameFollower final : public QObject, public QAbstractNativeEventFilter
{
public:
    // `changed` runs from the event loop after each change of the window on the server, and
    // after each step of a placement.
    FrameFollower(QWidget &window, std::function<void()> changed);
    ~FrameFollower() override;
    FrameFollower(const FrameFollower &) = delete;
    FrameFollower &operator=(const FrameFollower &) = delete;

    // Whether the program shows its windows on X11, where this follows them, and Qt's connection
    // to the X server there (none elsewhere).
    static bool onX11();
    static xcb_connection_t *qtConnection();
    bool isActive() const { return m_connection != nullptr; }
    // The window as the server shows it now; nothing off X11.
    std::optional<WindowOnServer> seen() const;
    // Looks now at a change not looked at yet: Qt may hand the program a close or a stop signal
    // before the looks queued for the window manager's last answers.
    void lookIfDue();

    // Puts the frame at `wanted`, its outer bounds on the desktop, or only at its corner when
    // `sized` is false.
    // `askedBeforeMapping`: the caller has asked for it before the window is mapped, with Qt, and
    // it is asked here only where the window manager put it otherwise; else it is asked here once
    // the window is shown in its normal state. The placement goes on as the window manager
    // answers; placing() says when it is done.
    void place(const QRect &wanted, bool sized, bool askedBeforeMapping);
    bool placing() const { return m_round.has_value(); }
    // Where the last placement left the frame.
    std::optional<QRect> placedAt() const { return m_placedAt; }
    // The window stands where the last placement left it at a size the window manager imposed (a
    // tile, the whole screen), not the one wanted, and has not been moved or resized since: in no
    // place of the user's choosing.
    bool standsWhereImposed(const WindowOnServer &now) const;
    // The window as placed but for a pixel of its size that Qt took off or added while it had the
    // window on another screen a moment: put right at the next look.
    bool resizedByQt(const WindowOnServer &now) const;
    // Asks the window manager to maximize the shown window, both ways (EWMH's _NET_WM_STATE
    // request).
    void askMaximized() const;
    // The program has asked for a state (through Qt) that the window manager has not answered
    // yet: the window is on its way to Qt's state.
    bool stateAsked() const { return m_stateAsked; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Round
    {
        QRect wanted;
        bool sized = true;
        // The frame's corner last asked for; none before the first ask.
        std::optional<QPoint> askedCorner;
        // The last request was made before mapping, by the caller through Qt.
        bool askedBeforeMapping = false;
        // Where the frame's corner was when the last request, which asked for no place, was made.
        std::optional<QPoint> cornerWhenAsked;
        int correctionsLeft = 2;
    };

    void lookSoon();
    void look();
    void step(Round &round, const WindowOnServer &now, const QMargins &frame);
    void finish(const QRect &outer, const QRect &wanted, bool movedByOthers = false);
    void keepPlaced(const WindowOnServer &now);
    void ask(std::optional<QPoint> corner, std::optional<QSize> inside);
    // Looks again only once the window manager has configured the window, or after as long as it
    // may take to answer a request.
    void awaitAnswer();
    // The window as the server shows it; `consistent` is false when its frame window does not
    // hold it.
    std::optional<WindowOnServer> read(bool &consistent) const;
    xcb_window_t frameWindowOf() const;

    QWidget &m_window;
    std::function<void()> m_changed;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_id = XCB_WINDOW_NONE;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    // The frame window whose changes are followed, once one has been seen.
    mutable xcb_window_t m_frameWindow = XCB_WINDOW_NONE;
    xcb_atom_t m_extents = XCB_ATOM_NONE;
    xcb_atom_t m_state = XCB_ATOM_NONE;
    xcb_atom_t m_wmState = XCB_ATOM_NONE;
    xcb_atom_t m_maximizedVertically = XCB_ATOM_NONE;
    xcb_atom_t m_maximizedHorizontally = XCB_ATOM_NONE;
    xcb_atom_t m_fullScreen = XCB_ATOM_NONE;
    // The window manager says its frames in _NET_FRAME_EXTENTS: then a frame window alone is not
    // yet the frame.
    bool m_frameWillBeTold = false;
    bool m_lookQueued = false;
    // The window manager has taken the window in hand (reparented it, or set its WM_STATE): a
    // write of _NET_WM_STATE after that is its own, the program's are before mapping (Qt writes
    // the property itself only then, and asks for any change later).
    bool m_managed = false;
    bool m_stateWrittenByManager = false;
    bool m_stateAsked = false;
    // Whether the window was in the normal state when it was last seen shown; none before then.
    std::optional<bool> m_normalWhenLastShown;
    std::optional<Round> m_round;
    // A request is out and the window manager has not answered it yet; a window manager that
    // refuses a request without a word is waited for no longer than the timer.
    bool m_awaitingAnswer = false;
    QTimer m_answerWait;
    std::optional<QRect> m_placedAt;
    bool m_placedSized = false;
    bool m_sizeImposed = false;
    // Qt has had the window on another screen since it was last placed: on a desktop of monitors
    // of different scales Qt takes a window being reparented for one on the primary monitor a
    // moment, and may resize it then to its size in the pixels of that monitor's scale, a pixel
    // off (keepPlaced()).
    bool m_screenChanged = false;
};
