#include "widgets/placement/windowplacement.h"

#include "widgets/placement/frameextents.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <QWindow>

WindowPlacement::WindowPlacement(QWidget &window, QString settingsPath)
    : QObject(&window)
    , m_window(window)
    , m_settingsPath(std::move(settingsPath))
    , m_frameRequest(std::make_unique<FrameExtentsRequest>(window))
{
    m_window.installEventFilter(this);
}

WindowPlacement::~WindowPlacement() = default;

void WindowPlacement::awaitFrame()
{
    // Window managers answer at once; one that never does costs this wait once, at start.
    m_expectedFrame = m_frameRequest->answer(std::chrono::milliseconds(250));
    m_frameRequest.reset();
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    QWindow *native = m_window.windowHandle();
    if (watched == &m_window) {
        switch (event->type()) {
        case QEvent::Show:
            if (m_boundsUntilPlaced && native)
                native->installEventFilter(this);
            break;
        case QEvent::Move:
        case QEvent::Resize:
            fitOuterSize();
            break;
        default:
            break;
        }
    } else if (watched == native && event->type() == QEvent::Expose && native->isExposed()) {
        // The window manager has placed and framed the window once it is first exposed.
        m_boundsUntilPlaced.reset();
        native->removeEventFilter(this);
    }
    return QObject::eventFilter(watched, event);
}

void WindowPlacement::fitOuterSize()
{
    if (!m_outerSizeToFit || !m_window.windowHandle()
        || m_window.windowState() != Qt::WindowNoState)
        return;
    const QMargins frame = m_window.windowHandle()->frameMargins();
    if (frame.isNull())
        return;
    const QSize inner = m_outerSizeToFit->shrunkBy(frame);
    m_outerSizeToFit.reset();
    m_window.resize(inner);
}

QRect WindowPlacement::outerBounds() const
{
    return m_boundsUntilPlaced.value_or(m_window.frameGeometry());
}

void WindowPlacement::setOuterBounds(const QRect &bounds)
{
    m_boundsUntilPlaced = bounds;
    if (const std::optional<QMargins> &frame = m_expectedFrame) {
        // One request, made before the window manager chooses, which then owns the size: the
        // inside that makes the frame the stored bounds, with the frame's corner at the stored
        // corner (north-west gravity, which i3 honours as openbox does). Below the minimum
        // size the window grows to the right and down.
        m_window.layout()->activate();
        const QSize inner = bounds.size()
                                .shrunkBy(*frame)
                                .expandedTo(m_window.minimumSize())
                                .boundedTo(m_window.maximumSize());
        // The widget and its native window are told the same, so that showing the widget
        // sends nothing more: any later size request would make the position the inside's.
        m_window.setGeometry(QRect(bounds.topLeft(), inner));
        m_window.windowHandle()->resize(inner);
        m_window.windowHandle()->setFramePosition(bounds.topLeft());
        return;
    }
    // The frame is known only once the window is shown: Qt places the frame at the given
    // position but sizes the inside, which fitOuterSize() corrects then.
    m_outerSizeToFit = bounds.size();
    m_window.move(bounds.topLeft());
    m_window.resize(bounds.size());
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
    return m_expectedFrame ? m_expectedFrame->top() : 0;
}

QList<settings::ScreenArea> WindowPlacement::screens() const
{
    QList<settings::ScreenArea> areas;
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        areas.append({primary->geometry(), primary->availableGeometry()});
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen != primary)
            areas.append({screen->geometry(), screen->availableGeometry()});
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
