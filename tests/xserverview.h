#pragma once

#include "widgets/x11replies.h"

#include <QByteArray>
#include <QMargins>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

// What the X server shows of a window and of the frame the window manager put around it: the
// client window's place, the frame the window manager announces in _NET_FRAME_EXTENTS, and its
// frame window (the client's ancestor at the root). Sizes and places in device pixels.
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

// A property as the server holds it: its type and its bytes.
struct ServerProperty
{
    xcb_atom_t type = XCB_ATOM_NONE;
    QByteArray bytes;
};

// The tests' one view of the X server, so that what Qt believes can be compared with what the
// server shows: what it shows of windows and frames, what a pager or the user's title bar asks
// of the window manager, and, on a bare server, the part of a window manager that a test plays
// itself. On a connection of its own, or on one it is lent (Qt's, where the order of Qt's
// requests and the test's reads matters).
class XServerView
{
public:
    XServerView()
        : m_owned(xcb_connect(nullptr, nullptr))
        , m_c(m_owned.get())
    { }
    explicit XServerView(xcb_connection_t *lent)
        : m_c(lent)
    { }

    bool isConnected() const { return m_c && !xcb_connection_has_error(m_c); }

    xcb_atom_t atom(const char *name) const { return x11::atomNamed(m_c, name); }

    // Reading.

    // The window's rectangle on the screen, or with `withBorder` its X border too (fluxbox draws
    // its frame's outline that way).
    QRect geometryOf(WId id, bool withBorder = false) const
    {
        const auto window = static_cast<xcb_window_t>(id);
        const auto size
            = x11::owned(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr));
        if (!size)
            return {};
        const auto place = x11::owned(xcb_translate_coordinates_reply(
            m_c, xcb_translate_coordinates(m_c, window, size->root, 0, 0), nullptr));
        if (!place)
            return {};
        const QRect inside(place->dst_x, place->dst_y, size->width, size->height);
        const int border = withBorder ? size->border_width : 0;
        return inside.marginsAdded(QMargins(border, border, border, border));
    }

    ServerProperty propertyOf(WId id, xcb_atom_t name) const
    {
        const auto reply = x11::owned(xcb_get_property_reply(m_c,
            xcb_get_property(
                m_c, 0, static_cast<xcb_window_t>(id), name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
            nullptr));
        ServerProperty found;
        if (reply) {
            found.type = reply->type;
            found.bytes = QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                xcb_get_property_value_length(reply.get()));
        }
        return found;
    }

    // The 32-bit values of a property of type `type`; none when it is not set so.
    std::vector<uint32_t> cardinals(WId id, xcb_atom_t property, xcb_atom_t type) const
    {
        const auto reply = x11::owned(xcb_get_property_reply(m_c,
            xcb_get_property(m_c, 0, static_cast<xcb_window_t>(id), property, type, 0, 1024),
            nullptr));
        if (!reply || reply->format != 32)
            return {};
        const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }

    // Whether `window` carries the property `name` (of type CARDINAL).
    bool isMarked(xcb_window_t window, const char *name) const
    {
        return !cardinals(window, atom(name), XCB_ATOM_CARDINAL).empty();
    }

    // The colour the server holds at `point` of the window (a 24-bit TrueColor visual).
    QRgb pixelOf(WId id, QPoint point) const
    {
        const auto image = x11::owned(xcb_get_image_reply(m_c,
            xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_window_t>(id),
                int16_t(point.x()), int16_t(point.y()), 1, 1, ~0U),
            nullptr));
        if (!image || xcb_get_image_data_length(image.get()) < 4)
            return 0;
        quint32 pixel = 0;
        std::memcpy(&pixel, xcb_get_image_data(image.get()), sizeof pixel);
        return qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
    }

    // The window the window manager manages for process `pid`, if it manages one yet: listed
    // as its client, or, where the list stays empty (pekwm), given WM_STATE in the window tree.
    std::optional<xcb_window_t> clientOfProcess(qint64 pid) const
    {
        const auto ofProcess = [&](xcb_window_t window) {
            return firstCardinal(window, atom("_NET_WM_PID")) == uint32_t(pid);
        };
        for (const xcb_window_t window :
            cardinals(root(), atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
            if (ofProcess(window))
                return window;
        }
        // Clients are the root's children or their children (a reparenting window manager's).
        const xcb_atom_t wmState = atom("WM_STATE");
        for (const xcb_window_t top : childrenOf(root())) {
            std::vector<xcb_window_t> candidates = childrenOf(top);
            candidates.push_back(top);
            for (const xcb_window_t window : candidates) {
                if (ofProcess(window) && firstCardinal(window, wmState, wmState))
                    return window;
            }
        }
        return std::nullopt;
    }

    // Whether the window manager has put the state `name` in `window`'s _NET_WM_STATE.
    bool hasState(xcb_window_t window, const char *name) const
    {
        const std::vector<uint32_t> states
            = cardinals(window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
        return std::find(states.begin(), states.end(), atom(name)) != states.end();
    }

    // Maximized both ways, or, below, in one direction at least.
    bool isMaximized(xcb_window_t window) const
    {
        return hasState(window, "_NET_WM_STATE_MAXIMIZED_VERT")
            && hasState(window, "_NET_WM_STATE_MAXIMIZED_HORZ");
    }

    bool isMaximizedAtAll(xcb_window_t window) const
    {
        return hasState(window, "_NET_WM_STATE_MAXIMIZED_VERT")
            || hasState(window, "_NET_WM_STATE_MAXIMIZED_HORZ");
    }

    // The part of the screen windows may use, in the server's pixels, as the window manager says
    // it (_NET_WORKAREA's first); the whole screen where it says none.
    QRect workArea() const
    {
        const std::vector<uint32_t> area
            = cardinals(root(), atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL);
        if (area.size() >= 4)
            return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
        return geometryOf(root());
    }

    // What the server holds of `window` that tells whether and how it is managed, for a test's
    // failure: its map state, its parent, its ICCCM state, its frame extents and whether the
    // window manager lists it.
    QString describeManagement(xcb_window_t window) const
    {
        const auto attributes = x11::owned(
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr));
        if (!attributes)
            return QStringLiteral("window %1: gone").arg(window);
        const auto tree
            = x11::owned(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, window), nullptr));
        const std::vector<uint32_t> wmState = cardinals(window, atom("WM_STATE"), atom("WM_STATE"));
        const std::vector<uint32_t> listed
            = cardinals(root(), atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
        return QStringLiteral("window %1: map state %2, parent %3, WM_STATE %4, extents %5, %6")
            .arg(window)
            .arg(attributes->map_state)
            .arg(!tree                           ? QStringLiteral("unknown")
                    : tree->parent == tree->root ? QStringLiteral("the root")
                                                 : QString::number(tree->parent))
            .arg(wmState.empty() ? QStringLiteral("none") : QString::number(wmState.front()))
            .arg(cardinals(window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL).size() == 4
                    ? QStringLiteral("told")
                    : QStringLiteral("none"))
            .arg(std::find(listed.begin(), listed.end(), window) != listed.end()
                    ? QStringLiteral("listed")
                    : QStringLiteral("not listed"));
    }

    // Nothing while the window is not framed: still a child of the root, or not yet announced.
    // Without _NET_FRAME_EXTENTS the frame window alone tells the frame.
    std::optional<ServerFrame> frameOf(xcb_window_t window) const
    {
        const auto attributes = x11::owned(
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr));
        if (!attributes)
            return std::nullopt;
        ServerFrame frame;
        frame.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        frame.client = geometryOf(window);
        xcb_window_t ancestor = window;
        for (;;) {
            const auto tree
                = x11::owned(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, ancestor), nullptr));
            if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
                break;
            ancestor = tree->parent;
        }
        frame.frameWindow = geometryOf(ancestor, true);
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

    // The window gravity of the window's WM_NORMAL_HINTS; nothing when it names none.
    std::optional<uint32_t> gravityOf(WId window) const
    {
        const std::vector<uint32_t> hints
            = cardinals(window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
        constexpr uint32_t namesGravity = 1U << 9;
        if (hints.size() < 18 || !(hints[0] & namesGravity))
            return std::nullopt;
        return hints[17];
    }

    // From now on, what the window manager tells `window` of its place (ICCCM's synthetic
    // ConfigureNotify) reaches this connection too: the server queues it for the window's owner
    // at the same moment.
    void watchPlaceToldTo(xcb_window_t window) const
    {
        const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, window, XCB_CW_EVENT_MASK, &structure);
        xcb_flush(m_c);
    }

    // The place the window manager last told the watched window, in root coordinates.
    std::optional<QPoint> placeTold()
    {
        while (const auto event = x11::owned(xcb_poll_for_event(m_c))) {
            if (event->response_type == (XCB_CONFIGURE_NOTIFY | 0x80)) {
                const auto *told
                    = reinterpret_cast<const xcb_configure_notify_event_t *>(event.get());
                m_placeTold = QPoint(told->x, told->y);
            }
        }
        return m_placeTold;
    }

    // Asking the window manager, as a pager, a key binding or the user's title bar does.

    // The frame's top-left corner to `corner`, the size kept.
    void moveFrame(xcb_window_t window, QPoint corner) const
    {
        constexpr uint32_t northWest = 1;
        constexpr uint32_t xAndY = (1U << 8) | (1U << 9);
        constexpr uint32_t fromPager = 2U << 12;
        sendToRoot(window, atom("_NET_MOVERESIZE_WINDOW"),
            {northWest | xAndY | fromPager, uint32_t(corner.x()), uint32_t(corner.y()), 0, 0});
    }

    // The title bar's maximize button, pressed to maximize or to restore (EWMH's
    // _NET_WM_STATE request, both directions at once).
    void askMaximized(xcb_window_t window, bool maximized) const
    {
        constexpr uint32_t remove = 0;
        constexpr uint32_t add = 1;
        constexpr uint32_t fromPager = 2;
        sendToRoot(window, atom("_NET_WM_STATE"),
            {maximized ? add : remove, atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                atom("_NET_WM_STATE_MAXIMIZED_HORZ"), fromPager});
    }

    // Whether the window manager says it supports what `name` names.
    bool supports(const char *name) const
    {
        const std::vector<uint32_t> supported
            = cardinals(root(), atom("_NET_SUPPORTED"), XCB_ATOM_ATOM);
        return std::find(supported.begin(), supported.end(), atom(name)) != supported.end();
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
        xcb_send_event(
            m_c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
        xcb_flush(m_c);
    }

    // The workspace of `index` shown.
    void showWorkspace(int index) const
    {
        sendToRoot(root(), atom("_NET_CURRENT_DESKTOP"), {uint32_t(index), XCB_CURRENT_TIME});
    }

    // A panel along the top of the first screen, as tint2 or lxpanel make one: a dock window
    // that reserves its height (a strut), which the window manager takes out of the work area.
    void showTopPanel(int height)
    {
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        const xcb_window_t panel = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, panel, screen->root, 0, 0,
            screen->width_in_pixels, uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            screen->root_visual, 0, nullptr);
        const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, panel, atom("_NET_WM_WINDOW_TYPE"),
            XCB_ATOM_ATOM, 32, 1, &dock);
        const uint32_t strut[12] = {
            0, 0, uint32_t(height), 0, 0, 0, 0, 0, 0, uint32_t(screen->width_in_pixels - 1), 0, 0};
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, panel, atom("_NET_WM_STRUT_PARTIAL"),
            XCB_ATOM_CARDINAL, 32, 12, strut);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, panel, atom("_NET_WM_STRUT"),
            XCB_ATOM_CARDINAL, 32, 4, strut);
        xcb_map_window(m_c, panel);
        xcb_flush(m_c);
    }

    // Playing a window manager on a bare server. It reparents nothing, so Qt learns no frame
    // from the window tree: only what is said in _NET_FRAME_EXTENTS.

    // Claims the screen as a window manager that supports what `supported` names; with nothing
    // named, one that never answers anything: what a start must survive.
    void claimScreen(std::initializer_list<const char *> supported = {})
    {
        const xcb_window_t check = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, check, root(), 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, root(), atom("_NET_SUPPORTING_WM_CHECK"),
            XCB_ATOM_WINDOW, 32, 1, &check);
        if (supported.size() > 0) {
            std::vector<xcb_atom_t> atoms;
            for (const char *name : supported)
                atoms.push_back(atom(name));
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, root(), atom("_NET_SUPPORTED"),
                XCB_ATOM_ATOM, 32, uint32_t(atoms.size()), atoms.data());
        }
        sync();
    }

    // Says the frame of `window`, with its inside moved to where that frame puts it when the
    // frame's corner is `frameCorner`.
    void frame(WId window, const QMargins &frame, std::optional<QPoint> frameCorner = {})
    {
        const uint32_t extents[] = {uint32_t(frame.left()), uint32_t(frame.right()),
            uint32_t(frame.top()), uint32_t(frame.bottom())};
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, xcb_window_t(window),
            atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32, 4, extents);
        if (frameCorner)
            moveInside(window, *frameCorner + QPoint(frame.left(), frame.top()));
        sync();
    }

    void moveInside(WId window, QPoint topLeft)
    {
        const uint32_t place[] = {uint32_t(topLeft.x()), uint32_t(topLeft.y())};
        xcb_configure_window(
            m_c, xcb_window_t(window), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
        sync();
    }

    void resizeInside(WId window, QSize size)
    {
        const uint32_t extent[] = {uint32_t(size.width()), uint32_t(size.height())};
        xcb_configure_window(
            m_c, xcb_window_t(window), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, extent);
        sync();
    }

    void unmap(WId window)
    {
        xcb_unmap_window(m_c, xcb_window_t(window));
        sync();
    }

    // Takes `window` in hand as ICCCM has a window manager say it: WM_STATE normal.
    void takeInHand(WId window)
    {
        const uint32_t normalState[] = {1, XCB_WINDOW_NONE};
        const xcb_atom_t wmState = atom("WM_STATE");
        xcb_change_property(
            m_c, XCB_PROP_MODE_REPLACE, xcb_window_t(window), wmState, wmState, 32, 2, normalState);
        sync();
    }

    // Writes the state of `window` (_NET_WM_STATE) as the window manager, the atoms `names`; or,
    // with `deleted`, deletes it, as blackbox ends a state.
    void writeState(WId window, std::initializer_list<const char *> names, bool deleted = false)
    {
        const xcb_atom_t state = atom("_NET_WM_STATE");
        if (deleted) {
            xcb_delete_property(m_c, xcb_window_t(window), state);
        } else {
            std::vector<xcb_atom_t> atoms;
            for (const char *name : names)
                atoms.push_back(atom(name));
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, xcb_window_t(window), state,
                XCB_ATOM_ATOM, 32, uint32_t(atoms.size()), atoms.data());
        }
        sync();
    }

private:
    struct Disconnect
    {
        void operator()(xcb_connection_t *c) const { xcb_disconnect(c); }
    };

    std::optional<uint32_t> firstCardinal(
        xcb_window_t window, xcb_atom_t property, xcb_atom_t type = XCB_ATOM_CARDINAL) const
    {
        const auto reply = x11::owned(xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, window, property, type, 0, 1), nullptr));
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
            return std::nullopt;
        return *static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    }

    std::vector<xcb_window_t> childrenOf(xcb_window_t window) const
    {
        const auto tree
            = x11::owned(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, window), nullptr));
        if (!tree)
            return {};
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        return {children, children + xcb_query_tree_children_length(tree.get())};
    }

    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root; }

    void sendToRoot(xcb_window_t window, xcb_atom_t type, const std::vector<uint32_t> &data) const
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = type;
        std::copy(data.begin(), data.end(), message.data.data32);
        xcb_send_event(m_c, 0, root(),
            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
            reinterpret_cast<const char *>(&message));
        xcb_flush(m_c);
    }

    // Waits until the server has done every request sent so far.
    void sync() const
    {
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

    std::unique_ptr<xcb_connection_t, Disconnect> m_owned;
    xcb_connection_t *m_c;
    std::optional<QPoint> m_placeTold;
};
