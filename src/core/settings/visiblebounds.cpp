#include "core/settings/visiblebounds.h"

#include "core/settings/monitorpixels.h"
#include "core/settings/settings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace settings {

namespace {
constexpr qint64 greatest = std::numeric_limits<qint32>::max();

// One side of a rectangle in 64 bits: where it starts and how far it reaches.
struct Span
{
    qint64 begin = 0;
    qint64 length = 0;

    qint64 end() const { return begin + length; }
    bool overlaps(const Span &other) const { return begin < other.end() && other.begin < end(); }
};

Span horizontal(const QRect &rect)
{
    return {rect.left(), rect.width()};
}

Span vertical(const QRect &rect)
{
    return {rect.top(), rect.height()};
}

// The bounding rectangle of all screens.
QRect desktopOf(const QList<ScreenArea> &screens)
{
    QRect desktop;
    for (const ScreenArea &screen : screens)
        desktop |= screen.geometry;
    return desktop;
}

// A stored size between nothing and `limit`.
qint64 limitedSize(qint32 stored, qint64 limit)
{
    return std::clamp<qint64>(stored, 0, limit);
}

// The part of the desktop windows may use on `screen`.
QRect usableArea(const ScreenArea &screen)
{
    return screen.available.isEmpty() ? screen.geometry : screen.available;
}

// How much of `strip` the usable areas cover; they do not overlap, as screens do not.
qint64 coveredArea(const QRect &strip, const QList<ScreenArea> &screens)
{
    qint64 covered = 0;
    for (const ScreenArea &screen : screens) {
        const QRect common = strip & usableArea(screen);
        covered += qint64(common.width()) * common.height();
    }
    return covered;
}

// The least move of `bounds` that brings a strip of `stripHeight` at its top (the title bar)
// into `area`; a strip wider than the area starts at its left edge.
QPoint moveIntoArea(const QRect &bounds, int stripHeight, const QRect &area)
{
    const qint64 left = std::clamp<qint64>(bounds.left(), area.left(),
        std::max<qint64>(area.left(), qint64(area.right()) + 1 - bounds.width()));
    const qint64 top = std::clamp<qint64>(bounds.top(), area.top(),
        std::max<qint64>(area.top(), qint64(area.bottom()) + 1 - stripHeight));
    return QPoint(int(left - bounds.left()), int(top - bounds.top()));
}

// A title bar under a panel or above the screen cannot be grabbed: the window is moved just
// enough to bring it into the nearest usable area. Bounds whose title bar is usable stay as they
// are, and so do those of a window with no title bar known.
QRect withReachableTitleBar(
    const QRect &bounds, const QList<ScreenArea> &screens, int titleBarHeight)
{
    if (titleBarHeight <= 0)
        return bounds;
    const int stripHeight = std::min(titleBarHeight, std::max(bounds.height(), 1));
    const QRect titleBar(bounds.left(), bounds.top(), std::max(bounds.width(), 1), stripHeight);
    if (coveredArea(titleBar, screens) == qint64(titleBar.width()) * titleBar.height())
        return bounds;
    std::optional<QPoint> least;
    for (const ScreenArea &screen : screens) {
        const QPoint move = moveIntoArea(titleBar, stripHeight, usableArea(screen));
        if (!least || move.manhattanLength() < least->manhattanLength())
            least = move;
    }
    return bounds.translated(*least);
}

} // namespace

QList<ScreenArea> screenAreasOf(const QList<Monitor> &monitors)
{
    QList<ScreenArea> areas;
    areas.reserve(monitors.size());
    for (const Monitor &monitor : monitors)
        areas.append({monitor.geometry, monitor.available});
    return areas;
}

QRect visibleBounds(const Settings &stored, const QList<ScreenArea> &screens, int titleBarHeight)
{
    if (screens.isEmpty()) {
        // Nothing to fit: only keep the rectangle within what QRect can hold.
        return QRect(stored.Left, stored.Top,
            int(limitedSize(stored.Width, greatest - std::max<qint64>(stored.Left, 0))),
            int(limitedSize(stored.Height, greatest - std::max<qint64>(stored.Top, 0))));
    }
    const QRect desktop = desktopOf(screens);
    const qint64 width = limitedSize(stored.Width, desktop.width());
    const qint64 height = limitedSize(stored.Height, desktop.height());

    // An empty window still stands at its position: it is on a screen when that point is.
    const Span across{stored.Left, std::max<qint64>(width, 1)};
    const Span down{stored.Top, std::max<qint64>(height, 1)};
    const bool onSomeScreen
        = std::any_of(screens.begin(), screens.end(), [&](const ScreenArea &screen) {
              return across.overlaps(horizontal(screen.geometry))
                  && down.overlaps(vertical(screen.geometry));
          });
    // On a screen, the position is within the desktop and the size no larger: QRect holds it.
    if (onSomeScreen)
        return withReachableTitleBar(
            QRect(stored.Left, stored.Top, int(width), int(height)), screens, titleBarHeight);

    const QRect area = usableArea(screens.front());
    const QSize size
        = QSize(int(width), int(height)).boundedTo(area.size()).expandedTo(QSize(1, 1));
    QRect moved(QPoint(0, 0), size);
    moved.moveCenter(area.center());
    return moved;
}

QRect savedBounds(
    const QRect &current, const Settings &stored, qreal windowScale, bool positionKnown)
{
    QRect saved = current;
    if (!positionKnown)
        saved.moveTopLeft(QPoint(stored.Left, stored.Top));
    const int tolerance = placementTolerance(windowScale);
    if (tolerance == 0)
        return saved;
    const auto exact = [tolerance](int now, qint32 before) {
        return std::abs(qint64(now) - before) <= tolerance ? before : now;
    };
    return QRect(exact(saved.left(), stored.Left), exact(saved.top(), stored.Top),
        exact(saved.width(), stored.Width), exact(saved.height(), stored.Height));
}

} // namespace settings
