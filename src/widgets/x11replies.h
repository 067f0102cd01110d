#pragma once

#include <cstdlib>
#include <memory>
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

} // namespace x11
