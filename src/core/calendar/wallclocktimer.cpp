#include "core/calendar/wallclocktimer.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace calendar {

WallClockTimer::WallClockTimer(QString zonePath, QObject *parent)
    : QObject(parent)
    , m_zone(new TimeZoneWatch(std::move(zonePath), this))
{
    connect(m_zone, &TimeZoneWatch::changed, this, &WallClockTimer::fire);
    m_timer.reset(::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC));
    if (m_timer.isOpen()) {
        m_notifier = new QSocketNotifier(m_timer.get(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &WallClockTimer::readTimer);
    } else {
        m_monotonic = new QTimer(this);
        m_monotonic->setSingleShot(true);
        m_monotonic->setTimerType(Qt::PreciseTimer);
        connect(m_monotonic, &QTimer::timeout, this, &WallClockTimer::fire);
    }
}

WallClockTimer::~WallClockTimer() = default;

void WallClockTimer::start(int msecs)
{
    m_active = true;
    if (!m_timer.isOpen()) {
        m_monotonic->start(msecs);
        return;
    }
    timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t due
        = std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec + std::int64_t(msecs) * 1000000;
    itimerspec when = {};
    when.it_value.tv_sec = time_t(due / 1000000000);
    when.it_value.tv_nsec = long(due % 1000000000);
    ::timerfd_settime(m_timer.get(), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr);
}

void WallClockTimer::stop()
{
    m_active = false;
    if (!m_timer.isOpen()) {
        m_monotonic->stop();
        return;
    }
    const itimerspec disarmed = {};
    ::timerfd_settime(m_timer.get(), 0, &disarmed, nullptr);
}

void WallClockTimer::readTimer()
{
    // Either it expired or the clock was set (ECANCELED): the moment is for the caller to read
    // anew. The read also clears it, so that nothing is left to wake the program.
    std::uint64_t expirations = 0;
    while (::read(m_timer.get(), &expirations, sizeof expirations) < 0 && errno == EINTR) { }
    fire();
}

void WallClockTimer::fire()
{
    // A zone that changes or a timer read while stopped tells nobody.
    if (!m_active)
        return;
    stop();
    Q_EMIT timeout();
}

} // namespace calendar
