#pragma once

#include "core/failure.h"

namespace calendar {
class PageModeView;
}

namespace settings {

class SettingsWindow;
struct Settings;

// A save to the settings file was refused; the file is as it was before the save.
class EIniFileException : public Failure
{
public:
    explicit EIniFileException(const QString &path)
        : Failure(QStringLiteral("Unable to write to %1").arg(path))
    { }
};

// Reads the file; a missing file, key or unreadable value gives the key's default.
void LoadSettings(Settings &settings, const QString &path);
// Moves, sizes and configures the window, which is not yet visible; bounds the desktop cannot
// show are brought onto it (see visibleBounds()).
void ApplySettings(
    SettingsWindow &window, calendar::PageModeView &pageMode, const Settings &settings);
// Writes every key of the settings in one replace of the file, or throws EIniFileException and
// leaves the file as it was, whatever refused it (memory running out too). Without a usable path
// (no home folder) every save is refused.
void SaveSettings(SettingsWindow &window, Settings &settings);
// The session ends or the program was told to stop: saves when the option is on. No dialog can
// hold the ending, so a refused write is returned as its message instead; empty when none.
QString SaveSettingsAtSessionEnd(SettingsWindow &window, Settings &settings);
// The "Save Settings on Exit" command: flips the option and its check mark, writes nothing.
void ToggleSaveOnExit(SettingsWindow &window, Settings &settings);

} // namespace settings
