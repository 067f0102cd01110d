#pragma once

#include <QString>

namespace settings {

// Gives the new file open as `to` the extended attributes of the file at `from` that a replace
// would otherwise drop: its POSIX access ACL (system.posix_acl_access, so a user granted access
// by an ACL entry keeps it) and its user. and security. attributes. Done after the owner and
// mode are set, as the ACL carries the group bits. An attribute that cannot be copied does not
// stop the save: a line on standard error names it.
void copyExtendedAttributes(const QString &from, int to);

} // namespace settings
