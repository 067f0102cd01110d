#include "widgets/placement/dialogplacement.h"

#include "core/about/firstshowingplace.h"
#include "widgets/placement/frameextents.h"
#include "widgets/placement/framefollower.h"
#include "widgets/placement/serverpixels.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {
// How far a window manager may put a frame off the place asked for by its own rounding (fluxbox,
// now and then, a pixel): remembered as shown, such a place would creep at each showing.
constexpr int windowManagerSlack = 2;
} // namespace

DialogPlacement::DialogPlacement(QWidget &dialog)
    : QObject(&dialog)
    , m_dialog(dialog)
{
    m_dialog.installEventFilter(this);
}

DialogPlacement::~DialogPlacement() = default;

void DialogPlacement::placeForShowing()
{
    (void)m_dialog.winId();
    // Followed anew at each showing, which has a native window of its own.
    m_follower = std::make_unique<FrameFollower>(m_dialog, [this] { followed(); });
    m_shownPlace.reset();
    m_decoration.reset();
    if (m_lastPlace) {
        placeFrameAt(*m_lastPlace);
        return;
    }
    // Centred with the frame the window manager will draw, when it says so in time; with the
    // owner's frame otherwise.
    FrameExtentsRequest request(m_dialog);
    const QMargins frame = request.answer(std::chrono::milliseconds(100)).value_or(assumedFrame());
    m_centredWith = frame;
    placeFrameAt(centred(frame));
}

bool DialogPlacement::eventFilter(QObject *watched, QEvent *event)
{
    // Hidden by the program, not by the window system: mutter says a window is minimized while
    // it builds its frame, and the showing goes on.
    if (watched == &m_dialog && event->type() == QEvent::Hide && !event->spontaneous()) {
        // Only a move farther than a window manager's rounding is the user's.
        const QPoint shown = m_shownPlace.value_or(m_wantedPlace);
        const QPoint off = shown - m_wantedPlace;
        const bool moved = qAbs(off.x()) > windowManagerSlack || qAbs(off.y()) > windowManagerSlack;
        m_lastPlace = moved ? shown : m_wantedPlace;
        m_centredWith.reset();
        m_follower.reset();
    } else if (watched == &m_dialog
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        if (m_follower && m_follower->isActive())
            followed();
        else
            shownElsewhere();
    }
    return QObject::eventFilter(watched, event);
}

// After each change of the dialog on the X server, while it is shown.
void DialogPlacement::followed()
{
    if (!m_follower || !m_dialog.isVisible())
        return;
    const std::optional<WindowOnServer> now = m_follower->seen();
    if (!now || !now->shown || !now->frame)
        return;
    if (m_centredWith && *now->frame != *m_centredWith) {
        // A first showing centred with another frame than the window manager's: the owner's, or
        // the answer to the request, which mutter gives before it knows its own title bar.
        m_centredWith = *now->frame;
        m_wantedPlace = centred(*now->frame);
        m_follower->place(QRect(m_wantedPlace, now->outer().size()), false, false);
        return;
    }
    if (!m_follower->placing() && m_follower->placedAt())
        m_shownPlace = now->outer().topLeft();
}

// Off X11, where the window is shown as Qt knows it.
void DialogPlacement::shownElsewhere()
{
    const QWindow *native = m_dialog.windowHandle();
    if (m_decoration && m_dialog.isVisible() && native)
        m_shownPlace
            = m_dialog.geometry().topLeft() - QPoint(m_decoration->left(), m_decoration->top());
}

void DialogPlacement::placeFrameAt(QPoint corner)
{
    m_wantedPlace = corner;
    QWindow *native = m_dialog.windowHandle();
    if (!m_follower->isActive()) {
        // Elsewhere the frame is known once the native window exists: the inside is placed
        // within it.
        m_decoration = native->frameMargins();
        m_dialog.setGeometry(
            QRect(corner + QPoint(m_decoration->left(), m_decoration->top()), m_dialog.size()));
        return;
    }
    // An explicit place also keeps Qt from centring a dialog on its parent by itself.
    const ServerPixels desktop;
    const qreal scale = desktop.monitorOf(QRect(corner, QSize(1, 1))).scale;
    const QRect outer(corner, ServerPixels::toDesktop(m_dialog.size(), scale));
    desktop.askBeforeMapping(m_dialog, outer, m_dialog.size());
    m_follower->place(outer, false, true);
}

QPoint DialogPlacement::centred(const QMargins &frame) const
{
    // On the monitor the owner is shown on, where the user looks.
    const QWidget *owner = m_dialog.parentWidget() ? m_dialog.parentWidget()->window() : nullptr;
    const settings::Monitor shownOn = ServerPixels().monitorOf(owner ? *owner : m_dialog);
    const QRect area = shownOn.available.isEmpty() ? shownOn.geometry : shownOn.available;
    return about::firstShowingPlace(
        ServerPixels::toDesktop(m_dialog.size(), shownOn.scale).grownBy(frame), area);
}

QMargins DialogPlacement::assumedFrame() const
{
    // Some platforms know the decoration once the native window exists; an X11 window manager
    // says it only once the window is mapped, and then the owner's frame is the best guess.
    const QMargins own = ServerPixels::toDesktop(
        m_dialog.windowHandle()->frameMargins(), ServerPixels::scaleOf(m_dialog));
    QWidget *owner = m_dialog.parentWidget() ? m_dialog.parentWidget()->window() : nullptr;
    if (!own.isNull() || !owner || !owner->isVisible() || !owner->windowHandle())
        return own;
    const FrameFollower ownerOnServer(*owner, [] {
        // Only looked at once: nothing to do when it changes.
    });
    const std::optional<WindowOnServer> seen = ownerOnServer.seen();
    return seen && seen->frame ? *seen->frame : own;
}
