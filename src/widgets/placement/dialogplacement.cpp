#include "widgets/placement/dialogplacement.h"

#include "core/about/placement.h"
#include "widgets/placement/frameextents.h"
#include "widgets/placement/x11frame.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {
// How far a window manager may put a frame off the place asked for by its own rounding (fluxbox,
// now and then, a pixel).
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
    QWindow *native = m_dialog.windowHandle();
    // Followed anew at each showing, which may have a native window of its own.
    m_x11Frame
        = std::make_unique<X11Frame>(m_dialog, [this](const QMargins &frame) { frameTold(frame); });
    native->installEventFilter(this);
    m_placeBeforeCorrection.reset();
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
    QWindow *native = m_dialog.windowHandle();
    // Hidden by the program, not by the window system: mutter says a window is minimized while
    // it builds its frame, and the showing goes on.
    if (watched == &m_dialog && event->type() == QEvent::Hide && !event->spontaneous()) {
        // A window manager may put the frame a pixel off the place asked for (fluxbox, now and
        // then): remembered as shown, such a place would creep at each showing. Only a move of
        // more than that is the user's.
        m_lastPlace = straysFromAsked(m_shownPlace) ? m_shownPlace : m_askedPlace;
        m_centredWith.reset();
        m_x11Frame.reset();
        if (native)
            native->removeEventFilter(this);
    } else if (watched == &m_dialog
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        rememberPlace();
    } else if (m_x11Frame && watched == native && event->type() == QEvent::Expose
        && native->isExposed()) {
        native->removeEventFilter(this);
        // A window manager that says no frame has framed the window by its first exposure.
        const std::optional<QMargins> told = m_x11Frame->frameWillBeTold()
            ? m_x11Frame->current()
            : std::optional<QMargins>(native->frameMargins());
        if (told)
            frameTold(*told);
    }
    return QObject::eventFilter(watched, event);
}

// Where the frame is while the dialog is shown, read as the window manager moves it: once the
// dialog is hidden, the window manager may have put it back where its gravity says.
void DialogPlacement::rememberPlace()
{
    const QWindow *native = m_dialog.windowHandle();
    if (!m_frame || !m_dialog.isVisible() || !native || !native->isExposed())
        return;
    // On X11 only while the server shows it: after a hide the window manager may move it.
    const std::optional<QRect> inside = X11Frame::shownInside(m_dialog);
    if (!inside)
        return;
    const QPoint place = inside->topLeft() - QPoint(m_frame->left(), m_frame->top());
    // Until the window manager has done the one correction, the server still shows the place
    // before it.
    if (place != m_placeBeforeCorrection)
        m_shownPlace = place;
}

void DialogPlacement::frameTold(const QMargins &frame)
{
    if (!m_dialog.isVisible())
        return;
    m_frame = frame;
    rememberPlace();
    if (m_centredWith && frame != *m_centredWith) {
        // A first showing centred with another frame than the window manager's: the owner's, or
        // the answer to the request, which mutter gives before it knows its own title bar.
        m_centredWith = frame;
        m_placeBeforeCorrection = m_shownPlace;
        placeFrameAt(centred(frame));
    } else if (m_x11Frame && m_x11Frame->isActive() && !m_placeBeforeCorrection
        && straysFromAsked(m_shownPlace)) {
        // On X11, put elsewhere than asked before the user could move it (KWin, now and then,
        // maps a fresh window at the screen's corner): asked once more.
        m_placeBeforeCorrection = m_shownPlace;
        placeFrameAt(m_askedPlace);
    }
}

bool DialogPlacement::straysFromAsked(QPoint place) const
{
    const QPoint off = place - m_askedPlace;
    return qAbs(off.x()) > windowManagerSlack || qAbs(off.y()) > windowManagerSlack;
}

void DialogPlacement::placeFrameAt(QPoint corner)
{
    m_askedPlace = corner;
    m_shownPlace = corner;
    QWindow *native = m_dialog.windowHandle();
    if (!m_x11Frame->isActive()) {
        // Elsewhere the frame is known once the native window exists: the inside is placed
        // within it.
        const QMargins frame = native->frameMargins();
        m_dialog.setGeometry(QRect(corner + QPoint(frame.left(), frame.top()), m_dialog.size()));
        return;
    }
    // Shown, it is moved by its frame's position alone: a widget's place asked for first would
    // put the inside at the corner for a moment, which the window manager may show.
    if (m_dialog.isVisible()) {
        native->setFramePosition(corner);
        return;
    }
    // The widget and its native window are told the same, the frame's position last (see
    // WindowPlacement::setOuterBounds); an explicit place also keeps Qt from centring a dialog
    // on its parent by itself.
    m_dialog.setGeometry(QRect(corner, m_dialog.size()));
    native->resize(m_dialog.size());
    native->setFramePosition(corner);
}

QPoint DialogPlacement::centred(const QMargins &frame) const
{
    // On the screen the owner is shown on, where the user looks.
    const QWidget *owner = m_dialog.parentWidget() ? m_dialog.parentWidget()->window() : nullptr;
    const QScreen *shownOn = owner ? owner->screen() : m_dialog.screen();
    const QRect area = shownOn ? shownOn->availableGeometry() : QRect();
    return about::firstPlacement(m_dialog.size().grownBy(frame), area);
}

QMargins DialogPlacement::assumedFrame() const
{
    // Some platforms know the decoration once the native window exists; an X11 window manager
    // says it only once the window is mapped, and then the owner's frame is the best guess.
    const QMargins own = m_dialog.windowHandle()->frameMargins();
    const QWidget *owner = m_dialog.parentWidget() ? m_dialog.parentWidget()->window() : nullptr;
    if (!own.isNull() || !owner || !owner->isVisible() || !owner->windowHandle())
        return own;
    const QRect outer = X11Frame::outerBoundsOf(*owner);
    const QRect inner = owner->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
        outer.right() - inner.right(), outer.bottom() - inner.bottom());
}
