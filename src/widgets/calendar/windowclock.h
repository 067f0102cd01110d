#pragma once

#include "core/calendar/clockschedule.h"
#include "core/calendar/clocktimers.h"

#include <QObject>
#include <QPointer>

namespace calendar {
class WallClockTimer;
}

class QTimer;
class QWidget;
class QWindow;
class StatusBarPanel;

// Runs the main window's clock schedule from what Qt says of the window: it is seen while it is
// shown, not minimized and exposed. On X a window that is minimized or on another workspace is
// unmapped, which Qt reports as no longer exposed; on Wayland Qt does the same where the
// compositor says the window is suspended. The tick timer is the window's; the date's is this
// object's own, on the wall clock. A child of the window that the window destroys first. While
// unseen the clock panel's screen-reader text is read from the clock, and nothing else of Qt's
// wakes the program.
class WindowClock final : public QObject, private calendar::ClockTimers
{
    Q_OBJECT

public:
    WindowClock(QWidget *window, QTimer *tick, StatusBarPanel *clockPanel,
        calendar::CalendarView &view, calendar::NavigationState &state);
    ~WindowClock() override;

    // The tick timer's handler.
    void tick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateSeen();
    void dateChange();

    void startTick(int msecs) override;
    void stopTick() override;
    void startDateChange(int msecs) override;
    void stopDateChange() override;
    bool dateChangeFollowsClock() const override;

    QWidget *m_window;
    QTimer *m_tick;
    calendar::WallClockTimer *m_dateChange;
    StatusBarPanel *m_clockPanel;
    QPointer<QWindow> m_watchedHandle;
    calendar::ClockSchedule m_schedule;
};
