#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace about {

// Where a dialog's frame goes the first time it is shown: centred in the screen area, but never
// above or left of the area's top-left corner, so a screen smaller than the dialog still shows
// its title bar and its top-left controls.
QPoint firstPlacement(QSize dialogFrame, QRect screenArea);

// Where the client area goes so that the frame around it lands where firstPlacement puts it;
// the frame is what the window manager draws around the client area.
QPoint firstClientPlacement(QSize client, QMargins frame, QRect screenArea);

} // namespace about
