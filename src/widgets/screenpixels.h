#pragma once

#include "core/settings/visiblebounds.h"

#include <QRect>

class QScreen;

// Qt gives a screen's size in logical pixels rounded from its device pixels: a screen 1280 pixels
// wide at a device pixel ratio of 3.5 is 366 logical pixels, which are 1281 device pixels, and a
// window that wide would not fit on it. This is the part of a logical area whose size, in device
// pixels, fits on any screen the rounded size can come from.
QRect areaWithinDevicePixels(const QRect &logical, qreal devicePixelRatio);

// The screen, and the part windows may use, as far as whole logical pixels surely cover them.
settings::ScreenArea screenAreaOf(const QScreen &screen);
