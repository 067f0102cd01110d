#pragma once

#include <cstdlib>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

// What every X request of ours is read with: xcb hands out each reply in memory of its own, to
// be freed with free().
namespace x11 {

template <typename Reply> using OwnedReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> OwnedReply<Reply> owned(Reply *reply)
{
    return {reply, &std::free};
}

// The atom of `name` on the server, or XCB_ATOM_NONE when it cannot be had.
xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name);

// A frame's four sides as _NET_FRAME_EXTENTS gives them, in the server's pixels.
struct FrameSides
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// Asks for `window`'s _NET_FRAME_EXTENTS (the atom `extents`), and reads the answer: nothing
// before the window manager set it.
xcb_get_property_cookie_t askFrameExtents(
    xcb_connection_t *connection, xcb_window_t window, xcb_atom_t extents);
std::optional<FrameSides> frameExtentsAnswered(
    xcb_connection_t *connection, xcb_get_property_cookie_t asked);

} // namespace x11
