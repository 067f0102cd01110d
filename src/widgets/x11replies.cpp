/*
 * Interns atoms by name, and splits the frame query into sending and reading, so a caller can do
 * other work before the read waits for the server.
 */
#include "widgets/x11replies.h"

#include <cstring>

namespace x11 {

xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name)
{
    // The 0 lets the server create a name it lacks, so only a failed request gives XCB_ATOM_NONE.
    const auto reply = owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_get_property_cookie_t askFrameExtents(
    xcb_connection_t *connection, xcb_window_t window, xcb_atom_t extents)
{
    return xcb_get_property(connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4);
}

std::optional<FrameSides> frameExtentsAnswered(
    xcb_connection_t *connection, xcb_get_property_cookie_t asked)
{
    const auto reply = owned(xcb_get_property_reply(connection, asked, nullptr));
    // An unset property answers with format 0; four 32-bit sides make 4 * 4 = 16 bytes, so a
    // shorter value is refused before value[3] is read.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    // Left, right, top, bottom.
    const auto *value = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    return FrameSides{int(value[0]), int(value[1]), int(value[2]), int(value[3])};
}

} // namespace x11
