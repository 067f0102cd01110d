#include "core/calendar/clockschedule.h"

#include "core/calendar/calendarview.h"
#include "core/calendar/clockphase.h"
#include "core/calendar/clocktimers.h"
#include "core/calendar/localetexts.h"
#include "core/calendar/navigation.h"

#include <QScopeGuard>
#include <algorithm>

namespace calendar {

namespace {
// A timer on the monotonic clock stands still while the machine sleeps and does not follow the
// wall clock when it is set. Looking again every hour keeps the date a taskbar shows at most an
// hour late after either, for one wake-up an hour.
constexpr int longestMonotonicDateWait = 3600 * 1000;
} // namespace

ClockSchedule::ClockSchedule(CalendarView &view, NavigationState &state, ClockTimers &timers)
    : m_view(view)
    , m_state(state)
    , m_timers(timers)
{ }

void ClockSchedule::start()
{
    m_seen = false;
    m_timers.stopTick();
    armDateChange(m_view.currentDateTime());
}

void ClockSchedule::setSeen(bool seen)
{
    if (seen == m_seen)
        return;
    m_seen = seen;
    if (seen) {
        m_timers.stopDateChange();
        tickDue();
    } else {
        m_timers.stopTick();
        armDateChange(m_view.currentDateTime());
    }
}

void ClockSchedule::tickDue()
{
    // A tick that was already on its way when the window went out of sight.
    if (!m_seen)
        return;
    QDateTime now;
    // The next tick comes even when this one could not write its texts.
    const auto rearm = qScopeGuard([this, &now] {
        m_timers.startTick(
            msecsToNextSecond(now.isValid() ? now.time() : m_view.currentDateTime().time()));
    });
    now = ClockTick(m_view, m_state);
}

void ClockSchedule::dateChangeDue()
{
    if (m_seen)
        return;
    // Re-armed from the clock as it reads now: a timer that came early (the clock was set, the
    // time zone changed) or late (the machine slept) still lands on the next midnight.
    const QDateTime now = m_view.currentDateTime();
    const auto rearm = qScopeGuard([this, &now] { armDateChange(now); });
    ShowTitleDate(m_view, m_state, now.date());
}

QString ClockSchedule::spokenTime(const QString &shown) const
{
    if (m_seen)
        return shown;
    return longTimeText(m_view.currentDateTime().time(), m_view.localeTexts());
}

void ClockSchedule::armDateChange(const QDateTime &now)
{
    const int wait = msecsToNextDay(now);
    m_timers.startDateChange(
        m_timers.dateChangeFollowsClock() ? wait : std::min(wait, longestMonotonicDateWait));
}

} // namespace calendar
