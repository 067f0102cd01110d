#include "widgets/placement/serverpixels.h"

#include "widgets/placement/framefollower.h"
#include "widgets/screenpixels.h"
#include "widgets/x11replies.h"

#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <optional>
#include <xcb/randr.h>

namespace {

// RandR's monitors by name, in the desktop's pixels, as Qt names its screens after them. None
// where the server has no RandR 1.5: Qt's view of each screen is the best guess there.
QHash<QString, QRect> randrMonitors(xcb_connection_t *connection, xcb_window_t root)
{
    QHash<QString, QRect> monitors;
    // Asked of a server without the extension, the request would close the connection.
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(connection, &xcb_randr_id);
    if (!randr || !randr->present)
        return monitors;
    xcb_generic_error_t *error = nullptr;
    const auto reply = x11::owned(xcb_randr_get_monitors_reply(
        connection, xcb_randr_get_monitors(connection, root, 1), &error));
    std::free(error);
    if (!reply)
        return monitors;
    auto it = xcb_randr_get_monitors_monitors_iterator(reply.get());
    for (; it.rem; xcb_randr_monitor_info_next(&it)) {
        const auto name = x11::owned(xcb_get_atom_name_reply(
            connection, xcb_get_atom_name(connection, it.data->name), nullptr));
        if (!name)
            continue;
        monitors.insert(QString::fromLatin1(xcb_get_atom_name_name(name.get()),
                            xcb_get_atom_name_name_length(name.get())),
            QRect(it.data->x, it.data->y, it.data->width, it.data->height));
    }
    return monitors;
}

// The work area the window manager gives (_NET_WORKAREA's first, as Qt reads it); none when it
// gives none.
std::optional<QRect> workArea(xcb_connection_t *connection, xcb_window_t root)
{
    const auto reply = x11::owned(xcb_get_property_reply(connection,
        xcb_get_property(connection, 0, root, x11::atomNamed(connection, "_NET_WORKAREA"),
            XCB_ATOM_CARDINAL, 0, 4),
        nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 16)
        return std::nullopt;
    const auto *area = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
}

settings::Monitor monitorOnServer(
    const QScreen &screen, const QHash<QString, QRect> &randr, const std::optional<QRect> &work)
{
    const qreal scale = screen.devicePixelRatio();
    const QRect logical = screen.geometry();
    // Qt keeps a monitor's corner as the desktop has it and divides its size by its scale.
    settings::Monitor monitor;
    monitor.scale = scale;
    monitor.geometry = randr.value(screen.name(), QRect(logical.topLeft(), logical.size() * scale));
    monitor.available = work ? monitor.geometry & *work : monitor.geometry;
    return monitor;
}

} // namespace

ServerPixels::ServerPixels()
{
    QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        m_screens.append(primary);
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != primary)
            m_screens.append(screen);
    }
    xcb_connection_t *connection = FrameFollower::qtConnection();
    if (!connection) {
        for (const QScreen *screen : std::as_const(m_screens)) {
            const settings::ScreenArea area = screenAreaOf(*screen);
            m_monitors.append({area.geometry, area.available, 1});
        }
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const QHash<QString, QRect> randr = randrMonitors(connection, root);
    const std::optional<QRect> work = workArea(connection, root);
    for (const QScreen *screen : std::as_const(m_screens))
        m_monitors.append(monitorOnServer(*screen, randr, work));
}

qsizetype ServerPixels::indexOf(const QRect &desktop) const
{
    const qsizetype on = settings::monitorOf(desktop, m_monitors);
    return on >= 0 || m_monitors.isEmpty() ? on : 0;
}

settings::Monitor ServerPixels::monitorOf(const QRect &desktop) const
{
    const qsizetype on = indexOf(desktop);
    return on >= 0 ? m_monitors[on] : settings::Monitor{};
}

settings::Monitor ServerPixels::monitorOf(const QWidget &window) const
{
    const qsizetype on = m_screens.indexOf(window.screen());
    if (on >= 0)
        return m_monitors[on];
    return m_monitors.isEmpty() ? settings::Monitor{} : m_monitors.front();
}

void ServerPixels::askBeforeMapping(QWidget &window, const QRect &outer, QSize inside) const
{
    QWindow *native = window.windowHandle();
    const qsizetype on = indexOf(outer);
    // Qt turns a window's geometry into the desktop's at the scale and from the corner of the
    // screen it has the window on: the monitor's, which the window is put on first.
    if (on >= 0 && native->screen() != m_screens[on])
        native->setScreen(m_screens[on]);
    const QPoint corner
        = on >= 0 ? settings::toLogical(outer, m_monitors[on]).topLeft() : outer.topLeft();
    window.setGeometry(QRect(corner, inside));
    native->resize(inside);
    native->setFramePosition(corner);
}

qreal ServerPixels::scaleOf(const QWidget &window)
{
    return FrameFollower::onX11() ? window.devicePixelRatioF() : 1;
}

QSize ServerPixels::toDesktop(QSize size, qreal scale)
{
    return size * scale;
}

QMargins ServerPixels::toDesktop(const QMargins &margins, qreal scale)
{
    return {qRound(margins.left() * scale), qRound(margins.top() * scale),
        qRound(margins.right() * scale), qRound(margins.bottom() * scale)};
}

QSize ServerPixels::toWindow(QSize size, qreal scale)
{
    return scale > 0 ? size * (1 / scale) : size;
}
