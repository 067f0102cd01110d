#pragma once

#include "core/settings/visiblebounds.h"

#include <QList>
#include <QRect>
#include <QString>
#include <cstdint>

namespace settings {

// What the settings routines need of the main window. The window implements it; tests
// implement it with a fake.
class SettingsWindow
{
public:
    // Full screen is no normal state: a save writes no bounds for it and Maximized keeps its
    // value. A window the user minimized still knows the bounds it returns to: it reports the
    // state it returns to, Normal or Maximized, so that a save or an exit while minimized keeps
    // its last normal bounds (or Maximized).
    enum class WindowState : std::uint8_t { Normal, Maximized, FullScreen };

    virtual ~SettingsWindow() = default;

    // Outer bounds, frame included, in screen pixels: the desktop's own, one unit on every
    // monitor (monitorpixels.h).
    virtual QRect outerBounds() const = 0;
    virtual void setOuterBounds(const QRect &bounds) = 0;
    // Screen pixels per pixel of the window's own on the monitor it stands on, which tells how
    // exactly outerBounds() gives back what setOuterBounds() was given: at a scale of 2 the window
    // is sized in steps of two (placementTolerance()).
    virtual qreal desktopPixelsPerWindowPixel() const = 0;
    // False where the platform never tells a window its position (Wayland): outerBounds() then
    // holds a position nobody chose.
    virtual bool knowsItsPosition() const = 0;
    // The height of the title bar the window manager will draw, 0 when it cannot be known.
    virtual int titleBarHeight() const = 0;
    // Every screen of the desktop, the primary one first, in screen pixels.
    virtual QList<ScreenArea> screens() const = 0;
    virtual WindowState windowStateForSettings() const = 0;
    // Opens maximized; the bounds set before become the restored bounds.
    virtual void setMaximized() = 0;

    virtual bool isSaveOnExitChecked() const = 0;
    virtual void setSaveOnExitChecked(bool checked) = 0;

    virtual QString settingsFilePath() const = 0;
};

} // namespace settings
