#pragma once

#include <QByteArray>
#include <QString>

// QT_SCALE_FACTOR as the program takes it. Qt takes any number, and one it cannot draw with (0,
// nan, inf, 1e9) shows no window at all, while a stop signal still saves the bounds such a
// window has: bounds nobody had. A factor is usable when it is a finite number above 0 and at
// most `largestScaleFactor`, beyond which no screen holds the window.
namespace scalefactor {

inline constexpr double largestScaleFactor = 16;

// The message to say on standard error when `value`, the variable's text, is no usable factor;
// empty when it is usable, unset or empty.
QString refusalOf(const QByteArray &value);

} // namespace scalefactor
