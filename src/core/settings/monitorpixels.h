#pragma once

#include <QList>
#include <QRect>

namespace settings {

// One monitor of the desktop in the desktop's own pixels, as the X server, the window manager and
// xwininfo give them: the screen pixels the settings file keeps, one unit on every monitor. Qt
// draws a window on a monitor at that monitor's scale and gives its geometry in pixels of its own
// (logical pixels): each monitor keeps its corner in Qt's view and shrinks by its scale, so that
// monitors of different scales leave gaps or overlap there, never on the desktop.
struct Monitor
{
    QRect geometry;
    // The part windows may use (without panels); all of it when empty.
    QRect available;
    // Desktop pixels per pixel of a window's own on this monitor.
    qreal scale = 1;
};

// The monitor in Qt's view: its corner, its size divided by its scale, rounded as Qt rounds it.
QRect logicalGeometry(const Monitor &monitor);

// A top-level window's rectangle on `monitor` in Qt's pixels, and back: its corner measured from
// the monitor's corner and scaled, its size scaled, each rounded to a whole pixel as Qt rounds
// them. Only on the monitor a window stands on is its rectangle what Qt makes of it.
QRect toLogical(const QRect &desktop, const Monitor &monitor);
QRect toDesktop(const QRect &logical, const Monitor &monitor);

// The monitor a window with these desktop bounds stands on, by its index: the one holding its
// centre, as Qt decides which monitor a window is on; else the one it overlaps most (a window
// whose centre is in no monitor, off an edge or in a corner the monitors leave); -1 when it
// touches none.
qsizetype monitorOf(const QRect &desktop, const QList<Monitor> &monitors);

// How far, in desktop pixels, a place or a size that Qt is given in pixels of the window's own on a
// monitor of `scale` can come out from the desktop number it was converted from: at a scale of s
// only every s-th desktop pixel is a whole pixel of the window's. None at 1, one at 1.5 and 2.
int placementTolerance(qreal scale);

} // namespace settings
