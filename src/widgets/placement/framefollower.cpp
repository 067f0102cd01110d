#include "widgets/placement/framefollower.h"

#include "core/settings/monitorpixels.h"
#include "widgets/placement/serverpixels.h"
#include "widgets/x11replies.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWidget>
#include <algorithm>
#include <array>

namespace {
// Off by default; QT_LOGGING_RULES="dayglass.placement=true" shows what was seen and asked.
Q_LOGGING_CATEGORY(placementTrace, "dayglass.placement", QtWarningMsg)

using x11::atomNamed;
using x11::owned;

// How much more than its frame a window manager may put a window off the bounds asked for, and
// still be taken for one that misread the request (a border it counts twice, a rounding); a
// larger difference is its own will.
constexpr int windowManagerSlack = 8;
// How long a request may go unanswered: a window manager that refuses one may say nothing.
constexpr int answerPatienceMs = 500;

// ICCCM's WM_STATE values.
constexpr uint32_t iconicState = 3;

// Whether a window manager runs whose list of what it supports names `atom`.
bool windowManagerSays(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t atom)
{
    const auto check = owned(xcb_get_property_reply(connection,
        xcb_get_property(connection, 0, root, atomNamed(connection, "_NET_SUPPORTING_WM_CHECK"),
            XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    if (!check || xcb_get_property_value_length(check.get()) != 4)
        return false;
    const auto supported = owned(xcb_get_property_reply(connection,
        xcb_get_property(
            connection, 0, root, atomNamed(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096),
        nullptr));
    if (!supported || supported->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(supported.get()));
    const int count = xcb_get_property_value_length(supported.get()) / 4;
    return std::find(atoms, atoms + count, atom) != atoms + count;
}

bool within(const QRect &a, const QRect &b, int step)
{
    return qAbs(a.left() - b.left()) <= step && qAbs(a.top() - b.top()) <= step
        && qAbs(a.width() - b.width()) <= step && qAbs(a.height() - b.height()) <= step;
}
} // namespace

bool FrameFollower::onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

xcb_connection_t *FrameFollower::qtConnection()
{
    const auto *x11
        = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 && onX11() ? x11->connection() : nullptr;
}

FrameFollower::FrameFollower(QWidget &window, std::function<void()> changed)
    : m_window(window)
    , m_changed(std::move(changed))
{
    m_answerWait.setSingleShot(true);
    m_answerWait.setInterval(answerPatienceMs);
    connect(&m_answerWait, &QTimer::timeout, this, [this] {
        m_awaitingAnswer = false;
        lookSoon();
    });
    m_connection = qtConnection();
    if (!m_connection)
        return;
    m_id = static_cast<xcb_window_t>(m_window.winId());
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    if (const auto geometry = owned(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_id), nullptr)))
        m_root = geometry->root;
    m_extents = atomNamed(m_connection, "_NET_FRAME_EXTENTS");
    m_state = atomNamed(m_connection, "_NET_WM_STATE");
    m_wmState = atomNamed(m_connection, "WM_STATE");
    m_maximizedVertically = atomNamed(m_connection, "_NET_WM_STATE_MAXIMIZED_VERT");
    m_maximizedHorizontally = atomNamed(m_connection, "_NET_WM_STATE_MAXIMIZED_HORZ");
    m_fullScreen = atomNamed(m_connection, "_NET_WM_STATE_FULLSCREEN");
    m_frameWillBeTold = windowManagerSays(m_connection, m_root, m_extents);
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_window.installEventFilter(this);
}

bool FrameFollower::eventFilter(QObject *watched, QEvent *event)
{
    // A state the program asks for (Qt's, not one Qt learnt from the window manager) stands until
    // the window manager answers it.
    if (watched == &m_window && event->type() == QEvent::WindowStateChange && !event->spontaneous())
        m_stateAsked = true;
    if (watched == &m_window && event->type() == QEvent::ScreenChangeInternal)
        m_screenChanged = true;
    return QObject::eventFilter(watched, event);
}

FrameFollower::~FrameFollower()
{
    if (m_connection)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

std::optional<WindowOnServer> FrameFollower::seen() const
{
    if (!m_connection)
        return std::nullopt;
    // Read again once when the window manager moved its frame between the frame window's tree
    // and its bounds: every change after the first read is followed.
    bool consistent = false;
    std::optional<WindowOnServer> now = read(consistent);
    if (!consistent)
        now = read(consistent);
    return now;
}

std::optional<WindowOnServer> FrameFollower::read(bool &consistent) const
{
    xcb_connection_t *c = m_connection;
    // Asked together, read together: one round trip.
    const auto attributesAsked = xcb_get_window_attributes(c, m_id);
    const auto sizeAsked = xcb_get_geometry(c, m_id);
    const auto placeAsked = xcb_translate_coordinates(c, m_id, m_root, 0, 0);
    const auto extentsAsked = x11::askFrameExtents(c, m_id, m_extents);
    const auto stateAsked = xcb_get_property(c, 0, m_id, m_state, XCB_ATOM_ATOM, 0, 64);
    const auto wmStateAsked = xcb_get_property(c, 0, m_id, m_wmState, m_wmState, 0, 1);
    const auto attributes = owned(xcb_get_window_attributes_reply(c, attributesAsked, nullptr));
    const auto size = owned(xcb_get_geometry_reply(c, sizeAsked, nullptr));
    const auto place = owned(xcb_translate_coordinates_reply(c, placeAsked, nullptr));
    const std::optional<x11::FrameSides> extents = x11::frameExtentsAnswered(c, extentsAsked);
    const auto state = owned(xcb_get_property_reply(c, stateAsked, nullptr));
    const auto wmState = owned(xcb_get_property_reply(c, wmStateAsked, nullptr));
    // After the window: a window framed by then is framed in what is read here.
    const xcb_window_t frameWindow = frameWindowOf();
    const auto frameSize = owned(frameWindow != XCB_WINDOW_NONE
            ? xcb_get_geometry_reply(c, xcb_get_geometry(c, frameWindow), nullptr)
            : nullptr);
    consistent = true;
    if (!attributes || !size || !place)
        return std::nullopt;

    const QRect insideOnServer(place->dst_x, place->dst_y, size->width, size->height);
    WindowOnServer now;
    now.inside = insideOnServer;
    now.iconic = wmState && wmState->format == 32
        && xcb_get_property_value_length(wmState.get()) >= 4
        && *static_cast<const uint32_t *>(xcb_get_property_value(wmState.get())) == iconicState;
    now.shown = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !now.iconic;
    now.stateWrittenByManager = m_stateWrittenByManager;
    if (!m_stateWrittenByManager) {
        const Qt::WindowStates asked = m_window.windowState();
        now.maximizedVertically = asked.testFlag(Qt::WindowMaximized);
        now.maximizedHorizontally = now.maximizedVertically;
        now.fullScreen = asked.testFlag(Qt::WindowFullScreen);
    } else if (state && state->format == 32) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(state.get()));
        const auto *end = atoms + xcb_get_property_value_length(state.get()) / 4;
        const auto holds = [&](xcb_atom_t atom) { return std::find(atoms, end, atom) != end; };
        now.maximizedVertically = holds(m_maximizedVertically);
        now.maximizedHorizontally = holds(m_maximizedHorizontally);
        now.fullScreen = holds(m_fullScreen);
    }
    std::optional<QMargins> drawnAround;
    if (frameSize) {
        // The X border is part of the frame (fluxbox draws its outline so).
        const int border = frameSize->border_width;
        const QRect outer(frameSize->x, frameSize->y, frameSize->width + 2 * border,
            frameSize->height + 2 * border);
        // A frame window that does not hold the window is still being built (KWin maps its
        // frame at 1 x 1 in the screen's corner, and sizes and moves it a moment later), or was
        // moved between the reads.
        if (!outer.contains(insideOnServer)) {
            consistent = false;
            return now;
        }
        drawnAround
            = QMargins(insideOnServer.left() - outer.left(), insideOnServer.top() - outer.top(),
                outer.right() - insideOnServer.right(), outer.bottom() - insideOnServer.bottom());
    }
    if (extents) {
        now.frame = QMargins(extents->left, extents->top, extents->right, extents->bottom);
        // No frame said around a window framed all the same: KWin and mutter say none at first
        // and their own frame later.
        if (now.frame->isNull() && drawnAround && !drawnAround->isNull())
            now.frame.reset();
    } else if (drawnAround) {
        // A window manager that says its frames has not said this one's yet.
        if (!m_frameWillBeTold)
            now.frame = drawnAround;
    } else if (!m_frameWillBeTold) {
        // Not reparented, and nothing said: no frame at all.
        now.frame = QMargins();
    }
    return now;
}

// The frame window (the client's ancestor whose parent is the root), whose changes are followed
// from then on: a window manager that moves or sizes its frame a moment after the window (KWin)
// says nothing to the window itself. None while the window is a child of the root.
xcb_window_t FrameFollower::frameWindowOf() const
{
    xcb_window_t ancestor = m_id;
    for (;;) {
        const auto tree = owned(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, ancestor), nullptr));
        if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            break;
        ancestor = tree->parent;
    }
    if (ancestor == m_id)
        return XCB_WINDOW_NONE;
    if (ancestor != m_frameWindow) {
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // Checked and discarded: a frame destroyed meanwhile is no error of the program's.
        xcb_discard_reply(m_connection,
            xcb_change_window_attributes_checked(m_connection, ancestor, XCB_CW_EVENT_MASK, &events)
                .sequence);
        m_frameWindow = ancestor;
    }
    return ancestor;
}

void FrameFollower::place(const QRect &wanted, bool sized, bool askedBeforeMapping)
{
    Round round;
    round.wanted = wanted;
    round.sized = sized;
    if (askedBeforeMapping) {
        round.askedCorner = wanted.topLeft();
        round.askedBeforeMapping = true;
    }
    m_round = round;
    m_placedAt.reset();
    m_sizeImposed = false;
    lookSoon();
}

void FrameFollower::lookSoon()
{
    if (m_lookQueued || !m_connection)
        return;
    m_lookQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_lookQueued)
                look();
        },
        Qt::QueuedConnection);
}

void FrameFollower::lookIfDue()
{
    if (m_lookQueued)
        look();
}

void FrameFollower::look()
{
    m_lookQueued = false;
    const std::optional<WindowOnServer> now = seen();
    if (now && now->shown) {
        if (m_normalWhenLastShown != now->normal())
            qCDebug(placementTrace)
                << m_id << "shown" << now->outer() << "maximized" << now->maximizedVertically
                << now->maximizedHorizontally << "full screen" << now->fullScreen
                << "by the window manager" << now->stateWrittenByManager;
        // A window manager that maximizes or restores a window says the state first, then gives
        // the bounds (openbox, blackbox), now and then in more than one step (fluxbox, which
        // maximizes again a window asked for bounds in between): they are looked at once it has
        // configured the window after that.
        if (m_normalWhenLastShown && *m_normalWhenLastShown != now->normal())
            awaitAnswer();
        m_normalWhenLastShown = now->normal();
    }
    // Placed only in the normal state, once framed: a maximized frame is the window manager's,
    // and a request for bounds would end the maximizing (blackbox takes it so).
    if (m_round && now && now->shown && now->frame && now->normal() && !m_awaitingAnswer)
        step(*m_round, *now, *now->frame);
    else if (!m_round && now && now->shown && now->normal())
        keepPlaced(*now);
    m_changed();
}

bool FrameFollower::standsWhereImposed(const WindowOnServer &now) const
{
    return !m_round && m_placedAt && m_sizeImposed && within(now.outer(), *m_placedAt, 1);
}

bool FrameFollower::resizedByQt(const WindowOnServer &now) const
{
    const QRect outer = now.outer();
    const QSize off = outer.size() - m_placedAt.value_or(outer).size();
    return m_screenChanged && m_placedSized && m_placedAt && outer != *m_placedAt
        && outer.topLeft() == m_placedAt->topLeft() && qAbs(off.width()) <= 1
        && qAbs(off.height()) <= 1;
}

// Placed again where Qt resized the window; any other change since the window was placed is the
// user's or the window manager's.
void FrameFollower::keepPlaced(const WindowOnServer &now)
{
    if (!m_screenChanged || !m_placedAt || now.outer() == *m_placedAt)
        return;
    const bool again = resizedByQt(now);
    m_screenChanged = false;
    if (again) {
        qCDebug(placementTrace) << m_id << "resized by Qt on another screen" << now.outer();
        place(*m_placedAt, true, false);
    }
}

void FrameFollower::step(Round &round, const WindowOnServer &now, const QMargins &frame)
{
    const QRect outer = now.outer();
    qCDebug(placementTrace) << m_id << "seen" << outer << "frame" << frame << "wanted"
                            << round.wanted;
    // What the window can have: its own limits hold whatever was stored, at the scale of the
    // monitor it is wanted on (Qt may have it on another screen a moment).
    const qreal scale = ServerPixels().monitorOf(round.wanted).scale;
    const QSize smallest = ServerPixels::toDesktop(m_window.minimumSize(), scale);
    const QSize largest = ServerPixels::toDesktop(m_window.maximumSize(), scale);
    // As near as the window can be placed at that scale, which is as near as a save keeps the
    // stored bounds: at 1, exactly.
    const int step = settings::placementTolerance(scale);
    QRect wanted = round.wanted;
    if (round.sized) {
        wanted.setSize(
            wanted.size().expandedTo(smallest.grownBy(frame)).boundedTo(largest.grownBy(frame)));
    } else {
        wanted.setSize(outer.size());
    }
    if (within(outer, wanted, step)) {
        finish(outer, wanted);
        return;
    }
    const QPoint off = wanted.topLeft() - outer.topLeft();
    const QSize grow = wanted.size() - outer.size();
    const int across = frame.left() + frame.right() + windowManagerSlack;
    const int down = frame.top() + frame.bottom() + windowManagerSlack;
    // Farther off than a frame explains, a window that was asked for its place stands where the
    // window manager wants it (a tile, the whole screen).
    const bool explained = qAbs(off.x()) <= across && qAbs(off.y()) <= down
        && qAbs(grow.width()) <= across && qAbs(grow.height()) <= down;
    // Moved since a request that asked for no place: the user or a pager moved it, and the bounds
    // are theirs, whatever the window manager did to the size meanwhile (fluxbox grows a moved
    // window).
    if (round.cornerWhenAsked && (outer.topLeft() - *round.cornerWhenAsked).manhattanLength() > 2) {
        finish(outer, wanted, true);
        return;
    }
    if (!round.askedCorner || (round.askedBeforeMapping && explained)) {
        // Not asked yet, or asked only before mapping, a position some window managers read
        // their own way (pekwm takes it for the inside's, as ICCCM lets a window manager place a
        // new window as it likes): asked as the mapped window's request, for what is not right.
        const bool moves = qAbs(off.x()) > step || qAbs(off.y()) > step;
        round.askedCorner = wanted.topLeft();
        round.askedBeforeMapping = false;
        round.cornerWhenAsked = moves ? std::nullopt : std::optional<QPoint>(outer.topLeft());
        ask(moves ? round.askedCorner : std::nullopt,
            round.sized ? std::optional<QSize>(wanted.size().shrunkBy(frame)) : std::nullopt);
        return;
    }
    if (round.correctionsLeft == 0 || !explained) {
        finish(outer, wanted);
        return;
    }
    --round.correctionsLeft;
    // The window manager took the request otherwise than meant, the same way each time: the same
    // request moved by the difference gives what was meant.
    const QPoint corner = *round.askedCorner + off;
    const QSize inside = (now.inside.size() + grow).expandedTo(smallest).boundedTo(largest);
    const bool moves
        = (qAbs(off.x()) > step || qAbs(off.y()) > step) && corner != round.askedCorner;
    const bool resizes = round.sized && inside != now.inside.size();
    if (!moves && !resizes) {
        finish(outer, wanted);
        return;
    }
    if (moves)
        round.askedCorner = corner;
    round.cornerWhenAsked = moves ? std::nullopt : std::optional<QPoint>(outer.topLeft());
    ask(moves ? corner : std::optional<QPoint>(),
        resizes ? std::optional<QSize>(inside) : std::nullopt);
}

void FrameFollower::finish(const QRect &outer, const QRect &wanted, bool movedByOthers)
{
    m_sizeImposed = !movedByOthers
        && (qAbs(outer.width() - wanted.width()) > 1 || qAbs(outer.height() - wanted.height()) > 1);
    qCDebug(placementTrace) << m_id << "placed at" << outer << "wanted" << wanted
                            << "size imposed:" << m_sizeImposed;
    m_placedAt = outer;
    m_placedSized = m_round && m_round->sized;
    m_round.reset();
}

// A configure request of the window's own: with north-west gravity, which Qt names for a window
// whose frame position it was given, the position is the frame's corner.
void FrameFollower::ask(std::optional<QPoint> corner, std::optional<QSize> inside)
{
    uint16_t mask = 0;
    std::array<uint32_t, 4> values{};
    std::size_t count = 0;
    if (corner) {
        mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
        values[count++] = uint32_t(int32_t(corner->x()));
        values[count++] = uint32_t(int32_t(corner->y()));
    }
    if (inside) {
        const QSize size = inside->expandedTo(QSize(1, 1));
        mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
        values[count++] = uint32_t(size.width());
        values[count++] = uint32_t(size.height());
    }
    if (mask == 0)
        return;
    qCDebug(placementTrace) << m_id << "asks" << corner.value_or(QPoint())
                            << inside.value_or(QSize());
    xcb_configure_window(m_connection, m_id, mask, values.data());
    xcb_flush(m_connection);
    awaitAnswer();
}

void FrameFollower::awaitAnswer()
{
    m_awaitingAnswer = true;
    m_answerWait.start();
}

void FrameFollower::askMaximized() const
{
    if (!m_connection)
        return;
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = m_id;
    request.type = m_state;
    constexpr uint32_t add = 1;
    constexpr uint32_t fromApplication = 1;
    request.data.data32[0] = add;
    request.data.data32[1] = m_maximizedVertically;
    request.data.data32[2] = m_maximizedHorizontally;
    request.data.data32[3] = fromApplication;
    xcb_send_event(m_connection, 0, m_root,
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char *>(&request));
    xcb_flush(m_connection);
}

bool FrameFollower::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto *changed = static_cast<const xcb_property_notify_event_t *>(message);
        if (changed->window != m_id)
            break;
        if (changed->atom == m_extents || changed->atom == m_wmState) {
            m_managed = m_managed || changed->atom == m_wmState;
            m_awaitingAnswer = false;
            lookSoon();
        } else if (changed->atom == m_state) {
            if (m_managed) {
                m_stateWrittenByManager = true;
                m_stateAsked = false;
            }
            lookSoon();
        }
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        // The window manager's answer, real or, for a frame it moved, ICCCM's synthetic one.
        const xcb_window_t configured
            = static_cast<const xcb_configure_notify_event_t *>(message)->window;
        if (configured == m_id) {
            m_awaitingAnswer = false;
            lookSoon();
        } else if (configured == m_frameWindow) {
            lookSoon();
        }
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto *reparented = static_cast<const xcb_reparent_notify_event_t *>(message);
        if (reparented->window == m_id) {
            m_managed = m_managed || reparented->parent != m_root;
            lookSoon();
        }
        break;
    }
    case XCB_MAP_NOTIFY:
        if (static_cast<const xcb_map_notify_event_t *>(message)->window == m_id)
            lookSoon();
        break;
    case XCB_UNMAP_NOTIFY:
        if (static_cast<const xcb_unmap_notify_event_t *>(message)->window == m_id)
            lookSoon();
        break;
    default:
        break;
    }
    return false;
}
