#pragma once

#include "core/files/regularfile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace profile {

// One key of a save and the text it is set to.
struct ProfileEntry
{
    QString section;
    QString key;
    QString value;
};

// The bytes of a settings file `fileBytes` with `entries` set one after the other, each as
// withProfileValue() sets it, in the file's own encoding (profileencoding.h): byte for byte what
// writing the entries one at a time would leave. Nothing when the file cannot be rewritten:
// UTF-16 that would not come back unchanged, an entry the format cannot hold, or a result larger
// than maxSettingsFileSize.
std::optional<QByteArray> savedProfile(
    const QByteArray &fileBytes, const QList<ProfileEntry> &entries);

// One settings file on disk, in the profile format of profiletext.h and the encoding of
// profileencoding.h, read and replaced only as a regular file (regularfile.h). It is read afresh
// by each call and exists for one load or one save. An empty path is no file: it reads as
// missing and refuses every write.
class ProfileFile
{
public:
    explicit ProfileFile(QString path);

    const QString &path() const { return m_path; }

    // The file's text, decoded, for profileValue(); empty when the file is missing, unreadable,
    // too large or not a regular file (see regularfile.h), so that every key reads as missing.
    QByteArray readText() const;

    // Re-reads the file, sets every entry as savedProfile() does, and replaces the file once,
    // atomically, keeping its owner, group, permission bits, ACL and extended attributes; where a
    // new file cannot keep one of those that restrict access, or the folder cannot be written,
    // the file is written in place instead (regularfile.h). A symbolic link stays a link and its
    // target is written. Missing folders are created (mode 0700). Returns false when the write is
    // refused: a read-only file, a new file in a folder that cannot be written, an unreadable,
    // oversized or non-regular file, a link loop, an entry the format cannot hold, any step of
    // the write failing (a full disk, a failed sync or rename), a file that another program
    // removed during the save, or one that it changed during the save and again during a second
    // try from its new content (both said on standard error). The file is then as it was,
    // whichever entry or step refused it, and no temporary file is left.
    bool writeStrings(const QList<ProfileEntry> &entries);

private:
    // `target` is set to the path of the file that the links lead to.
    files::ReplaceResult replaceOnce(const QList<ProfileEntry> &entries, QString &target) const;

    QString m_path;
};

} // namespace profile
