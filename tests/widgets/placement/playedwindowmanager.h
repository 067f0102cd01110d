#pragma once

#include "widgets/x11replies.h"

#include <QMargins>
#include <QRect>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

// A window manager the test plays itself on a bare X server, from a connection of its own: it
// says it supports the frame request and frame extents but never answers the request, and does
// to the program's window only what the test tells it, when the test tells it. It reparents
// nothing, so Qt learns no frame from the window tree: only what is said in _NET_FRAME_EXTENTS.
class PlayedWindowManager
{
public:
    PlayedWindowManager()
        : m_connection(xcb_connect(nullptr, nullptr))
    { }

    bool isConnected() const { return !xcb_connection_has_error(m_connection.get()); }

    void claimScreen()
    {
        xcb_connection_t *c = m_connection.get();
        const xcb_window_t check = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, check, root(), 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root(), atom("_NET_SUPPORTING_WM_CHECK"),
            XCB_ATOM_WINDOW, 32, 1, &check);
        const xcb_atom_t supported[]
            = {atom("_NET_FRAME_EXTENTS"), atom("_NET_REQUEST_FRAME_EXTENTS")};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root(), atom("_NET_SUPPORTED"), XCB_ATOM_ATOM,
            32, 2, supported);
        sync();
    }

    // Says the frame of `window`, with its inside moved to where that frame puts it when the
    // frame's corner is `frameCorner`.
    void frame(WId window, const QMargins &frame, std::optional<QPoint> frameCorner = {})
    {
        xcb_connection_t *c = m_connection.get();
        const uint32_t extents[] = {uint32_t(frame.left()), uint32_t(frame.right()),
            uint32_t(frame.top()), uint32_t(frame.bottom())};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window),
            atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32, 4, extents);
        if (frameCorner)
            moveInside(window, *frameCorner + QPoint(frame.left(), frame.top()));
        sync();
    }

    void moveInside(WId window, QPoint topLeft)
    {
        const uint32_t place[] = {uint32_t(topLeft.x()), uint32_t(topLeft.y())};
        xcb_configure_window(m_connection.get(), xcb_window_t(window),
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
        sync();
    }

    void resizeInside(WId window, QSize size)
    {
        const uint32_t extent[] = {uint32_t(size.width()), uint32_t(size.height())};
        xcb_configure_window(m_connection.get(), xcb_window_t(window),
            XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, extent);
        sync();
    }

    void unmap(WId window)
    {
        xcb_unmap_window(m_connection.get(), xcb_window_t(window));
        sync();
    }

    // Where the X window stands now, as the server has it.
    QRect geometryOf(WId window) const
    {
        xcb_connection_t *c = m_connection.get();
        const auto size = x11::owned(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_window_t(window)), nullptr));
        if (!size)
            return {};
        const auto place = x11::owned(xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, xcb_window_t(window), root(), 0, 0), nullptr));
        return place ? QRect(place->dst_x, place->dst_y, size->width, size->height) : QRect();
    }

    // The window gravity of the window's WM_NORMAL_HINTS; nothing when it names none.
    std::optional<uint32_t> gravityOf(WId window) const
    {
        xcb_connection_t *c = m_connection.get();
        const auto reply = x11::owned(xcb_get_property_reply(c,
            xcb_get_property(
                c, 0, xcb_window_t(window), XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_ANY, 0, 18),
            nullptr));
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 72)
            return std::nullopt;
        const auto *hints = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
        constexpr uint32_t namesGravity = 1U << 9;
        return hints[0] & namesGravity ? std::optional<uint32_t>(hints[17]) : std::nullopt;
    }

    xcb_atom_t atom(const char *name) const { return x11::atomNamed(m_connection.get(), name); }

private:
    struct Disconnect
    {
        void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
    };
    xcb_window_t root() const
    {
        return xcb_setup_roots_iterator(xcb_get_setup(m_connection.get())).data->root;
    }

    // Waits until the server has done every request sent so far.
    void sync() const
    {
        xcb_connection_t *c = m_connection.get();
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    std::unique_ptr<xcb_connection_t, Disconnect> m_connection;
};
