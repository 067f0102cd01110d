#include "widgets/placement/windowplacement.h"

#include "widgets/placement/frameextents.h"
#include "widgets/placement/framefollower.h"
#include "widgets/placement/serverpixels.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QWidget>
#include <QWindow>

WindowPlacement::WindowPlacement(QWidget &window, QString settingsPath)
    : QObject(&window)
    , m_window(window)
    , m_settingsPath(std::move(settingsPath))
    , m_frameRequest(std::make_unique<FrameExtentsRequest>(window))
    , m_follower(std::make_unique<FrameFollower>(window, [this] { followed(); }))
{
    m_window.installEventFilter(this);
}

WindowPlacement::~WindowPlacement() = default;

void WindowPlacement::awaitFrame()
{
    // Window managers answer at once; one that never does costs this wait once, at start.
    m_answeredFrame = m_frameRequest->answer(std::chrono::milliseconds(250));
    m_frameRequest.reset();
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    QWindow *native = m_window.windowHandle();
    if (watched == &m_window) {
        switch (event->type()) {
        case QEvent::Show:
            if (!m_follower->isActive() && !m_decoration && native)
                native->installEventFilter(this);
            break;
        case QEvent::Resize:
            m_fitPending = false;
            rememberNormalBounds();
            break;
        case QEvent::Move:
            rememberNormalBounds();
            break;
        case QEvent::WindowStateChange:
            // Qt's own state changes before the server's: a restore asked by the program.
            if (m_follower->isActive())
                followed();
            break;
        default:
            break;
        }
    } else if (watched == native && event->type() == QEvent::Expose && native->isExposed()) {
        native->removeEventFilter(this);
        fitToDecoration();
    }
    return QObject::eventFilter(watched, event);
}

// After each change of the window on the X server.
void WindowPlacement::followed()
{
    const std::optional<WindowOnServer> now = m_follower->seen();
    if (!now)
        return;
    if (!now->shown) {
        fitBeforeMapping(*now);
        return;
    }
    m_boundsBeforeMapping.reset();
    // A maximized state the window manager gives a window it was not asked for, while the window
    // is still being placed, is the window manager's way of showing it (i3 marks its tiles so):
    // the user's own state is the one the window returns to once it leaves it.
    if (now->normal())
        m_stateImposed = false;
    else if (!now->fullScreen && !m_maximizeAsked && !m_placedOnce && now->stateWrittenByManager)
        m_stateImposed = true;
    m_placedOnce = m_placedOnce || !m_follower->placing();
    m_stateShown = savedStateOf(*now);
    // Window Maker takes a maximized state asked before mapping in one direction alone; asked
    // once the window is shown, it takes it whole. Judged once the window manager has written the
    // state itself, and only on a half state: a restore by the user clears both.
    if (m_maximizeAsked && !m_maximizeAskedAgain && now->stateWrittenByManager) {
        m_maximizeAskedAgain = true;
        if (now->halfMaximized())
            m_follower->askMaximized();
    }
    // Restored: at its normal bounds again, wherever the window manager put it (IceWM leaves it
    // as large as it was, xfwm4 a border off, pekwm at the screen's corner, blackbox with the
    // outer size as its inside).
    const bool maximized = !now->normal();
    if (m_wasMaximized && !maximized)
        m_follower->place(m_normalBounds, true, false);
    m_wasMaximized = maximized;
    rememberNormalBounds();
}

// A window manager that answers the frame request late, before the window is mapped: the inside
// is fitted to the frame at once, so that the window manager sees the size meant.
void WindowPlacement::fitBeforeMapping(const WindowOnServer &now)
{
    // Not while maximized: a request for bounds would end the maximizing (blackbox takes it so);
    // the restore fits the normal bounds.
    if (!m_boundsBeforeMapping || !now.frame || now.frame->isNull() || !now.normal())
        return;
    const QRect bounds = *m_boundsBeforeMapping;
    const ServerPixels desktop;
    const QSize inner = insideFor(bounds, *now.frame, desktop.monitorOf(bounds).scale);
    m_boundsBeforeMapping.reset();
    if (inner != m_window.size())
        desktop.askBeforeMapping(m_window, bounds, inner);
}

QSize WindowPlacement::insideFor(const QRect &outer, const QMargins &frame, qreal scale) const
{
    return ServerPixels::toWindow(outer.size().shrunkBy(frame), scale)
        .expandedTo(m_window.minimumSize())
        .boundedTo(m_window.maximumSize());
}

// Off X11 Qt knows the decoration once the window is exposed (Wayland's, drawn by the program),
// and places the frame at the widget's position: the inside is fitted to it then.
void WindowPlacement::fitToDecoration()
{
    m_decoration = m_window.windowHandle()->frameMargins();
    // Qt's own pixels stand for the desktop's there.
    const QSize inner = insideFor(m_normalBounds, *m_decoration, 1);
    if (m_window.windowState() == Qt::WindowNoState && inner != m_window.size()) {
        m_fitPending = true;
        m_window.resize(inner);
    }
    rememberNormalBounds();
}

void WindowPlacement::rememberNormalBounds()
{
    if (const std::optional<QRect> shown = shownBounds())
        m_normalBounds = *shown;
}

settings::SettingsWindow::WindowState WindowPlacement::stateOf(const WindowOnServer &now)
{
    if (now.fullScreen)
        return WindowState::FullScreen;
    // Maximized in one direction alone, the window returns to its normal bounds.
    return now.maximizedVertically && now.maximizedHorizontally ? WindowState::Maximized
                                                                : WindowState::Normal;
}

// The state a save writes for the window as shown: the server's, but where the window manager
// imposes the window's state or its bounds (a tile), the one the program asked for.
settings::SettingsWindow::WindowState WindowPlacement::savedStateOf(const WindowOnServer &now) const
{
    if (!now.fullScreen && (m_stateImposed || m_follower->standsWhereImposed(now)))
        return m_maximizeAsked ? WindowState::Maximized : WindowState::Normal;
    return stateOf(now);
}

bool WindowPlacement::belowMinimum(const QRect &outer, const QMargins &frame) const
{
    const QSize smallest
        = ServerPixels::toDesktop(m_window.minimumSize(), ServerPixels::scaleOf(m_window))
              .grownBy(frame)
              .expandedTo(QSize(2, 2));
    return outer.width() < smallest.width() || outer.height() < smallest.height();
}

// The normal bounds the window has now, when it has real ones. On X11 as the server shows them:
// Qt learns where the window manager put a window only some events later, and may read a frame
// window at a passing size while it is built.
std::optional<QRect> WindowPlacement::shownBounds() const
{
    if (!m_follower->isActive()) {
        const QWindow *native = m_window.windowHandle();
        if (m_window.windowState() != Qt::WindowNoState)
            return std::nullopt;
        if (!m_decoration || m_fitPending || !native || !native->isExposed())
            return std::nullopt;
        const QRect outer = m_window.geometry().marginsAdded(*m_decoration);
        return belowMinimum(outer, *m_decoration) ? std::nullopt : std::optional<QRect>(outer);
    }
    if (m_follower->placing() || !m_follower->placedAt())
        return std::nullopt;
    const std::optional<WindowOnServer> now = m_follower->seen();
    if (!now || !now->shown || !now->frame || !now->normal() || m_follower->standsWhereImposed(*now)
        || m_follower->resizedByQt(*now))
        return std::nullopt;
    const QRect outer = now->outer();
    return belowMinimum(outer, *now->frame) ? std::nullopt : std::optional<QRect>(outer);
}

QRect WindowPlacement::outerBounds() const
{
    // What the window manager did last is looked at before it is read.
    m_follower->lookIfDue();
    return shownBounds().value_or(m_normalBounds);
}

void WindowPlacement::setOuterBounds(const QRect &bounds)
{
    m_normalBounds = bounds;
    if (!m_follower->isActive()) {
        // Elsewhere Qt places the frame at a widget's position once it knows the frame, and
        // the inside is fitted then.
        m_window.move(bounds.topLeft());
        m_window.resize(bounds.size());
        return;
    }
    // The inside that makes the frame the stored bounds, or, with the frame unknown, the stored
    // size until it is known, at the scale of the monitor the bounds stand on. Below the minimum
    // size the window grows to the right and down.
    m_window.layout()->activate();
    const ServerPixels desktop;
    const QSize inner
        = insideFor(bounds, m_answeredFrame.value_or(QMargins()), desktop.monitorOf(bounds).scale);
    if (!m_answeredFrame)
        m_boundsBeforeMapping = bounds;
    // The frame's position is asked as the frame's (north-west gravity), which every window
    // manager honours, i3 included.
    desktop.askBeforeMapping(m_window, bounds, inner);
    m_follower->place(bounds, true, true);
}

qreal WindowPlacement::desktopPixelsPerWindowPixel() const
{
    return ServerPixels::scaleOf(m_window);
}

bool WindowPlacement::knowsItsPosition() const
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

int WindowPlacement::titleBarHeight() const
{
    return m_answeredFrame ? m_answeredFrame->top() : 0;
}

QList<settings::ScreenArea> WindowPlacement::screens() const
{
    return settings::screenAreasOf(ServerPixels().monitors());
}

settings::SettingsWindow::WindowState WindowPlacement::windowStateForSettings() const
{
    // On X11 the state the window manager holds for the window, minimized too (it keeps the state
    // the window returns to); while the window is withdrawn, the one it was last shown in. A state
    // the program asked for and the window manager has not answered yet is Qt's.
    m_follower->lookIfDue();
    if (m_follower->isActive() && !m_follower->stateAsked()) {
        const std::optional<WindowOnServer> now = m_follower->seen();
        if (now && (now->shown || now->iconic))
            return savedStateOf(*now);
        if (m_stateShown)
            return *m_stateShown;
    }
    // Minimized, the window keeps the state it returns to, and its bounds.
    const Qt::WindowStates state = m_window.windowState();
    if (state & Qt::WindowFullScreen)
        return WindowState::FullScreen;
    return state & Qt::WindowMaximized ? WindowState::Maximized : WindowState::Normal;
}

void WindowPlacement::setMaximized()
{
    m_maximizeAsked = true;
    // Shown normal at first, the window has been restored (on a busy desktop, before the program
    // saw it maximized) or was not maximized at all: it is placed at its normal bounds then.
    m_wasMaximized = true;
    m_window.setWindowState(m_window.windowState() | Qt::WindowMaximized);
}

bool WindowPlacement::isSaveOnExitChecked() const
{
    return m_saveOnExitItem && m_saveOnExitItem->isChecked();
}

void WindowPlacement::setSaveOnExitChecked(bool checked)
{
    if (m_saveOnExitItem)
        m_saveOnExitItem->setChecked(checked);
}

QString WindowPlacement::settingsFilePath() const
{
    return m_settingsPath;
}
