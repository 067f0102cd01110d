#pragma once

#include <QTime>

namespace calendar {

// How long to wait for the next wall-clock second, with a small margin so the tick lands just
// after the second has turned rather than just before it.
inline int msecsToNextSecond(QTime now)
{
    constexpr int margin = 2;
    return 1000 - now.msec() + margin;
}

} // namespace calendar
