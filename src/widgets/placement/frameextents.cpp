/*
 * Learns, over an X connection separate from Qt's, what frame a window manager would give a window
 * that is not mapped yet. Construction runs ask(), which either settles the matter at once or
 * sends a request and leaves the connection open. answer() tells the two cases apart by that
 * connection: without one it returns m_known as ask() left it, otherwise it waits for the frame
 * property to change and reads it again. The time of sending is kept in m_sent, so work done
 * between construction and answer() uses up part of the patience.
 */
#include "widgets/placement/frameextents.h"

#include "widgets/x11replies.h"

#include <QGuiApplication>
#include <QWidget>
#include <array>
#include <cstring>
#include <poll.h>

namespace {
using x11::owned;

enum Atom : std::uint8_t { SupportingWmCheck, FrameExtents, RequestFrameExtents, AtomCount };

// The atoms asked for together, in one round trip to the X server.
std::array<xcb_atom_t, AtomCount> atomsNeeded(xcb_connection_t *connection)
{
    static constexpr std::array<const char *, AtomCount> names
        = {"_NET_SUPPORTING_WM_CHECK", "_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS"};
    std::array<xcb_intern_atom_cookie_t, AtomCount> cookies{};
    for (std::size_t atom = 0; atom < AtomCount; ++atom)
        cookies[atom] = xcb_intern_atom(
            connection, 0, static_cast<uint16_t>(std::strlen(names[atom])), names[atom]);
    std::array<xcb_atom_t, AtomCount> atoms{};
    for (std::size_t atom = 0; atom < AtomCount; ++atom) {
        const auto reply = owned(xcb_intern_atom_reply(connection, cookies[atom], nullptr));
        // The atom is created if the server lacks it, so XCB_ATOM_NONE stands only for a failed
        // reply.
        atoms[atom] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    return atoms;
}

bool windowManagerRuns(xcb_connection_t *connection, xcb_get_property_cookie_t asked)
{
    const auto reply = owned(xcb_get_property_reply(connection, asked, nullptr));
    // One window id is 4 bytes; a property that is absent or of another type yields length 0.
    return reply && xcb_get_property_value_length(reply.get()) == 4;
}

// Waits for the next event of `connection`, at most until `deadline`; false when none came.
bool awaitEvent(xcb_connection_t *connection, std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The cast drops fractions, so 0.7 ms left counts as 0 and ends the wait.
    if (left.count() <= 0)
        return false;
    // A timeout (0) and a failed poll (-1) both count as no event.
    pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
    return ::poll(&descriptor, 1, int(left.count())) > 0;
}
} // namespace

FrameExtentsRequest::FrameExtentsRequest(QWidget &window)
    : m_window(window)
{
    // The connection stays open only while an answer is awaited.
    if (!ask())
        m_connection.reset();
}

bool FrameExtentsRequest::ask()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || m_window.isVisible())
        return false;
    int screenNumber = 0;
    m_connection.reset(xcb_connect(nullptr, &screenNumber));
    xcb_connection_t *connection = m_connection.get();
    // xcb_connect returns an object even on failure, never null, so the error has to be asked for.
    if (xcb_connection_has_error(connection))
        return false;
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int skipped = 0; skipped < screenNumber && screen.rem > 0; ++skipped)
        xcb_screen_next(&screen);
    if (screen.rem == 0)
        return false;

    const std::array<xcb_atom_t, AtomCount> atoms = atomsNeeded(connection);
    m_extents = atoms[FrameExtents];
    m_id = static_cast<xcb_window_t>(m_window.winId());
    // Property changes are selected before anything is asked, so no answer can slip past.
    const uint32_t propertyChanges = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Event masks are kept per client, so this leaves what Qt selected on the same window
    // untouched.
    xcb_change_window_attributes(connection, m_id, XCB_CW_EVENT_MASK, &propertyChanges);
    const xcb_get_property_cookie_t checkAsked = xcb_get_property(
        connection, 0, screen.data->root, atoms[SupportingWmCheck], XCB_ATOM_WINDOW, 0, 1);
    const xcb_get_property_cookie_t extentsAsked
        = x11::askFrameExtents(connection, m_id, m_extents);
    const bool managed = windowManagerRuns(connection, checkAsked);
    m_known = read(extentsAsked);
    // Without a window manager nobody would answer, and a frame already read needs no request;
    // m_known keeps whichever result for answer().
    if (!managed || m_known)
        return false;

    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = m_id;
    request.type = atoms[RequestFrameExtents];
    // Sent to the root with the substructure masks, the message reaches the client that redirects
    // the root's children, which is the window manager.
    xcb_send_event(connection, 0, screen.data->root,
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char *>(&request));
    // xcb buffers requests; unflushed, this one could stay here while answer() sleeps in poll.
    xcb_flush(connection);
    m_sent = std::chrono::steady_clock::now();
    return true;
}

FrameExtentsRequest::~FrameExtentsRequest() = default;

std::optional<QMargins> FrameExtentsRequest::answer(std::chrono::milliseconds patience)
{
    xcb_connection_t *connection = m_connection.get();
    if (!connection)
        return m_known;
    // Window managers that do not list the request among what they support answer it too, so
    // the answer is awaited either way, as long as patience allows.
    const auto deadline = m_sent + patience;
    for (;;) {
        // The queue is emptied before poll, since xcb may already have taken events off the socket
        // while reading replies, and poll would not see those. It also finds an answer that came
        // in before a deadline now past.
        while (auto event = owned(xcb_poll_for_event(connection))) {
            const auto *changed
                = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
            // The mask strips the bit that marks events sent by another client.
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
                && changed->atom == m_extents) {
                m_known = read(x11::askFrameExtents(connection, m_id, m_extents));
                return m_known;
            }
        }
        if (xcb_connection_has_error(connection) || !awaitEvent(connection, deadline))
            return std::nullopt;
    }
}

std::optional<QMargins> FrameExtentsRequest::read(xcb_get_property_cookie_t asked) const
{
    const std::optional<x11::FrameSides> sides
        = x11::frameExtentsAnswered(m_connection.get(), asked);
    if (!sides)
        return std::nullopt;
    return QMargins(sides->left, sides->top, sides->right, sides->bottom);
}
