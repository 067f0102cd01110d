#pragma once

#include <QString>

namespace settings {

// One settings file on disk, in the profile format of profiletext.h and the encoding of
// profileencoding.h, read and replaced only as a regular file (regularfile.h). It is read afresh
// by each call and exists for one load or one save.
class ProfileFile
{
public:
    explicit ProfileFile(QString path);

    const QString &path() const { return m_path; }

    // profileValue() of the file; `fallback` as well when the file is missing, unreadable, too
    // large or not a regular file (see regularfile.h).
    QString readString(const QString &section, const QString &key, const QString &fallback) const;

    // Re-reads the file, sets the key as withProfileValue() does, in the file's own encoding, and
    // replaces the file atomically, keeping its owner, group and permission bits; a symbolic link
    // stays a link and its target is written. Missing folders are created (mode 0700). Returns
    // false when the write is refused: a read-only file, a folder that cannot be written, an
    // unreadable, oversized or non-regular file, a link loop, an entry the format cannot hold, or
    // any step of the write failing (a full disk, a failed sync or rename). The file is then as
    // it was and no temporary file is left.
    bool writeString(const QString &section, const QString &key, const QString &value);

private:
    QString m_path;
};

} // namespace settings
