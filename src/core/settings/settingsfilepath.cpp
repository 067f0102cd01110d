#include "core/settings/settingsfilepath.h"

#include "core/settings/storednames.h"

#include <QDir>
#include <QFile>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace settings {

namespace {
// The folder named by the bytes `native`: nothing when they are no absolute path, an empty name
// when they are one whose bytes would not come back from a QString. The XDG base-directory rule is
// read directly: QStandardPaths answers differently in test mode, and QDir::isAbsolutePath() would
// also take Qt resource paths such as
// ":/x".
std::optional<QString> absoluteFolder(const QByteArray &native)
{
    if (!native.startsWith('/'))
        return std::nullopt;
    QString folder = QFile::decodeName(native);
    if (QFile::encodeName(folder) != native)
        return QString();
    return folder;
}

// The home folder: HOME, else the password database (HOME is unset in some service managers'
// and cron's environments). Empty when it cannot be named.
QString homeFolder()
{
    if (const std::optional<QString> home = absoluteFolder(qgetenv("HOME")))
        return *home;
    const passwd *user = ::getpwuid(::getuid());
    if (!user || !user->pw_dir)
        return QString();
    return absoluteFolder(QByteArray(user->pw_dir)).value_or(QString());
}
} // namespace

QString userSettingsPath()
{
    std::optional<QString> base = absoluteFolder(qgetenv("XDG_CONFIG_HOME"));
    if (!base) {
        const QString home = homeFolder();
        base = home.isEmpty() ? QString() : home + QStringLiteral("/.config");
    }
    if (base->isEmpty())
        return QString();
    return QDir::cleanPath(*base + QStringLiteral("/dayglass/") + settingsFileName);
}

} // namespace settings
