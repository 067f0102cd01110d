#pragma once

namespace calendar {

// What the clock's schedule needs of the window's timers: two single shots, the second's tick
// and the change of the date.
class ClockTimers
{
public:
    virtual ~ClockTimers() = default;

    virtual void startTick(int msecs) = 0;
    virtual void stopTick() = 0;
    virtual void startDateChange(int msecs) = 0;
    virtual void stopDateChange() = 0;
};

} // namespace calendar
