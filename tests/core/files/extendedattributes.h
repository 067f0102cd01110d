#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <array>
#include <sys/xattr.h>

// A test's extended attributes, read and set by path.
inline QByteArray attribute(const QString &path, const char *name)
{
    QByteArray value(4096, '\0');
    const ssize_t size
        = ::getxattr(QFile::encodeName(path).constData(), name, value.data(), size_t(value.size()));
    return size < 0 ? QByteArray() : value.first(size);
}

inline bool setAttribute(const QString &path, const char *name, const QByteArray &value)
{
    return ::setxattr(QFile::encodeName(path).constData(), name, value.constData(),
               size_t(value.size()), 0)
        == 0;
}

// A POSIX access ACL as the kernel stores it: version 2, then (tag, permissions, id) entries.
// The file's mode reads rw-r----- with it; `user` gets `permissions` whatever their groups give.
inline QByteArray accessAcl(quint32 user, quint16 permissions)
{
    QByteArray acl;
    const auto put = [&acl](quint64 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            acl += char((value >> (8 * i)) & 0xFF);
    };
    constexpr quint32 none = 0xFFFFFFFF;
    put(2, 4);
    const std::array<std::array<quint32, 3>, 5> entries = {{
        {0x01, 6, none}, // the owner: rw-
        {0x02, permissions, user}, {0x04, 4, none}, // the group: r--
        {0x10, 4, none}, // the mask: r--
        {0x20, 0, none}, // others: ---
    }};
    for (const auto &[tag, bits, id] : entries) {
        put(tag, 2);
        put(bits, 2);
        put(id, 4);
    }
    return acl;
}
