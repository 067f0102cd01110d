#include "core/files/fileattributes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/xattr.h>

namespace files {

namespace {
enum class Kind : std::uint8_t {
    NotCopied, // the file system's own (system.*), a folder's (the default ACL), or the kernel's
    Restriction,
    Note,
};

Kind kindOf(const QByteArray &name)
{
    // The integrity subsystem's hash and signature of the old content: the kernel gives the new
    // content its own, and the old ones would mark it as tampered with.
    if (name == "security.ima" || name == "security.evm")
        return Kind::NotCopied;
    if (name == "system.posix_acl_access" || name.startsWith("security."))
        return Kind::Restriction;
    if (name.startsWith("user.") || name.startsWith("trusted."))
        return Kind::Note;
    return Kind::NotCopied;
}

// One call for the size, one for the bytes; retried when the value grew in between.
template <typename Read> bool readSized(QByteArray &bytes, Read read)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0)
            return false;
        bytes.resize(size);
        const ssize_t got = read(bytes.data(), size_t(size));
        if (got >= 0) {
            bytes.resize(got);
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    return false;
}

// A restriction the new file holds already (a label or ACL it was given by its folder) is kept
// even where it cannot be set again.
bool holds(int fd, const QByteArray &name, const QByteArray &value)
{
    QByteArray held;
    return readSized(held, [&](char *buffer, size_t size) {
        return ::fgetxattr(fd, name.constData(), buffer, size);
    }) && held == value;
}

QString withReason(const QString &what, int error)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

void copyExtendedAttributes(int from, int to, const QString &path, NotKept &notKept)
{
    QByteArray names;
    if (!readSized(
            names, [&](char *buffer, size_t size) { return ::flistxattr(from, buffer, size); })) {
        // Unlisted, an ACL entry that denies a user access would be dropped unseen: a mount that
        // hides attributes (bindfs --xattr-none) says ENOTSUP, as one without any does.
        notKept.restriction = withReason(
            QStringLiteral(
                "a new file could not keep the extended attributes, which cannot be listed"),
            errno);
        return;
    }
    for (const QByteArray &name : names.split('\0')) {
        const Kind kind = name.isEmpty() ? Kind::NotCopied : kindOf(name);
        if (kind == Kind::NotCopied)
            continue;
        QByteArray value;
        int error = 0;
        if (!readSized(value, [&](char *buffer, size_t size) {
                return ::fgetxattr(from, name.constData(), buffer, size);
            })) {
            // Removed since it was listed: there is nothing of it to keep.
            if (errno == ENODATA)
                continue;
            error = errno;
        } else if (::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0)
            == 0) {
            continue;
        } else {
            error = errno;
            if (kind == Kind::Restriction && holds(to, name, value))
                continue;
        }
        if (kind == Kind::Note) {
            const QString why = QString::fromLocal8Bit(std::strerror(error));
            const QString line = QStringLiteral("dayglass: %1 of %2 was not kept by the save: %3")
                                     .arg(QString::fromLatin1(name), path, why);
            notKept.said.append(line);
            continue;
        }
        notKept.restriction = withReason(
            QStringLiteral("a new file could not keep ") + QString::fromLatin1(name), error);
        return;
    }
}

} // namespace files
