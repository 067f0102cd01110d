/*
 * Asks the X server, over a short-lived second connection, how wide a frame the window manager
 * will draw around a window that is not yet shown. A value already set on the window is returned
 * at once; otherwise a request goes to the root window and the property's change is awaited until
 * the deadline. Each failure on the way gives an empty result, and sizes are converted from device
 * to widget pixels last.
 */
#include "widgets/frameextents.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <xcb/xcb.h>

namespace {
struct ConnectionCloser
{
    void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

// xcb hands out replies and events allocated with malloc, so they are released with free, not
// delete.
template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> ReplyPointer<Reply> owned(Reply *reply)
{
    return ReplyPointer<Reply>(reply, &std::free);
}

xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name)
{
    // The 0 lets the server create a name it does not know yet, so NONE comes back only when the
    // request itself fails.
    const auto reply = owned(xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// _NET_FRAME_EXTENTS as left, right, top, bottom, when the window manager has set it.
std::optional<QMargins> extentsOf(
    xcb_connection_t *connection, xcb_window_t window, xcb_atom_t extents)
{
    const auto reply = owned(xcb_get_property_reply(connection,
        xcb_get_property(connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    // Four 32-bit numbers make 16 bytes; a missing property has format 0 and ends here too.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    const auto *value = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    // QMargins takes left, top, right, bottom, so the middle two change places: 1, 2, 24, 3
    // becomes left 1, top 24, right 2, bottom 3.
    return QMargins(int(value[0]), int(value[2]), int(value[1]), int(value[3]));
}

bool windowManagerRuns(xcb_connection_t *connection, xcb_window_t root)
{
    const xcb_atom_t check = atomNamed(connection, "_NET_SUPPORTING_WM_CHECK");
    const auto reply = owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr));
    return reply && xcb_get_property_value_length(reply.get()) == 4;
}

// X counts device pixels; Qt's widgets count device-independent ones.
std::optional<QMargins> inWindowPixels(const std::optional<QMargins> &device, const QWidget &window)
{
    if (!device)
        return std::nullopt;
    const qreal ratio = window.devicePixelRatioF();
    // Each side is rounded by itself: at a ratio of 1.25, 30 device pixels become 24.
    const auto scaled = [ratio](int pixels) { return qRound(pixels / ratio); };
    return QMargins(scaled(device->left()), scaled(device->top()), scaled(device->right()),
        scaled(device->bottom()));
}

// Waits for the next event of `connection`, at most until `deadline`; false when none came.
bool awaitEvent(xcb_connection_t *connection, std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The cast drops fractions, so less than a whole millisecond left counts as none.
    if (left.count() <= 0)
        return false;
    pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
    return ::poll(&descriptor, 1, int(left.count())) > 0;
}
} // namespace

std::optional<QMargins> frameExtentsBeforeMapping(
    QWidget &window, std::chrono::milliseconds patience)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || window.isVisible())
        return std::nullopt;
    // A connection of our own: on Qt's, its event reader would take the answer.
    int screenNumber = 0;
    const Connection connection(xcb_connect(nullptr, &screenNumber));
    // xcb_connect returns an object even when it fails, so the error is asked for; the closer
    // releases it either way.
    if (xcb_connection_has_error(connection.get()))
        return std::nullopt;
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int skipped = 0; skipped < screenNumber && screen.rem > 0; ++skipped)
        xcb_screen_next(&screen);
    if (screen.rem == 0 || !windowManagerRuns(connection.get(), screen.data->root))
        return std::nullopt;

    // winId() creates the native window if there is none yet; its id means the same on every
    // connection to the server.
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t extents = atomNamed(connection.get(), "_NET_FRAME_EXTENTS");
    const uint32_t propertyChanges = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Selected before the property is read, so that a value set between the reading and the
    // waiting still brings an event. Event masks are kept per client, so Qt's own selection on the
    // window is untouched.
    xcb_change_window_attributes(connection.get(), id, XCB_CW_EVENT_MASK, &propertyChanges);
    if (auto known = extentsOf(connection.get(), id, extents))
        return inWindowPixels(known, window);

    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = id;
    request.type = atomNamed(connection.get(), "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(connection.get(), 0, screen.data->root,
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char *>(&request));
    // Without this the request could stay in xcb's buffer while poll waits for its answer.
    xcb_flush(connection.get());

    // Window managers that do not list the request among what they support answer it too, so
    // the answer is awaited either way, as long as patience allows.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // The queue is emptied before poll: xcb may have read events in along with earlier
        // replies, and the socket would not report those again.
        while (auto event = owned(xcb_poll_for_event(connection.get()))) {
            const auto *changed
                = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
            // The mask removes the bit that marks events sent by another client. Changes of other
            // properties are passed over.
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && changed->atom == extents)
                return inWindowPixels(extentsOf(connection.get(), id, extents), window);
        }
        if (xcb_connection_has_error(connection.get()) || !awaitEvent(connection.get(), deadline))
            return std::nullopt;
    }
}
