/*
 * Reads a settings text as a 32-bit integer, or gives the caller's fallback. The entry point first
 * brings both hex spellings to one form and skips leading spaces, then hands the rest to the hex
 * or the decimal reader. Either reader takes the whole rest or nothing, so a number followed by
 * other characters is never read in part.
 */
#include "core/profile/profileinteger.h"

#include <limits>
#include <optional>

namespace profile {

namespace {
int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool isDecimalDigit(QChar c)
{
    // Only ASCII digits: QChar::isDigit() would also take Arabic-Indic and other digits.
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The digits after "$". Leading zeros are not significant, so "$000000001" is 1.
std::optional<qint32> hexPattern(QStringView digits)
{
    // "$" alone is no number, while "$0" passes the loop and gives 0.
    if (digits.isEmpty())
        return std::nullopt;
    quint32 pattern = 0;
    int significant = 0;
    for (const QChar c : digits) {
        const int value = hexDigitValue(c);
        if (value < 0)
            return std::nullopt;
        if (significant == 0 && value == 0)
            continue;
        // A ninth significant digit would shift the first one out of the 32 bits.
        if (++significant > 8)
            return std::nullopt;
        pattern = (pattern << 4) | quint32(value);
    }
    // $80000000 becomes -2147483648.
    return qint32(pattern);
}

std::optional<qint32> signedDecimal(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    // Catches a sign with nothing after it as well as an empty text.
    if (text.isEmpty())
        return std::nullopt;
    // The magnitude is bounded by 2^31 on every step, so it never overflows 64 bits.
    const qint64 limit = negative ? -qint64(std::numeric_limits<qint32>::min())
                                  : qint64(std::numeric_limits<qint32>::max());
    qint64 magnitude = 0;
    for (const QChar c : text) {
        if (!isDecimalDigit(c))
            return std::nullopt;
        // "2147483648" goes past the limit at its last digit and is refused, while "-2147483648"
        // just fits.
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        if (magnitude > limit)
            return std::nullopt;
    }
    return qint32(negative ? -magnitude : magnitude);
}
} // namespace

qint32 profileInteger(const QString &text, qint32 fallback)
{
    QString number = text;
    // Done before the spaces are skipped, so " 0x10" keeps its "x" and gives the fallback. "0x"
    // alone is left as it is and fails as a decimal.
    if (number.size() > 2 && (number.startsWith(u"0x") || number.startsWith(u"0X")))
        number.replace(0, 2, u'$');
    // A view into `number`, which must not change from here on.
    QStringView rest(number);
    while (!rest.isEmpty() && rest.front() == u' ')
        rest = rest.sliced(1);
    const std::optional<qint32> value = !rest.isEmpty() && rest.front() == u'$'
        ? hexPattern(rest.sliced(1))
        : signedDecimal(rest);
    return value.value_or(fallback);
}

// Text that is no number takes the fallback 0 and so reads as false.
bool profileBoolean(const QString &text)
{
    return profileInteger(text, 0) != 0;
}

} // namespace profile
