#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace about {

// Where a dialog's frame goes the first time it is shown: centred on its owner's frame (on the
// screen area when it has none), moved onto the screen area as far as it fits there, and never
// above or left of the area's top-left corner, so a screen smaller than the dialog still shows
// its title bar and its top-left controls.
QPoint firstPlacement(QSize dialogFrame, QRect ownerFrame, QRect screenArea);

} // namespace about
