#pragma once

#include <QDateTime>
#include <QString>

namespace calendar {

class CalendarView;
class ClockTimers;
struct NavigationState;

// When the clock runs. While the window can be seen it ticks on every wall-clock second. While
// it cannot (minimized, on another workspace) nothing ticks and nothing is drawn: one timer
// waits for the next midnight instead, for the date the taskbar shows as the application title,
// and fires before it only when the clock is set, the time zone changes or the machine resumes
// (a timer that cannot tell those looks again every hour). Seen again, the clock shows the time
// at once and ticks on the second. Starts unseen: a window is seen only once it has been shown.
class ClockSchedule
{
public:
    ClockSchedule(CalendarView &view, NavigationState &state, ClockTimers &timers);

    void start();
    void setSeen(bool seen);
    bool isSeen() const { return m_seen; }

    void tickDue();
    void dateChangeDue();

    // What a screen reader hears of the clock: what it shows, or while nobody sees it (and it
    // stands still) the time now.
    QString spokenTime(const QString &shown) const;

private:
    void armDateChange(const QDateTime &now);

    CalendarView &m_view;
    NavigationState &m_state;
    ClockTimers &m_timers;
    bool m_seen = false;
};

} // namespace calendar
