#include "core/settings/settingsroutines.h"

#include "core/settings/profilefile.h"
#include "core/settings/profileinteger.h"
#include "core/settings/settings.h"
#include "core/settings/settingswindow.h"
#include "core/version.h"

namespace settings {

namespace {
const QString application = QStringLiteral("Application");
const QString properties = QStringLiteral("Properties");

qint32 readInteger(const ProfileFile &file, const QString &key, qint32 fallback)
{
    return profileInteger(file.readString(properties, key, QString()), fallback);
}

bool readBoolean(const ProfileFile &file, const QString &key)
{
    return profileBoolean(file.readString(properties, key, QString()));
}

void write(ProfileFile &file, const QString &section, const QString &key, const QString &value)
{
    if (!file.writeString(section, key, value))
        throw EIniFileException(file.path());
}

void writeInteger(ProfileFile &file, const QString &key, qint32 value)
{
    write(file, properties, key, QString::number(value));
}

void writeBoolean(ProfileFile &file, const QString &key, bool value)
{
    write(file, properties, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
} // namespace

void LoadSettings(Settings &settings, const QString &path)
{
    const ProfileFile file(path);
    settings.Top = readInteger(file, QStringLiteral("Top"), 1);
    settings.Left = readInteger(file, QStringLiteral("Left"), 1);
    settings.Height = readInteger(file, QStringLiteral("Height"), 340);
    settings.Width = readInteger(file, QStringLiteral("Width"), 457);
    settings.Maximized = readBoolean(file, QStringLiteral("Maximized"));
    settings.PageMode = readBoolean(file, QStringLiteral("PageMode"));
    settings.SaveOnExit = readBoolean(file, QStringLiteral("SaveOnExit"));
}

void ApplySettings(SettingsWindow &window, const Settings &settings)
{
    window.setOuterBounds(QRect(settings.Left, settings.Top, settings.Width, settings.Height));
    if (settings.Maximized)
        window.setMaximized();
    window.setSaveOnExitChecked(settings.SaveOnExit);
    window.setPageModeShown(settings.PageMode);
}

void SaveSettings(SettingsWindow &window, Settings &settings)
{
    ProfileFile file(window.settingsFilePath());
    write(file, application, QStringLiteral("ProgramName"), QStringLiteral("Dgls141.exe"));
    write(file, application, QStringLiteral("Version"), QLatin1String(dayglassVersion));
    switch (window.windowStateForSettings()) {
    case SettingsWindow::WindowState::Normal: {
        settings.Maximized = false;
        const QRect bounds = window.outerBounds();
        writeInteger(file, QStringLiteral("Top"), bounds.top());
        writeInteger(file, QStringLiteral("Left"), bounds.left());
        writeInteger(file, QStringLiteral("Height"), bounds.height());
        writeInteger(file, QStringLiteral("Width"), bounds.width());
        break;
    }
    case SettingsWindow::WindowState::Maximized:
        // The file keeps the last normal bounds.
        settings.Maximized = true;
        break;
    case SettingsWindow::WindowState::Minimized:
        break;
    }
    writeBoolean(file, QStringLiteral("Maximized"), settings.Maximized);
    writeBoolean(file, QStringLiteral("PageMode"), settings.PageMode);
    writeBoolean(file, QStringLiteral("SaveOnExit"), settings.SaveOnExit);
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
