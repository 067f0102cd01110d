#include "core/settings/visiblebounds.h"

#include "core/settings/settings.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

bool nearlySame(int current, qint32 stored)
{
    return std::abs(qint64(current) - stored) <= 1;
}
} // namespace

QRect visibleBounds(const Settings &stored, const QList<ScreenArea> &screens)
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
        return QRect(stored.Left, stored.Top, int(width), int(height));

    const ScreenArea &primary = screens.front();
    const QRect area = primary.available.isEmpty() ? primary.geometry : primary.available;
    const QSize size
        = QSize(int(width), int(height)).boundedTo(area.size()).expandedTo(QSize(1, 1));
    QRect moved(QPoint(0, 0), size);
    moved.moveCenter(area.center());
    return moved;
}

QRect savedBounds(const QRect &current, const Settings &stored, qreal devicePixelRatio)
{
    if (devicePixelRatio == std::floor(devicePixelRatio))
        return current;
    const auto exact
        = [](int now, qint32 before) { return nearlySame(now, before) ? before : now; };
    return QRect(exact(current.left(), stored.Left), exact(current.top(), stored.Top),
        exact(current.width(), stored.Width), exact(current.height(), stored.Height));
}

} // namespace settings
