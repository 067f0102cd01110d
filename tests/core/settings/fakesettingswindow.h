#pragma once

#include "core/settings/settingswindow.h"

#include <functional>

// A window as the settings routines see it: bounds, state and the two check marks.
class FakeSettingsWindow : public settings::SettingsWindow
{
public:
    explicit FakeSettingsWindow(QString filePath)
        : path(std::move(filePath))
    { }

    QRect outerBounds() const override
    {
        if (beforeBoundsRead)
            beforeBoundsRead();
        return bounds;
    }
    void setOuterBounds(const QRect &newBounds) override { bounds = newBounds; }
    WindowState windowStateForSettings() const override { return state; }
    void setMaximized() override { state = WindowState::Maximized; }
    bool isSaveOnExitChecked() const override { return saveOnExitChecked; }
    void setSaveOnExitChecked(bool checked) override { saveOnExitChecked = checked; }
    void setPageModeShown(bool shown) override { pageModeShown = shown; }
    QString settingsFilePath() const override { return path; }

    QString path;
    QRect bounds;
    WindowState state = WindowState::Normal;
    bool saveOnExitChecked = false;
    bool pageModeShown = false;
    // Lets a test change the file in the middle of a save.
    std::function<void()> beforeBoundsRead;
};
