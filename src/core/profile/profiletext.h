#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

namespace profile {

// The text of a settings file in the Windows profile (INI) format, read and changed the way the
// Windows profile functions do it, byte for byte where they leave the file alone (QSettings would
// escape keys, add a [General] section and drop comments).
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

} // namespace profile
