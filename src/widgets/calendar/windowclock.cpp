#include "widgets/calendar/windowclock.h"

#include "core/calendar/wallclocktimer.h"
#include "widgets/calendar/statusbarpanel.h"
#include "widgets/defaulthandler.h"

#include <QEvent>
#include <QPixmapCache>
#include <QTimer>
#include <QWidget>
#include <QWindow>

WindowClock::WindowClock(QWidget *window, QTimer *tick, StatusBarPanel *clockPanel,
    calendar::CalendarView &view, calendar::NavigationState &state)
    : QObject(window)
    , m_window(window)
    , m_tick(tick)
    , m_dateChange(new calendar::WallClockTimer(calendar::localZonePath(), this))
    , m_clockPanel(clockPanel)
    , m_schedule(view, state, *this)
{
    m_dateChange->setObjectName(QStringLiteral("dateChangeTimer"));
    connect(m_dateChange, &calendar::WallClockTimer::timeout, this, &WindowClock::dateChange);
    clockPanel->setSpokenText(
        [this, clockPanel] { return m_schedule.spokenTime(clockPanel->text()); });
    m_window->installEventFilter(this);
    m_schedule.start();
}

WindowClock::~WindowClock()
{
    m_clockPanel->setSpokenText({});
}

void WindowClock::tick()
{
    runHandler(m_window, [this] { m_schedule.tickDue(); });
}

void WindowClock::dateChange()
{
    runHandler(m_window, [this] { m_schedule.dateChangeDue(); });
}

bool WindowClock::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        // The native window exists once the widget is shown; its exposure is told to it alone.
        if (watched == m_window && m_window->windowHandle() != m_watchedHandle) {
            m_watchedHandle = m_window->windowHandle();
            m_watchedHandle->installEventFilter(this);
        }
        updateSeen();
        break;
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    // Seen before the window paints what the expose asks for, so that its first paint shows
    // the time now.
    case QEvent::Expose:
        updateSeen();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowClock::updateSeen()
{
    const QWindow *handle = m_window->windowHandle();
    const bool seen
        = m_window->isVisible() && !m_window->isMinimized() && handle && handle->isExposed();
    if (!seen && m_schedule.isSeen()) {
        // Qt's pixmap cache wakes the program every 30 s for as long as it holds anything; the
        // style's pixmaps are drawn again, once, when the window is next painted.
        QPixmapCache::clear();
    }
    runHandler(m_window, [this, seen] { m_schedule.setSeen(seen); });
}

void WindowClock::startTick(int msecs)
{
    m_tick->start(msecs);
}

void WindowClock::stopTick()
{
    m_tick->stop();
}

void WindowClock::startDateChange(int msecs)
{
    m_dateChange->start(msecs);
}

void WindowClock::stopDateChange()
{
    m_dateChange->stop();
}

bool WindowClock::dateChangeFollowsClock() const
{
    return m_dateChange->followsWallClock();
}
