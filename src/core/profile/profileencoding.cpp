/*
 * Turns a settings file's bytes into UTF-8 text and back. The mark in the first two bytes picks
 * the encoding; decoding stores it in the result, and encoding reads it from there, so the result
 * of the first call must be kept for the second. Text without a UTF-16 mark passes through both
 * ways untouched. For UTF-16, decoding also tests whether the trip back would lose anything.
 */
#include "core/profile/profileencoding.h"

#include <QString>

namespace profile {

namespace {
constexpr qsizetype markSize = 2;

bool startsWith(const QByteArray &bytes, unsigned char first, unsigned char second)
{
    return bytes.size() >= markSize && static_cast<unsigned char>(bytes[0]) == first
        && static_cast<unsigned char>(bytes[1]) == second;
}

ProfileText::Encoding encodingOf(const QByteArray &bytes)
{
    // FF FE 00 00 marks UTF-32, which is no profile encoding: left byte for byte.
    if (startsWith(bytes, 0xFF, 0xFE) && !bytes.startsWith(QByteArrayView("\xFF\xFE\0\0", 4)))
        return ProfileText::Encoding::Utf16LittleEndian;
    if (startsWith(bytes, 0xFE, 0xFF))
        return ProfileText::Encoding::Utf16BigEndian;
    // A file shorter than two bytes, an empty one included, ends here too.
    return ProfileText::Encoding::Bytes;
}

// The code units as they stand, unpaired surrogates included.
QString utf16Units(QByteArrayView body, bool littleEndian)
{
    // An odd last byte is dropped by the division: 5 bytes give 2 units.
    QString units(body.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < units.size(); ++i) {
        const auto low = static_cast<unsigned char>(body[2 * i + (littleEndian ? 0 : 1)]);
        const auto high = static_cast<unsigned char>(body[2 * i + (littleEndian ? 1 : 0)]);
        units[i] = QChar(char16_t(high << 8 | low));
    }
    return units;
}
} // namespace

ProfileText decodedProfile(const QByteArray &fileBytes)
{
    ProfileText profile;
    profile.encoding = encodingOf(fileBytes);
    if (profile.encoding == ProfileText::Encoding::Bytes) {
        profile.text = fileBytes;
        return profile;
    }
    // Cannot run past the end: a UTF-16 encoding is only found in files of at least two bytes.
    const QByteArrayView body = QByteArrayView(fileBytes).sliced(markSize);
    const QString units
        = utf16Units(body, profile.encoding == ProfileText::Encoding::Utf16LittleEndian);
    profile.text = units.toUtf8();
    // A lone surrogate has no UTF-8 form and is replaced, so the units read back differ.
    profile.writable = body.size() % 2 == 0 && QString::fromUtf8(profile.text) == units;
    return profile;
}

// The mark is written anew, since `text` does not carry it. Callers check `like.writable` first,
// as nothing here does.
QByteArray encodedProfile(const ProfileText &like, const QByteArray &text)
{
    if (like.encoding == ProfileText::Encoding::Bytes)
        return text;
    const bool littleEndian = like.encoding == ProfileText::Encoding::Utf16LittleEndian;
    const QString units = QString::fromUtf8(text);
    QByteArray bytes;
    bytes.reserve(markSize + 2 * units.size());
    bytes += littleEndian ? QByteArrayView("\xFF\xFE") : QByteArrayView("\xFE\xFF");
    // U+20AC becomes AC 20 in little endian, 20 AC in big endian.
    for (const QChar unit : units) {
        const char low = char(unit.unicode() & 0xFF);
        const char high = char(unit.unicode() >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

} // namespace profile
