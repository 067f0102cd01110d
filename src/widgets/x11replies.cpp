/*
 * Asks the server for an atom and waits for the reply; a name not yet known is created.
 */
#include "widgets/x11replies.h"

#include <cstring>

namespace x11 {

xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name)
{
    const auto reply = owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace x11
