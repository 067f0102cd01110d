#pragma once

#include <QRect>
#include <QString>

namespace settings {

// What the settings routines need of the main window. The window implements it; tests
// implement it with a fake.
class SettingsWindow
{
public:
    enum class WindowState { Normal, Minimized, Maximized };

    virtual ~SettingsWindow() = default;

    // Outer bounds, frame included, in screen pixels.
    virtual QRect outerBounds() const = 0;
    virtual void setOuterBounds(const QRect &bounds) = 0;
    virtual WindowState windowStateForSettings() const = 0;
    // Opens maximized; the bounds set before become the restored bounds.
    virtual void setMaximized() = 0;

    virtual bool isSaveOnExitChecked() const = 0;
    virtual void setSaveOnExitChecked(bool checked) = 0;
    // The page-mode check mark and the day page's visibility, set together.
    virtual void setPageModeShown(bool shown) = 0;

    virtual QString settingsFilePath() const = 0;
};

} // namespace settings
