#include "core/settings/settingsfilepath.h"

#include "core/settings/storednames.h"

#include <QDir>

namespace settings {

QString userSettingsPath()
{
    // The XDG base-directory rule, read directly: QStandardPaths answers differently in test
    // mode, and QDir::isAbsolutePath() would also take Qt resource paths such as ":/x".
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString base
        = configHome.startsWith(u'/') ? configHome : QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/dayglass/") + settingsFileName);
}

} // namespace settings
