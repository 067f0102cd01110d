#pragma once

#include <QString>

namespace profile {

// A settings value read as a 32-bit integer. A text longer than two characters that begins with
// "0x" or "0X" reads as if it began with "$". After optional leading spaces the text is either "$"
// and one to eight significant hex digits, taken as a 32-bit pattern ($FFFFFFFF is -1), or an
// optional sign and decimal digits within the 32-bit signed range, and nothing after. Any other
// text gives `fallback`.
qint32 profileInteger(const QString &text, qint32 fallback);

// An integer with fallback 0; true when it is not 0 ("2" is true, "yes" is false).
bool profileBoolean(const QString &text);

} // namespace profile
