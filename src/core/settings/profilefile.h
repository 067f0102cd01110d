#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

namespace settings {

// The settings file in the Windows profile (INI) format, read and written the way the Windows
// profile functions do it, byte for byte where they leave the file alone (QSettings would escape
// keys, add a [General] section and drop comments).
//
// Reading: lines end in CRLF, LF or a lone CR; a UTF-8 byte-order mark at the start is skipped
// (a UTF-16 file is first turned into UTF-8, see profileencoding.h).
// "[name]" opens a section (blanks around the brackets and the name are ignored, so is anything
// after the first "]"; a line without "]" opens nothing and is no entry). "key=value" is an entry,
// the value running from the first "=" to the end of the line. A line whose first non-blank is ";"
// is a comment; there are no comments at the end of an entry. Lines before the first section
// belong to none and are never read. Names match regardless of case; the first matching section
// and the first matching key in it win. Names and values are UTF-8, or Latin-1 when they are not
// valid UTF-8.

// The value of `key` in `section` of the profile text `bytes`: blanks (spaces, tabs) around it
// dropped, then one pair of matching enclosing quotes ("..." or '...') removed, then cut to 1023
// characters. `fallback` when the section or the key is missing.
QString profileValue(
    const QByteArray &bytes, QStringView section, QStringView key, const QString &fallback);

// `bytes` with `key` in `section` set to `value`: the first matching key gets the new value where
// it stands, a new key goes after the last entry of its section, a new section ("[section]", then
// "key=value") at the end of the text. Every other byte stays as it was; new lines take the line
// end of the line they follow, or the text's own, or CRLF in a text without any. Nothing when the
// format cannot hold the entry: an empty name, a line break anywhere, blanks around a name, "]" in
// the section, or a key with "=" or starting with ";" or "[".
std::optional<QByteArray> withProfileValue(
    const QByteArray &bytes, QStringView section, QStringView key, QStringView value);

// One settings file, read afresh by each call; it exists for one load or one save.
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
