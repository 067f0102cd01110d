#include "core/settings/monitorpixels.h"

#include <QtMath>
#include <cmath>

namespace settings {

namespace {
// As Qt scales a top-level window's geometry (qhighdpiscaling): about the monitor's corner,
// QPoint * qreal and QSize * qreal, which round each number to the nearest pixel.
QRect scaled(const QRect &rect, qreal factor, QPoint origin)
{
    return QRect((rect.topLeft() - origin) * factor + origin, rect.size() * factor);
}

qint64 overlapArea(const QRect &a, const QRect &b)
{
    const QRect common = a & b;
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}
} // namespace

QRect logicalGeometry(const Monitor &monitor)
{
    return QRect(monitor.geometry.topLeft(), monitor.geometry.size() * (1 / monitor.scale));
}

QRect toLogical(const QRect &desktop, const Monitor &monitor)
{
    return scaled(desktop, 1 / monitor.scale, monitor.geometry.topLeft());
}

QRect toDesktop(const QRect &logical, const Monitor &monitor)
{
    return scaled(logical, monitor.scale, monitor.geometry.topLeft());
}

qsizetype monitorOf(const QRect &desktop, const QList<Monitor> &monitors)
{
    // An empty window still stands at its corner.
    const QRect bounds(desktop.topLeft(), desktop.size().expandedTo(QSize(1, 1)));
    for (qsizetype index = 0; index < monitors.size(); ++index) {
        if (monitors[index].geometry.contains(bounds.center()))
            return index;
    }
    qsizetype most = -1;
    qint64 mostArea = 0;
    for (qsizetype index = 0; index < monitors.size(); ++index) {
        const qint64 area = overlapArea(bounds, monitors[index].geometry);
        if (area > mostArea) {
            most = index;
            mostArea = area;
        }
    }
    return most;
}

int placementTolerance(qreal scale)
{
    // Qt's pixel is within half a pixel of its own of the number asked (s / 2 desktop pixels),
    // and rounding it to the desktop adds up to half a pixel more; at a whole scale both land on
    // whole pixels, so the distance is a whole number no more than s / 2.
    const qreal whole = std::round(scale);
    if (qAbs(scale - whole) < 1e-9)
        return int(whole) / 2;
    return qFloor(scale / 2 + 0.5);
}

} // namespace settings
