/*
 * Reads a window's frame and place from the X server and reports later changes of the frame. The
 * static functions query on demand, and askExtents() with extentsAnswered() also serve callers
 * that bring their own connection. An object adds a native event filter on Qt's connection: a new
 * value of its window's frame property leads to current(), then to the callback. When Qt does not
 * run on xcb, the constructor stops before installing the filter.
 */
#include "widgets/placement/x11frame.h"

#include "widgets/x11replies.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <algorithm>

namespace {
using x11::atomNamed;
using x11::owned;

xcb_window_t rootOf(xcb_connection_t *connection, xcb_window_t window)
{
    // Any geometry reply names the root of the window's screen, which spares a walk through the
    // screens.
    const auto reply
        = owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    return reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
}

// Whether a window manager runs whose list of what it supports names `extents`.
bool windowManagerSays(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t extents)
{
    const auto check = owned(xcb_get_property_reply(connection,
        xcb_get_property(connection, 0, root, atomNamed(connection, "_NET_SUPPORTING_WM_CHECK"),
            XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    if (!check || xcb_get_property_value_length(check.get()) != 4)
        return false;
    // The length is counted in 32-bit units, so up to 4096 atoms are read.
    const auto supported = owned(xcb_get_property_reply(connection,
        xcb_get_property(
            connection, 0, root, atomNamed(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096),
        nullptr));
    if (!supported || supported->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(supported.get()));
    // The length is in bytes, four to an atom: 240 bytes make 60 atoms.
    const int count = xcb_get_property_value_length(supported.get()) / 4;
    return std::find(atoms, atoms + count, extents) != atoms + count;
}

xcb_connection_t *qtConnection()
{
    const auto *x11
        = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 && QGuiApplication::platformName() == QLatin1String("xcb") ? x11->connection()
                                                                          : nullptr;
}
} // namespace

// Sending is kept apart from reading the reply, so that a caller can send other requests in
// between and wait once.
xcb_get_property_cookie_t X11Frame::askExtents(
    xcb_connection_t *connection, xcb_window_t window, xcb_atom_t extents)
{
    return xcb_get_property(connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4);
}

std::optional<QMargins> X11Frame::extentsAnswered(
    xcb_connection_t *connection, xcb_get_property_cookie_t asked, qreal ratio)
{
    const auto reply = owned(xcb_get_property_reply(connection, asked, nullptr));
    // Four 32-bit values make 16 bytes; an absent property has format 0 and gives nothing, which
    // differs from a frame of zero width.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    // Left, right, top, bottom, in device pixels.
    const auto *value = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    const auto scaled = [ratio](uint32_t pixels) { return qRound(pixels / ratio); };
    // QMargins takes left, top, right, bottom, so the middle values change places: 4, 4, 30, 4 at
    // ratio 2 become left 2, top 15, right 2, bottom 2.
    return QMargins(scaled(value[0]), scaled(value[2]), scaled(value[1]), scaled(value[3]));
}

std::optional<QMargins> X11Frame::toldFrameOf(const QWidget &window)
{
    xcb_connection_t *connection = qtConnection();
    // internalWinId() is 0 while there is no native window; winId() would create one as a side
    // effect of a mere query.
    if (!connection || !window.internalWinId())
        return std::nullopt;
    const xcb_get_property_cookie_t asked = askExtents(connection,
        xcb_window_t(window.internalWinId()), atomNamed(connection, "_NET_FRAME_EXTENTS"));
    return extentsAnswered(connection, asked, window.devicePixelRatioF());
}

std::optional<QRect> X11Frame::insideOnServer(const QWidget &window)
{
    xcb_connection_t *connection = qtConnection();
    if (!connection || !window.internalWinId())
        return std::nullopt;
    const auto id = xcb_window_t(window.internalWinId());
    const auto attributes = owned(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, id), nullptr));
    // Viewable means that the window and all its ancestors are mapped, so a window hidden along
    // with its frame gives nothing.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return std::nullopt;
    const auto size
        = owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    if (!size)
        return std::nullopt;
    // The geometry's own position is relative to the parent, which may be the window manager's
    // frame, so the inside's origin is translated to root coordinates.
    const auto place = owned(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, size->root, 0, 0), nullptr));
    if (!place)
        return std::nullopt;
    const qreal ratio = window.devicePixelRatioF();
    const auto scaled = [ratio](int pixels) { return qRound(pixels / ratio); };
    return QRect(
        scaled(place->dst_x), scaled(place->dst_y), scaled(size->width), scaled(size->height));
}

std::optional<QRect> X11Frame::shownInside(const QWidget &window)
{
    // Qt's geometry stands in only where there is no X; on X a window that is not viewable gives
    // nothing instead.
    if (!qtConnection())
        return window.geometry();
    return insideOnServer(window);
}

QRect X11Frame::outerBoundsOf(const QWidget &window)
{
    const std::optional<QMargins> told = toldFrameOf(window);
    const std::optional<QRect> inside = insideOnServer(window);
    // The server's values are used only as a pair. An inside of 800 × 600 at (100, 130) with
    // margins 2, 30, 2, 2 gives 804 × 632 at (98, 100).
    return told && inside ? inside->marginsAdded(*told) : window.frameGeometry();
}

X11Frame::X11Frame(QWidget &window, std::function<void(const QMargins &)> told)
    : m_window(window)
    , m_told(std::move(told))
{
    const auto *x11
        = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    m_connection = x11->connection();
    m_id = static_cast<xcb_window_t>(m_window.winId());
    m_extents = atomNamed(m_connection, "_NET_FRAME_EXTENTS");
    // Decided once, here: a window manager started later does not change it.
    m_frameWillBeTold = windowManagerSays(m_connection, rootOf(m_connection, m_id), m_extents);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11Frame::~X11Frame()
{
    // The filter was installed only if a connection was found, and must be gone before the object
    // is.
    if (m_connection)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

std::optional<QMargins> X11Frame::current() const
{
    if (!m_connection)
        return std::nullopt;
    return extentsAnswered(
        m_connection, askExtents(m_connection, m_id, m_extents), m_window.devicePixelRatioF());
}

void X11Frame::resizeInside(const QSize &inside) const
{
    if (!m_connection)
        return;
    const qreal ratio = m_window.devicePixelRatioF();
    // X refuses a width or height of 0, hence the minimum of 1. An inside of 400 × 300 at ratio
    // 1.5 is asked for as 600 × 450 device pixels.
    const uint32_t size[] = {uint32_t(qMax(1, qRound(inside.width() * ratio))),
        uint32_t(qMax(1, qRound(inside.height() * ratio)))};
    // Only the size bits are set, so the request names no position.
    xcb_configure_window(
        m_connection, m_id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_flush(m_connection);
}

bool X11Frame::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client and is masked off before the type is
    // compared.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *changed = static_cast<const xcb_property_notify_event_t *>(message);
    // A deleted property is passed over, so the callback's owner keeps the last frame it was told.
    if (changed->window != m_id || changed->atom != m_extents
        || changed->state != XCB_PROPERTY_NEW_VALUE)
        return false;
    if (const std::optional<QMargins> frame = current())
        m_told(*frame);
    // Returning false even for a matching event leaves it to Qt, which may need it too.
    return false;
}
