#include "core/files/fileattributes.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QtGlobal>
#include <cerrno>
#include <cstring>
#include <sys/xattr.h>

namespace settings {

namespace {
bool isKept(const QByteArray &name)
{
    return name.startsWith("user.") || name.startsWith("security.")
        || name == "system.posix_acl_access";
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

void warn(const QString &from, const QByteArray &name, int error)
{
    qWarning("dayglass: %s of %s was not kept by the save: %s", name.constData(), qPrintable(from),
        std::strerror(error));
}
} // namespace

void copyExtendedAttributes(const QString &from, int to)
{
    const QByteArray path = QFile::encodeName(from);
    QByteArray names;
    // A file system without extended attributes has none to keep.
    if (!readSized(names, [&](char *buffer, size_t size) {
            return ::llistxattr(path.constData(), buffer, size);
        }))
        return;
    for (const QByteArray &name : names.split('\0')) {
        if (name.isEmpty() || !isKept(name))
            continue;
        QByteArray value;
        const bool copied = readSized(value, [&](char *buffer, size_t size) {
            return ::lgetxattr(path.constData(), name.constData(), buffer, size);
        }) && ::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) == 0;
        if (!copied)
            warn(from, name, errno);
    }
}

} // namespace settings
