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
    // Full screen, like minimized, is no normal state: a save writes no bounds for it.
    enum class WindowState : std::uint8_t { Normal, Minimized, Maximized, FullScreen };

    virtual ~SettingsWindow() = default;

    // Outer bounds, frame included, in screen pixels.
    virtual QRect outerBounds() const = 0;
    virtual void setOuterBounds(const QRect &bounds) = 0;
    // Device pixels per screen pixel, which tells how exactly outerBounds() reads back.
    virtual qreal devicePixelsPerScreenPixel() const = 0;
    // Every screen of the desktop, the primary one first.
    virtual QList<ScreenArea> screens() const = 0;
    virtual WindowState windowStateForSettings() const = 0;
    // Opens maximized; the bounds set before become the restored bounds.
    virtual void setMaximized() = 0;

    virtual bool isSaveOnExitChecked() const = 0;
    virtual void setSaveOnExitChecked(bool checked) = 0;

    virtual QString settingsFilePath() const = 0;
};

} // namespace settings
