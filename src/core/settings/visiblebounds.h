#pragma once

#include <QList>
#include <QRect>

namespace settings {

struct Monitor;
struct Settings;

// One screen of the desktop: all of it, and the part windows may use (without panels).
struct ScreenArea
{
    QRect geometry;
    QRect available;
};

// Each monitor's real area on the desktop, in the desktop's own pixels, the primary first: the
// areas visibleBounds() judges stored bounds by. Qt's view of them is no such area where the
// monitors' scales differ: a monitor at 2 to the right of one at 1 covers only half its width and
// height there, from its corner, and a place wholly on it would be taken for off-screen.
QList<ScreenArea> screenAreasOf(const QList<Monitor> &monitors);

// The bounds a window is given for the stored ones, computed without overflow for any 32-bit
// values. The outer size is limited to the bounding rectangle of all screens, as a window may
// grow no larger; an empty or negative size is left for the window's own minimum. Stored bounds
// that lie entirely outside every screen (a monitor unplugged since the save, a damaged file)
// would open the window where nobody can reach it: they are moved onto the primary (first)
// screen's available area, centred, keeping their size where it fits. Bounds whose title bar (the
// top `titleBarHeight` pixels; none when 0) lies partly outside the available areas, under a
// panel or above the screen, are moved just enough to bring it into the nearest one. Everything
// else is applied as stored.
QRect visibleBounds(const Settings &stored, const QList<ScreenArea> &screens, int titleBarHeight);

// The bounds a save writes. A window that cannot know its position (a Wayland client) writes back
// the position that was read. A window whose own pixels are `windowScale` screen pixels each is
// placed and sized only as near the stored bounds as placementTolerance() says (at 2, every second
// pixel; at 1.5, rounded apart); a number within that of the stored one is the stored one, so that
// a start and a save give back what was read.
QRect savedBounds(
    const QRect &current, const Settings &stored, qreal windowScale, bool positionKnown);

} // namespace settings
