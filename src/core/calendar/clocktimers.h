#pragma once

namespace calendar {

// What the clock's schedule needs of the window's timers: two single shots, the second's tick
// and the change of the date. The date's timer counts wall-clock time: where it can, it fires at
// once when the clock is set, the time zone changes or the machine resumes.
class ClockTimers
{
public:
    virtual ~ClockTimers() = default;

    virtual void startTick(int msecs) = 0;
    virtual void stopTick() = 0;
    virtual void startDateChange(int msecs) = 0;
    virtual void stopDateChange() = 0;
    // Whether the date's timer fires for a set clock, a new time zone and a resume.
    virtual bool dateChangeFollowsClock() const = 0;
};

} // namespace calendar
