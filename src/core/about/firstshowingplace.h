#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace about {

// Where a dialog's frame goes the first time it is shown: centred in the screen area, but never
// above or left of the area's top-left corner, so a screen smaller than the dialog still shows
// its title bar and its top-left controls.
QPoint firstShowingPlace(QSize dialogFrame, QRect screenArea);

} // namespace about
