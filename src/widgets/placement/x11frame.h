#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <functional>
#include <optional>
#include <xcb/xcb.h>

class QRect;
class QSize;
class QWidget;

// What the X window manager says of the frame it draws around one top-level window
// (_NET_FRAME_EXTENTS), followed on Qt's own connection for as long as the window lives: some
// window managers set it only after mapping, or answer the frame request late. Off X11 it
// watches nothing and knows nothing.
class X11Frame final : public QAbstractNativeEventFilter
{
public:
    // What the window manager has said of `window`'s frame so far, without watching it.
    static std::optional<QMargins> toldFrameOf(const QWidget &window);
    // Where the inside of `window` is now, read from the server: Qt learns where the window
    // manager put a window only some events later. Nothing off X11, nor while the window is not
    // viewable: once unmapped, a window manager may put it anywhere (KWin puts it back at 0,0).
    static std::optional<QRect> insideOnServer(const QWidget &window);
    // Where the inside of `window` is while it is shown: on X11 as the server has it (above),
    // elsewhere as Qt knows it.
    static std::optional<QRect> shownInside(const QWidget &window);
    // The frame of `window` on the server, as the window manager said it, else as Qt sees it.
    static QRect outerBoundsOf(const QWidget &window);
    // Asks for _NET_FRAME_EXTENTS of `window`, and reads the answer in the pixels of a window
    // with `ratio` device pixels to each of its own: nothing before the window manager set it.
    static xcb_get_property_cookie_t askExtents(
        xcb_connection_t *connection, xcb_window_t window, xcb_atom_t extents);
    static std::optional<QMargins> extentsAnswered(
        xcb_connection_t *connection, xcb_get_property_cookie_t asked, qreal ratio);

    // `told` runs with the frame, in the window's pixels, each time the window manager sets it.
    X11Frame(QWidget &window, std::function<void(const QMargins &)> told);
    ~X11Frame() override;
    X11Frame(const X11Frame &) = delete;
    X11Frame &operator=(const X11Frame &) = delete;

    bool isActive() const { return m_connection != nullptr; }
    // What the window manager has said so far; nothing before it said anything.
    std::optional<QMargins> current() const;
    // Whether a window manager runs that says its frames so: then the frame is not known until
    // it has said it. A window manager that says nothing leaves Qt's own view of the frame.
    bool frameWillBeTold() const { return m_frameWillBeTold; }
    // Asks for a new size of the inside alone. The request names no position, so the window
    // manager keeps the frame's corner where it is, mapped or not.
    void resizeInside(const QSize &inside) const;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QWidget &m_window;
    std::function<void(const QMargins &)> m_told;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_id = XCB_WINDOW_NONE;
    xcb_atom_t m_extents = XCB_ATOM_NONE;
    bool m_frameWillBeTold = false;
};
