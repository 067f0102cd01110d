#pragma once

#include "widgets/x11replies.h"

#include <QMargins>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

// What the X server shows of a window and of the frame the window manager put around it, read
// on a connection of the test's own: the client window's place, the frame the window manager
// announces in _NET_FRAME_EXTENTS, and its frame window (the client's ancestor at the root).
// Sizes and places in device pixels.
struct ServerFrame
{
    QRect client;
    QMargins extents;
    QRect frameWindow;
    bool viewable = false;

    // The outer bounds, frame included, as the window manager announces them.
    QRect outer() const { return client.marginsAdded(extents); }

    QString describe() const
    {
        const QRect o = outer();
        const QRect f = frameWindow;
        return QStringLiteral(
            "frame %1,%2 %3x%4 (extents %5,%6,%7,%8; frame window %9,%10 %11x%12)")
            .arg(o.left())
            .arg(o.top())
            .arg(o.width())
            .arg(o.height())
            .arg(extents.left())
            .arg(extents.right())
            .arg(extents.top())
            .arg(extents.bottom())
            .arg(f.left())
            .arg(f.top())
            .arg(f.width())
            .arg(f.height());
    }
};

class FrameReader
{
public:
    FrameReader()
        : m_c(xcb_connect(nullptr, nullptr))
    { }

    bool isConnected() const { return !xcb_connection_has_error(m_c.get()); }

    // The window the window manager lists as a client of process `pid`, if it lists one yet.
    std::optional<xcb_window_t> clientOfProcess(qint64 pid) const
    {
        for (const xcb_window_t window :
            cardinals(root(), atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
            const std::vector<uint32_t> owner
                = cardinals(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
            if (!owner.empty() && owner.front() == uint32_t(pid))
                return window;
        }
        return std::nullopt;
    }

    // From now on, what the window manager tells `window` of its place (ICCCM's synthetic
    // ConfigureNotify) reaches this connection too: the server queues it for the window's owner
    // at the same moment.
    void watchPlaceToldTo(xcb_window_t window) const
    {
        const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c.get(), window, XCB_CW_EVENT_MASK, &structure);
        xcb_flush(m_c.get());
    }

    // The place the window manager last told the watched window, in root coordinates.
    std::optional<QPoint> placeTold()
    {
        while (const auto event = x11::owned(xcb_poll_for_event(m_c.get()))) {
            if (event->response_type == (XCB_CONFIGURE_NOTIFY | 0x80)) {
                const auto *told
                    = reinterpret_cast<const xcb_configure_notify_event_t *>(event.get());
                m_placeTold = QPoint(told->x, told->y);
            }
        }
        return m_placeTold;
    }

    // Whether `window` carries the property `name` (of type CARDINAL).
    bool isMarked(xcb_window_t window, const char *name) const
    {
        return !cardinals(window, atom(name), XCB_ATOM_CARDINAL).empty();
    }

    // Nothing while the window is not framed: still a child of the root, or not yet announced.
    // Without _NET_FRAME_EXTENTS the frame window alone tells the frame.
    std::optional<ServerFrame> frameOf(xcb_window_t window) const
    {
        xcb_connection_t *c = m_c.get();
        const auto attributes = x11::owned(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        if (!attributes)
            return std::nullopt;
        ServerFrame frame;
        frame.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        frame.client = rectOf(window);
        xcb_window_t ancestor = window;
        for (;;) {
            const auto tree
                = x11::owned(xcb_query_tree_reply(c, xcb_query_tree(c, ancestor), nullptr));
            if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
                break;
            ancestor = tree->parent;
        }
        frame.frameWindow = rectOf(ancestor, true);
        const std::vector<uint32_t> announced
            = cardinals(window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
        if (announced.size() == 4) {
            frame.extents = QMargins(
                int(announced[0]), int(announced[2]), int(announced[1]), int(announced[3]));
        } else if (ancestor != window) {
            const QRect outer = frame.frameWindow;
            frame.extents
                = QMargins(frame.client.left() - outer.left(), frame.client.top() - outer.top(),
                    outer.right() - frame.client.right(), outer.bottom() - frame.client.bottom());
        } else {
            return std::nullopt;
        }
        if (frame.client.isEmpty())
            return std::nullopt;
        return frame;
    }

    // The smallest outer size the window allows: its minimum size (WM_NORMAL_HINTS) with the
    // frame around it.
    QSize minimumOuterSize(xcb_window_t window, const QMargins &frame) const
    {
        const std::vector<uint32_t> hints
            = cardinals(window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
        // Flags first; the minimum width and height fifth and sixth, given with flag 1 << 4.
        if (hints.size() < 7 || !(hints[0] & (1U << 4)))
            return QSize(1, 1).grownBy(frame);
        return QSize(int(hints[5]), int(hints[6])).grownBy(frame);
    }

    // As a pager or the user's drag asks the window manager: the frame's top-left corner to
    // `corner`, the size kept.
    void moveFrame(xcb_window_t window, QPoint corner) const
    {
        constexpr uint32_t northWest = 1;
        constexpr uint32_t xAndY = (1U << 8) | (1U << 9);
        constexpr uint32_t fromPager = 2U << 12;
        sendToRoot(window, atom("_NET_MOVERESIZE_WINDOW"),
            {northWest | xAndY | fromPager, uint32_t(corner.x()), uint32_t(corner.y()), 0, 0});
    }

    // The title bar's close button: WM_DELETE_WINDOW, as every window manager sends it.
    void askToClose(xcb_window_t window) const
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_c.get(), 0, window, XCB_EVENT_MASK_NO_EVENT,
            reinterpret_cast<const char *>(&message));
        xcb_flush(m_c.get());
    }

private:
    struct Disconnect
    {
        void operator()(xcb_connection_t *c) const { xcb_disconnect(c); }
    };
    xcb_window_t root() const
    {
        return xcb_setup_roots_iterator(xcb_get_setup(m_c.get())).data->root;
    }

    xcb_atom_t atom(const char *name) const { return x11::atomNamed(m_c.get(), name); }

    std::vector<uint32_t> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const
    {
        const auto reply = x11::owned(xcb_get_property_reply(
            m_c.get(), xcb_get_property(m_c.get(), 0, window, property, type, 0, 1024), nullptr));
        if (!reply || reply->format != 32)
            return {};
        const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }

    // The window's inside on the screen, or with `withBorder` its X border too (fluxbox draws
    // its frame's outline that way).
    QRect rectOf(xcb_window_t window, bool withBorder = false) const
    {
        xcb_connection_t *c = m_c.get();
        const auto size
            = x11::owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
        if (!size)
            return {};
        const auto place = x11::owned(xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, window, size->root, 0, 0), nullptr));
        if (!place)
            return {};
        const QRect inside(place->dst_x, place->dst_y, size->width, size->height);
        const int border = withBorder ? size->border_width : 0;
        return inside.marginsAdded(QMargins(border, border, border, border));
    }

    void sendToRoot(xcb_window_t window, xcb_atom_t type, const std::vector<uint32_t> &data) const
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = type;
        std::copy(data.begin(), data.end(), message.data.data32);
        xcb_send_event(m_c.get(), 0, root(),
            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
            reinterpret_cast<const char *>(&message));
        xcb_flush(m_c.get());
    }

    std::unique_ptr<xcb_connection_t, Disconnect> m_c;
    std::optional<QPoint> m_placeTold;
};
