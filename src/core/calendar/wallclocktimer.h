#pragma once

#include "core/calendar/timezonewatch.h"
#include "core/files/descriptor.h"

#include <QObject>

class QSocketNotifier;
class QTimer;

namespace calendar {

// A single shot counted on the wall clock: Linux's CLOCK_REALTIME timer, armed for the moment it
// is due and cancelled when the clock is set. So it fires at that moment however long the
// machine slept meanwhile, and at once when the clock is set or the machine resumes (both move
// the wall clock against the monotonic one), or when the time zone changes. Where the kernel has
// no such timer a monotonic one stands in, which knows nothing of the wall clock.
class WallClockTimer : public QObject
{
    Q_OBJECT

public:
    explicit WallClockTimer(QString zonePath = localZonePath(), QObject *parent = nullptr);
    ~WallClockTimer() override;

    // Due `msecs` of wall-clock time from now.
    void start(int msecs);
    void stop();
    bool isActive() const { return m_active; }
    // Whether a set clock, a new time zone and a resume make it fire.
    bool followsWallClock() const { return m_timer.isOpen(); }

Q_SIGNALS:
    void timeout();

private:
    void fire();
    void readTimer();

    files::Descriptor m_timer;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_monotonic = nullptr;
    TimeZoneWatch *m_zone = nullptr;
    bool m_active = false;
};

} // namespace calendar
