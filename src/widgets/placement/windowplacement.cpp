#include "widgets/placement/windowplacement.h"

#include "widgets/placement/frameextents.h"
#include "widgets/placement/x11frame.h"
#include "widgets/screenpixels.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

WindowPlacement::WindowPlacement(QWidget &window, QString settingsPath)
    : QObject(&window)
    , m_window(window)
    , m_settingsPath(std::move(settingsPath))
    , m_frameRequest(std::make_unique<FrameExtentsRequest>(window))
    , m_x11Frame(
          std::make_unique<X11Frame>(window, [this](const QMargins &frame) { frameTold(frame); }))
{
    m_window.installEventFilter(this);
}

WindowPlacement::~WindowPlacement() = default;

void WindowPlacement::awaitFrame()
{
    // Window managers answer at once; one that never does costs this wait once, at start.
    const std::optional<QMargins> answer = m_frameRequest->answer(std::chrono::milliseconds(250));
    m_frameRequest.reset();
    if (answer)
        m_frame = answer;
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    QWindow *native = m_window.windowHandle();
    if (watched == &m_window) {
        switch (event->type()) {
        case QEvent::Show:
            if (!m_exposed && native)
                native->installEventFilter(this);
            break;
        case QEvent::Resize:
            // The window manager's choice of size, whether or not it is the one asked for.
            m_fitPending = false;
            settle();
            break;
        case QEvent::Move:
            settle();
            break;
        case QEvent::WindowStateChange: {
            // Back from the iconic state a window manager may keep a window in while it frames
            // it (mutter), the inside is fitted to the frame told meanwhile. A window that started
            // maximized is fitted once restored only if its frame was not known before: one told
            // while maximized may be the maximized frame, without borders.
            const auto *change = static_cast<const QWindowStateChangeEvent *>(event);
            const bool wasIconic = change->oldState() & Qt::WindowMinimized;
            if (m_exposed && m_frame && m_outerSizeToFit && (wasIconic || !m_fittedWith))
                frameTold(*m_frame);
            break;
        }
        default:
            break;
        }
    } else if (watched == native && event->type() == QEvent::Expose && native->isExposed()) {
        native->removeEventFilter(this);
        firstExposed();
    }
    return QObject::eventFilter(watched, event);
}

void WindowPlacement::firstExposed()
{
    m_exposed = true;
    // A window manager that says its frames may not have said this one's yet; one that says
    // none leaves Qt's view of it (its decoration on Wayland, the window tree on X11).
    if (!m_frame && !m_x11Frame->frameWillBeTold())
        m_frame = m_window.windowHandle()->frameMargins();
    if (m_frame && m_outerSizeToFit)
        frameTold(*m_frame);
    settle();
}

void WindowPlacement::frameTold(const QMargins &frame)
{
    m_frame = frame;
    // Refitted whenever the frame turns out other than the one the inside was fitted with:
    // mutter answers the request with no frame, then says its title bar once the window is mapped.
    if (m_outerSizeToFit && frame != m_fittedWith && m_window.windowState() == Qt::WindowNoState) {
        m_fittedWith = frame;
        const QSize inner = m_outerSizeToFit->shrunkBy(frame)
                                .expandedTo(m_window.minimumSize())
                                .boundedTo(m_window.maximumSize());
        if (inner != m_window.size()) {
            m_fitPending = true;
            if (m_x11Frame->isActive())
                m_x11Frame->resizeInside(inner);
            else
                m_window.resize(inner);
        }
    }
    settle();
}

// Placed once exposed in its normal state, with its frame known and its inside fitted to that
// frame; the bounds it then has are remembered whenever they are real. A window manager may call
// the window iconic while it builds the frame (mutter), and tell the frame only then.
void WindowPlacement::settle()
{
    if (!m_placed) {
        m_placed = m_exposed && m_frame && m_frame == m_fittedWith && !m_fitPending
            && m_window.windowState() == Qt::WindowNoState;
        if (m_placed)
            m_outerSizeToFit.reset();
    }
    if (const std::optional<QRect> shown = shownBounds())
        m_lastShown = *shown;
}

std::optional<QRect> WindowPlacement::shownBounds() const
{
    const QWindow *native = m_window.windowHandle();
    if (!m_placed || !m_frame || !native || !native->isExposed()
        || m_window.windowState() != Qt::WindowNoState)
        return std::nullopt;
    const QMargins frame = *m_frame;
    // Qt's own frame is not used on X11: while a window manager builds its frame Qt may read the
    // frame's window at a passing size, 1 × 1 among them. Nor is its view of the inside's place,
    // which is the place asked for until the window manager's answer to it has come: the
    // server's is what the window has.
    const std::optional<QRect> inside = X11Frame::shownInside(m_window);
    if (!inside)
        return std::nullopt;
    const QRect outer = inside->marginsAdded(frame);
    const QSize smallest = m_window.minimumSize().grownBy(frame).expandedTo(QSize(2, 2));
    if (outer.width() < smallest.width() || outer.height() < smallest.height())
        return std::nullopt;
    return outer;
}

QRect WindowPlacement::outerBounds() const
{
    return shownBounds().value_or(m_lastShown);
}

void WindowPlacement::setOuterBounds(const QRect &bounds)
{
    m_lastShown = bounds;
    m_outerSizeToFit = bounds.size();
    m_fittedWith = m_frame;
    if (!m_x11Frame->isActive()) {
        // Elsewhere Qt places the frame at a widget's position once it knows the frame, and
        // the inside is fitted then.
        m_window.move(bounds.topLeft());
        m_window.resize(bounds.size());
        return;
    }
    // The inside that makes the frame the stored bounds, or, with the frame unknown, the stored
    // size until it is known. Below the minimum size the window grows to the right and down.
    m_window.layout()->activate();
    const QSize inner = bounds.size()
                            .shrunkBy(m_frame.value_or(QMargins()))
                            .expandedTo(m_window.minimumSize())
                            .boundedTo(m_window.maximumSize());
    // The widget and its native window are told the same, so that showing the widget sends
    // nothing more. The frame's position goes last: a size request makes the position the
    // inside's again, the frame's position makes it the frame's (north-west gravity), which
    // every window manager honours, i3 included.
    m_window.setGeometry(QRect(bounds.topLeft(), inner));
    m_window.windowHandle()->resize(inner);
    m_window.windowHandle()->setFramePosition(bounds.topLeft());
}

qreal WindowPlacement::devicePixelsPerScreenPixel() const
{
    return m_window.devicePixelRatioF();
}

bool WindowPlacement::knowsItsPosition() const
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

int WindowPlacement::titleBarHeight() const
{
    return m_frame ? m_frame->top() : 0;
}

QList<settings::ScreenArea> WindowPlacement::screens() const
{
    QList<settings::ScreenArea> areas;
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        areas.append(screenAreaOf(*primary));
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen != primary)
            areas.append(screenAreaOf(*screen));
    }
    return areas;
}

settings::SettingsWindow::WindowState WindowPlacement::windowStateForSettings() const
{
    // Minimized, the window keeps the state it returns to, and its bounds.
    const Qt::WindowStates state = m_window.windowState();
    if (state & Qt::WindowFullScreen)
        return WindowState::FullScreen;
    return state & Qt::WindowMaximized ? WindowState::Maximized : WindowState::Normal;
}

void WindowPlacement::setMaximized()
{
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
