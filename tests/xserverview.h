#pragma once

#include "widgets/x11replies.h"

#include <QRect>
#include <QRgb>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

// The X server's own view of a window, on a connection of the test's own, so that what Qt
// believes can be compared with what the server shows.
class XServerView
{
public:
    XServerView()
        : m_connection(xcb_connect(nullptr, nullptr))
    { }

    bool isConnected() const { return !xcb_connection_has_error(m_connection.get()); }

    // The window's rectangle on the screen, in device pixels.
    QRect geometryOf(WId id) const
    {
        const auto window = static_cast<xcb_window_t>(id);
        const auto size = x11::owned(xcb_get_geometry_reply(
            m_connection.get(), xcb_get_geometry(m_connection.get(), window), nullptr));
        if (!size)
            return {};
        const auto place = x11::owned(xcb_translate_coordinates_reply(m_connection.get(),
            xcb_translate_coordinates(m_connection.get(), window, size->root, 0, 0), nullptr));
        if (!place)
            return {};
        return QRect(place->dst_x, place->dst_y, size->width, size->height);
    }

    // The colour the server holds at `point` of the window (a 24-bit TrueColor visual).
    QRgb pixelOf(WId id, QPoint point) const
    {
        const auto image = x11::owned(xcb_get_image_reply(m_connection.get(),
            xcb_get_image(m_connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP,
                static_cast<xcb_window_t>(id), int16_t(point.x()), int16_t(point.y()), 1, 1, ~0U),
            nullptr));
        if (!image || xcb_get_image_data_length(image.get()) < 4)
            return 0;
        quint32 pixel = 0;
        std::memcpy(&pixel, xcb_get_image_data(image.get()), sizeof pixel);
        return qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
    }

    // A panel along the top of the first screen, as tint2 or lxpanel make one: a dock window
    // that reserves its height (a strut), which the window manager takes out of the work area.
    void showTopPanel(int height)
    {
        xcb_connection_t *c = m_connection.get();
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t panel = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, panel, screen->root, 0, 0,
            screen->width_in_pixels, uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            screen->root_visual, 0, nullptr);
        const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel, atom("_NET_WM_WINDOW_TYPE"),
            XCB_ATOM_ATOM, 32, 1, &dock);
        const uint32_t strut[12] = {
            0, 0, uint32_t(height), 0, 0, 0, 0, 0, 0, uint32_t(screen->width_in_pixels - 1), 0, 0};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel, atom("_NET_WM_STRUT_PARTIAL"),
            XCB_ATOM_CARDINAL, 32, 12, strut);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel, atom("_NET_WM_STRUT"),
            XCB_ATOM_CARDINAL, 32, 4, strut);
        xcb_map_window(c, panel);
        xcb_flush(c);
    }

    // Claims the screen for a window manager that never answers: what a start must survive.
    void claimSilentWindowManager()
    {
        xcb_connection_t *c = m_connection.get();
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t check = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, check, screen->root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root,
            atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 32, 1, &check);
        syncWithServer(c);
    }

private:
    // Waits until the server has done every request sent so far.
    static void syncWithServer(xcb_connection_t *c)
    {
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    struct Disconnect
    {
        void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
    };
    xcb_atom_t atom(const char *name) const { return x11::atomNamed(m_connection.get(), name); }

    std::unique_ptr<xcb_connection_t, Disconnect> m_connection;
};
