#pragma once

#include <QMargins>
#include <chrono>
#include <optional>

class QWidget;

// The frame the window manager will put around `window` once it is mapped, asked for before
// mapping (_NET_REQUEST_FRAME_EXTENTS), so that a window can be given the inner size that makes
// its outer size the stored one in one request, before the window manager chooses. Known only on
// X11, under a window manager that answers within `patience`; nothing otherwise. `window` is a
// top-level widget not yet shown; on X11 its native window is created.
std::optional<QMargins> frameExtentsBeforeMapping(
    QWidget &window, std::chrono::milliseconds patience);
