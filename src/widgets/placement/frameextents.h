#pragma once

#include <QMargins>
#include <chrono>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

class QWidget;

// The frame the window manager will put around a window once it is mapped, asked for before
// mapping (_NET_REQUEST_FRAME_EXTENTS), so that a window can be given the inner size that makes
// its outer size the stored one in one request, before the window manager chooses. Known only on
// X11, under a window manager that answers in time; nothing otherwise.
//
// Asked when made and awaited in answer(), so that the window manager's reply comes while the
// window builds its controls instead of holding up the start.
class FrameExtentsRequest
{
public:
    // `window` is a top-level widget not yet shown; on X11 its native window is created.
    explicit FrameExtentsRequest(QWidget &window);
    ~FrameExtentsRequest();
    FrameExtentsRequest(const FrameExtentsRequest &) = delete;
    FrameExtentsRequest &operator=(const FrameExtentsRequest &) = delete;

    // The frame in the desktop's pixels, waiting for the window manager at most until `patience`
    // after the request was sent.
    std::optional<QMargins> answer(std::chrono::milliseconds patience);

private:
    // Sends the request; false when there is nothing to wait for (no X, no window manager, or
    // the frame already known).
    bool ask();
    // The answer to `asked`, in the desktop's pixels.
    std::optional<QMargins> read(xcb_get_property_cookie_t asked) const;

    struct ConnectionCloser
    {
        void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
    };

    QWidget &m_window;
    // A connection of our own: on Qt's, its event reader would take the answer.
    std::unique_ptr<xcb_connection_t, ConnectionCloser> m_connection;
    xcb_window_t m_id = XCB_WINDOW_NONE;
    xcb_atom_t m_extents = XCB_ATOM_NONE;
    std::chrono::steady_clock::time_point m_sent;
    // The frame as last read, in the desktop's pixels.
    std::optional<QMargins> m_known;
};
