#pragma once

#include <QDateTime>
#include <QTime>

namespace calendar {

// With a small margin, so that a timer lands just after the moment has turned rather than just
// before it.
inline constexpr int clockMargin = 2;

// How long to wait for the next wall-clock second.
inline int msecsToNextSecond(QTime now)
{
    return 1000 - now.msec() + clockMargin;
}

// How long to wait for the next midnight of the clock's own time zone: a day with a change to or
// from summer time is an hour shorter or longer.
inline int msecsToNextDay(const QDateTime &now)
{
    QDateTime midnight = now.addDays(1);
    midnight.setTime(QTime(0, 0));
    return int(qMax<qint64>(0, now.msecsTo(midnight))) + clockMargin;
}

} // namespace calendar
