#pragma once

#include "core/calendar/pagemodeview.h"
#include "core/settings/settingswindow.h"

#include <functional>

// A window as the settings routines see it: bounds, state, screens and the two check marks.
class FakeSettingsWindow : public settings::SettingsWindow, public calendar::PageModeView
{
public:
    explicit FakeSettingsWindow(QString filePath)
        : path(std::move(filePath))
    { }

    QRect outerBounds() const override
    {
        if (beforeBoundsRead)
            beforeBoundsRead();
        return readBack ? readBack(bounds) : bounds;
    }
    void setOuterBounds(const QRect &newBounds) override { bounds = newBounds; }
    qreal desktopPixelsPerWindowPixel() const override { return windowScale; }
    bool knowsItsPosition() const override { return positionKnown; }
    int titleBarHeight() const override { return titleBar; }
    QList<settings::ScreenArea> screens() const override { return desktop; }
    WindowState windowStateForSettings() const override { return state; }
    void setMaximized() override { state = WindowState::Maximized; }
    bool isSaveOnExitChecked() const override { return saveOnExitChecked; }
    void setSaveOnExitChecked(bool checked) override { saveOnExitChecked = checked; }
    bool isPageModeChecked() const override { return pageModeShown; }
    void setPageModeShown(bool shown) override { pageModeShown = shown; }
    QString settingsFilePath() const override { return path; }

    QString path;
    QRect bounds;
    qreal windowScale = 1;
    bool positionKnown = true;
    int titleBar = 0;
    // One full-HD screen with a panel at its top.
    QList<settings::ScreenArea> desktop = {{QRect(0, 0, 1920, 1080), QRect(0, 30, 1920, 1050)}};
    WindowState state = WindowState::Normal;
    bool saveOnExitChecked = false;
    bool pageModeShown = false;
    // Lets a test change the file in the middle of a save.
    std::function<void()> beforeBoundsRead;
    // How the bounds set read back, when not exactly (the rounding of a fractional scale).
    std::function<QRect(const QRect &)> readBack;
};
