#pragma once

#include <QString>
#include <QStringList>

namespace files {

// What a replace could not give the new file of the old one's.
struct NotKept
{
    // A restriction the new file cannot take, in words for a message ("a new file could not keep
    // the group: Operation not permitted"): the old file is then written in place instead.
    QString restriction;
    // What the replace goes on without, said on standard error once it stands.
    QStringList said;
};

// Gives the new file open as `to` the extended attributes of the old file open as `from` that a
// replace would otherwise drop. Done after the owner and mode are set, as the ACL carries the
// group bits. Each kind is kept as far as it restricts who may use the file:
// - system.posix_acl_access (the POSIX ACL, whose entries may deny a user what the mode bits
//   would give) and security.* (a security module's label, which may confine the file; not the
//   integrity hashes of the old content, security.ima and security.evm) are restrictions: when
//   one cannot be copied and the new file does not already hold the same value, or when the
//   names cannot be listed at all (a mount that hides them shows none, and an ACL may still be
//   behind it), nothing is copied further and `notKept.restriction` says why.
// - user.* and trusted.* (notes of users and of the system, the latter seen by root only) grant
//   nothing: one that cannot be copied is named in `notKept.said` and the copy goes on.
// A file system that lists no attributes has none to keep.
void copyExtendedAttributes(int from, int to, const QString &path, NotKept &notKept);

} // namespace files
