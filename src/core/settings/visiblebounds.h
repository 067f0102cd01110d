#pragma once

#include <QList>
#include <QRect>

namespace settings {

// Stored bounds that lie entirely outside every screen (a monitor unplugged since the save, a
// damaged file) would open the window where nobody can reach it. Only then are they moved onto
// the primary screen's available area, centred, keeping their size where it fits. Bounds that
// touch a screen at all are kept as they are.
QRect visibleBounds(const QRect &bounds, const QList<QRect> &screens, const QRect &primaryArea);

} // namespace settings
