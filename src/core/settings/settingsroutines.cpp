#include "core/settings/settingsroutines.h"

#include "core/calendar/pagemodeview.h"
#include "core/profile/profilefile.h"
#include "core/profile/profileinteger.h"
#include "core/profile/profiletext.h"
#include "core/settings/settings.h"
#include "core/settings/settingswindow.h"
#include "core/settings/storednames.h"
#include "core/settings/visiblebounds.h"
#include "core/version.h"

#include <exception>
#include <optional>

namespace settings {

namespace {
// Every key of the file, in the order a save writes them. A key holds a fixed text, one of the
// window's bounds (written only in the normal state) or one of the options; bounds and options
// are read with their default.
struct SettingsKey
{
    QLatin1String section;
    QLatin1String name;
    QLatin1String text = {};
    qint32 Settings::*bound = nullptr;
    bool Settings::*option = nullptr;
    qint32 fallback = 0;
};

constexpr QLatin1String application("Application");
constexpr QLatin1String properties("Properties");

constexpr SettingsKey settingsKeys[] = {
    {application, QLatin1String("ProgramName"), storedProgramName},
    {application, QLatin1String("Version"),
        QLatin1String(dayglassVersion, sizeof dayglassVersion - 1)},
    {properties, QLatin1String("Top"), {}, &Settings::Top, nullptr, 1},
    {properties, QLatin1String("Left"), {}, &Settings::Left, nullptr, 1},
    {properties, QLatin1String("Height"), {}, &Settings::Height, nullptr, 340},
    {properties, QLatin1String("Width"), {}, &Settings::Width, nullptr, 457},
    {properties, QLatin1String("Maximized"), {}, nullptr, &Settings::Maximized, 0},
    {properties, QLatin1String("PageMode"), {}, nullptr, &Settings::PageMode, 0},
    {properties, QLatin1String("SaveOnExit"), {}, nullptr, &Settings::SaveOnExit, 0},
};

// What a save writes to Properties, read from the window once the fixed texts are written: the
// options, and the bounds when the window is in the normal state.
struct PropertiesToWrite
{
    Settings values;
    bool withBounds = false;
};

PropertiesToWrite propertiesOf(const SettingsWindow &window, Settings &settings)
{
    PropertiesToWrite result;
    switch (window.windowStateForSettings()) {
    case SettingsWindow::WindowState::Normal: {
        settings.Maximized = false;
        const QRect bounds = savedBounds(window.outerBounds(), settings,
            window.desktopPixelsPerWindowPixel(), window.knowsItsPosition());
        result.values.Top = bounds.top();
        result.values.Left = bounds.left();
        result.values.Height = bounds.height();
        result.values.Width = bounds.width();
        result.withBounds = true;
        break;
    }
    case SettingsWindow::WindowState::Maximized:
        // The file keeps the last normal bounds.
        settings.Maximized = true;
        break;
    case SettingsWindow::WindowState::FullScreen:
        break;
    }
    result.values.Maximized = settings.Maximized;
    result.values.PageMode = settings.PageMode;
    result.values.SaveOnExit = settings.SaveOnExit;
    return result;
}

bool writeSettings(SettingsWindow &window, Settings &settings)
{
    // Composed whole, then written with one replace: a refused save leaves the file as it was.
    QList<profile::ProfileEntry> entries;
    std::optional<PropertiesToWrite> written;
    for (const SettingsKey &key : settingsKeys) {
        if (!key.bound && !key.option) {
            entries.append({key.section, key.name, key.text});
            continue;
        }
        if (!written)
            written = propertiesOf(window, settings);
        if (key.bound && written->withBounds)
            entries.append({key.section, key.name, QString::number(written->values.*key.bound)});
        else if (key.option)
            entries.append({key.section, key.name,
                written->values.*key.option ? QStringLiteral("1") : QStringLiteral("0")});
    }
    return profile::ProfileFile(window.settingsFilePath()).writeStrings(entries);
}
} // namespace

void LoadSettings(Settings &settings, const QString &path)
{
    // Read once, so that a file replaced during the load cannot give some keys of each version.
    const QByteArray text = profile::ProfileFile(path).readText();
    for (const SettingsKey &key : settingsKeys) {
        if (!key.bound && !key.option)
            continue;
        const qint32 value = profile::profileInteger(
            profile::profileValue(text, QString(key.section), QString(key.name), QString()),
            key.fallback);
        if (key.bound)
            settings.*key.bound = value;
        else
            settings.*key.option = value != 0;
    }
}

void ApplySettings(
    SettingsWindow &window, calendar::PageModeView &pageMode, const Settings &settings)
{
    window.setOuterBounds(visibleBounds(settings, window.screens(), window.titleBarHeight()));
    if (settings.Maximized)
        window.setMaximized();
    window.setSaveOnExitChecked(settings.SaveOnExit);
    pageMode.setPageModeShown(settings.PageMode);
}

void SaveSettings(SettingsWindow &window, Settings &settings)
{
    bool written = false;
    try {
        written = writeSettings(window, settings);
    } catch (const std::exception &) {
        // Memory ran out (a file near 4 MiB is copied a few times over). The rename is the last
        // step that allocates, so the file is as it was: a refused save like any other.
        written = false;
    }
    if (!written) {
        const QString path = window.settingsFilePath();
        throw EIniFileException(path.isEmpty() ? QString(settingsFileName) : path);
    }
}

void ToggleSaveOnExit(SettingsWindow &window, Settings &settings)
{
    settings.SaveOnExit = !window.isSaveOnExitChecked();
    window.setSaveOnExitChecked(settings.SaveOnExit);
}

QString SaveSettingsAtSessionEnd(SettingsWindow &window, Settings &settings)
{
    if (!settings.SaveOnExit)
        return QString();
    try {
        SaveSettings(window, settings);
    } catch (const EIniFileException &refused) {
        return refused.message();
    }
    return QString();
}

} // namespace settings
