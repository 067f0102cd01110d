// libFuzzer target: the profile reader, writer and integer rule on arbitrary file contents. Beyond
// the sanitizers' reports, a write must read back and leave other keys as they were.
#include "core/settings/profilefile.h"
#include "core/settings/profileinteger.h"

#include <cstdint>
#include <cstdlib>

namespace {
const QString fallback = QStringLiteral("\x01missing");

// Aborts rather than using assert, so a broken rule still stops the fuzzer in a build with NDEBUG.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Reading drops blanks around a value and one pair of matching quotes, so a value such as " 32"
// comes back as 32 and cannot be compared.
bool readsBackAsWritten(const QString &value)
{
    if (value.isEmpty())
        return true;
    const bool blankAround = value.front() == u' ' || value.front() == u'\t' || value.back() == u' '
        || value.back() == u'\t';
    // A single quote character is its own front and back but is kept by the reader, hence the size
    // test.
    const bool quoted = value.size() >= 2 && value.front() == value.back()
        && (value.front() == u'"' || value.front() == u'\'');
    return !blankAround && !quoted;
}

void writeAndReadBack(
    const QByteArray &bytes, const QString &section, const QString &key, const QString &value)
{
    // Both neighbours are read before the write, as the reference for the checks after it.
    const QString otherKey
        = settings::profileValue(bytes, section, QStringLiteral("Left"), fallback);
    const QString otherSection = settings::profileValue(
        bytes, QStringLiteral("Application"), QStringLiteral("Version"), fallback);

    const std::optional<QByteArray> written
        = settings::withProfileValue(bytes, section, key, value);
    if (!written)
        return;
    if (readsBackAsWritten(value))
        check(settings::profileValue(*written, section, key, fallback) == value);
    check(settings::profileValue(*written, section, QStringLiteral("Left"), fallback) == otherKey);
    check(settings::profileValue(
              *written, QStringLiteral("Application"), QStringLiteral("Version"), fallback)
        == otherSection);
    // Writing the same value again finds the key where the first write put it.
    check(settings::withProfileValue(*written, section, key, value) == written);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const QString top = settings::profileValue(
        bytes, QStringLiteral("Properties"), QStringLiteral("Top"), fallback);
    check(top.size() <= 1023);
    // The results are ignored; these calls only give the sanitizers something to watch.
    settings::profileInteger(top, 1);
    settings::profileBoolean(top);
    settings::profileInteger(QString::fromLatin1(bytes), 1);

    writeAndReadBack(
        bytes, QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("32"));
    // The first 12 bytes of the input become the value, so line breaks, quotes and blanks turn up
    // too. Being that short, the value is not affected by the 1023-character cut when it is read
    // back. qMin keeps first() within shorter inputs.
    writeAndReadBack(bytes, QStringLiteral("Größe"), QStringLiteral("Weiß"),
        QString::fromLatin1(bytes.first(qMin<qsizetype>(bytes.size(), 12))));
    return 0;
}
