#pragma once

#include <QString>

namespace settings {

// Gives the new file open as `to` the extended attributes of the file at `from` that a replace
// would otherwise drop. Done after the owner and mode are set, as the ACL carries the group bits.
// Each kind is kept as far as it restricts who may use the file:
// - system.posix_acl_access (the POSIX ACL, whose entries may deny a user what the mode bits
//   would give) and security.* (a security module's label, which may confine the file; not the
//   integrity hashes of the old content, security.ima and security.evm) are restrictions: when
//   one cannot be copied and the new file does not already hold the same value, or when the
//   names cannot be listed at all, nothing is copied further and false is returned, for the
//   caller to refuse the save.
// - user.* and trusted.* (notes of users and of the system, the latter seen by root only) grant
//   nothing: one that cannot be copied is named on standard error and the save goes on.
// A file system without extended attributes has none to keep. Each refusal is said on standard
// error as well.
bool copyExtendedAttributes(const QString &from, int to);

} // namespace settings
