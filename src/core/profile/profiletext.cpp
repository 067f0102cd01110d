#include "core/profile/profiletext.h"

#include <QStringDecoder>

namespace profile {

namespace {
constexpr qsizetype maxValueLength = 1023;
constexpr char byteOrderMark[] = "\xEF\xBB\xBF";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QByteArrayView trimmed(QByteArrayView bytes)
{
    while (!bytes.isEmpty() && isBlank(bytes.front()))
        bytes = bytes.sliced(1);
    while (!bytes.isEmpty() && isBlank(bytes.back()))
        bytes.chop(1);
    return bytes;
}

QString decoded(QByteArrayView bytes)
{
    // Keep a byte-order mark inside a name or value: only the one at the start of the file is
    // skipped, and that before any decoding.
    QStringDecoder utf8(QStringDecoder::Utf8,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

bool sameName(QByteArrayView stored, QStringView name)
{
    return QStringView(decoded(stored)).compare(name, Qt::CaseInsensitive) == 0;
}

// One line of the text: its text runs from `begin` to `end`, its line end from `end` to `next`.
struct Line
{
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype next = 0;

    bool hasLineEnd() const { return next > end; }
};

qsizetype firstLineBegin(const QByteArray &bytes)
{
    return bytes.startsWith(byteOrderMark) ? qsizetype(sizeof byteOrderMark - 1) : 0;
}

// The line that starts at `begin` (< bytes.size()).
Line lineAt(const QByteArray &bytes, qsizetype begin)
{
    Line line{begin, begin, begin};
    while (line.end < bytes.size() && bytes[line.end] != '\n' && bytes[line.end] != '\r')
        ++line.end;
    line.next = line.end;
    if (line.next < bytes.size() && bytes[line.next] == '\r')
        ++line.next;
    if (line.next < bytes.size() && bytes[line.next] == '\n')
        ++line.next;
    return line;
}

QByteArrayView textOf(const QByteArray &bytes, const Line &line)
{
    return QByteArrayView(bytes).sliced(line.begin, line.end - line.begin);
}

QByteArrayView lineEndOf(const QByteArray &bytes, const Line &line)
{
    return QByteArrayView(bytes).sliced(line.end, line.next - line.end);
}

// The name of a section header line, or nothing for any other line.
std::optional<QByteArrayView> sectionName(QByteArrayView text)
{
    text = trimmed(text);
    if (!text.startsWith('['))
        return std::nullopt;
    const qsizetype close = text.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return trimmed(text.sliced(1, close - 1));
}

struct Entry
{
    Line line;
    QByteArrayView key;
    // Just after the "=", and where the value's text starts, after the blanks that follow it.
    qsizetype afterEquals = 0;
    qsizetype valueBegin = 0;
    QByteArrayView value;
};

// The entry on a line inside a section, or nothing for a comment, a blank line, a line starting
// with "[" or a line without "=".
std::optional<Entry> entryOn(const QByteArray &bytes, const Line &line)
{
    const QByteArrayView text = textOf(bytes, line);
    const QByteArrayView start = trimmed(text);
    if (start.startsWith(';') || start.startsWith('['))
        return std::nullopt;
    const qsizetype equals = text.indexOf('=');
    if (equals < 0)
        return std::nullopt;
    Entry entry;
    entry.line = line;
    entry.key = trimmed(text.first(equals));
    entry.afterEquals = line.begin + equals + 1;
    entry.valueBegin = entry.afterEquals;
    while (entry.valueBegin < line.end && isBlank(bytes[entry.valueBegin]))
        ++entry.valueBegin;
    entry.value
        = trimmed(QByteArrayView(bytes).sliced(entry.valueBegin, line.end - entry.valueBegin));
    return entry;
}

// Where a key stands: the header of the first matching section, and in it the first matching key
// or, when there is none, the section's last entry.
struct Location
{
    std::optional<Line> section;
    std::optional<Line> lastEntry;
    std::optional<Entry> key;
};

Location locate(const QByteArray &bytes, QStringView section, QStringView key)
{
    Location location;
    for (qsizetype begin = firstLineBegin(bytes); begin < bytes.size();) {
        const Line line = lineAt(bytes, begin);
        begin = line.next;
        if (const std::optional<QByteArrayView> name = sectionName(textOf(bytes, line))) {
            if (location.section)
                break;
            if (sameName(*name, section))
                location.section = line;
            continue;
        }
        if (!location.section)
            continue;
        if (const std::optional<Entry> entry = entryOn(bytes, line)) {
            if (sameName(entry->key, key)) {
                location.key = entry;
                break;
            }
            location.lastEntry = line;
        }
    }
    return location;
}

QByteArrayView unquoted(QByteArrayView value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

QString cutToValueLength(QString text)
{
    if (text.size() > maxValueLength) {
        // Never leave half of a surrogate pair at the end.
        const bool splitsPair = text.at(maxValueLength - 1).isHighSurrogate();
        text.truncate(splitsPair ? maxValueLength - 1 : maxValueLength);
    }
    return text;
}

// The line end the text uses, taken from its first line that has one.
QByteArray lineEndStyle(const QByteArray &bytes)
{
    for (qsizetype begin = firstLineBegin(bytes); begin < bytes.size();) {
        const Line line = lineAt(bytes, begin);
        if (line.hasLineEnd())
            return lineEndOf(bytes, line).toByteArray();
        begin = line.next;
    }
    return QByteArrayLiteral("\r\n");
}

bool hasLineBreak(QStringView text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

bool hasOuterBlank(QStringView text)
{
    return isBlank(text.front()) || isBlank(text.back());
}

bool formatCanHold(QStringView section, QStringView key, QStringView value)
{
    if (section.isEmpty() || key.isEmpty())
        return false;
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value))
        return false;
    if (hasOuterBlank(section) || hasOuterBlank(key))
        return false;
    return !section.contains(u']') && !key.contains(u'=') && !key.startsWith(u';')
        && !key.startsWith(u'[');
}

} // namespace

QString profileValue(
    const QByteArray &bytes, QStringView section, QStringView key, const QString &fallback)
{
    const std::optional<Entry> entry = locate(bytes, section, key).key;
    if (!entry)
        return fallback;
    return cutToValueLength(decoded(unquoted(entry->value)));
}

std::optional<QByteArray> withProfileValue(
    const QByteArray &bytes, QStringView section, QStringView key, QStringView value)
{
    if (!formatCanHold(section, key, value))
        return std::nullopt;
    const Location location = locate(bytes, section, key);
    QByteArray result = bytes;
    if (location.key) {
        // The blanks after "=" stay, unless the new value brings its own: a value starting with
        // a blank written twice would otherwise grow by those blanks.
        const Entry &entry = *location.key;
        const qsizetype begin
            = !value.isEmpty() && isBlank(value.front()) ? entry.afterEquals : entry.valueBegin;
        result.replace(begin, entry.line.end - begin, value.toUtf8());
        return result;
    }

    const QByteArray entryText = key.toUtf8() + '=' + value.toUtf8();
    if (location.section) {
        const Line after = location.lastEntry.value_or(*location.section);
        if (after.hasLineEnd()) {
            // The line end of the line it follows: a lone CR before an LF would merge into CRLF.
            result.insert(after.next, entryText + lineEndOf(bytes, after).toByteArray());
        } else {
            const QByteArray lineEnd = lineEndStyle(bytes);
            result.insert(after.end, lineEnd + entryText + lineEnd);
        }
        return result;
    }

    const QByteArray lineEnd = lineEndStyle(bytes);
    if (bytes.size() > firstLineBegin(bytes) && !bytes.endsWith('\n') && !bytes.endsWith('\r'))
        result += lineEnd;
    result += '[' + section.toUtf8() + ']' + lineEnd + entryText + lineEnd;
    return result;
}

} // namespace profile
