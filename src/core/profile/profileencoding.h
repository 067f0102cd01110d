#pragma once

#include <QByteArray>
#include <cstdint>

namespace profile {

// The profile format also comes in UTF-16 with a byte-order mark (FF FE little endian, FE FF big
// endian). Such a file is read and changed as UTF-8 text and written back in its own encoding,
// every other character as it was. A file in no known encoding is taken byte for byte.
struct ProfileText
{
    enum class Encoding : std::uint8_t { Bytes, Utf16LittleEndian, Utf16BigEndian };

    Encoding encoding = Encoding::Bytes;
    QByteArray text;
    // False when the UTF-16 cannot come back unchanged from UTF-8 (an odd byte at the end, half
    // a surrogate pair): such a file is read as far as it goes but never rewritten.
    bool writable = true;
};

ProfileText decodedProfile(const QByteArray &fileBytes);
// The file's bytes for `text` in `like`'s encoding.
QByteArray encodedProfile(const ProfileText &like, const QByteArray &text);

} // namespace profile
