#include "core/settings/visiblebounds.h"

#include <algorithm>

namespace settings {

QRect visibleBounds(const QRect &bounds, const QList<QRect> &screens, const QRect &primaryArea)
{
    const bool onSomeScreen = std::any_of(screens.begin(), screens.end(),
        [&bounds](const QRect &screen) { return screen.intersects(bounds); });
    if (onSomeScreen || primaryArea.isEmpty())
        return bounds;
    const QSize size = bounds.size().boundedTo(primaryArea.size()).expandedTo(QSize(1, 1));
    QRect moved(QPoint(0, 0), size);
    moved.moveCenter(primaryArea.center());
    return moved;
}

} // namespace settings
