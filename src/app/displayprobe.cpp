#include "app/displayprobe.h"

#include "core/platformchoice.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QtGlobal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// A DISPLAY may name a server that is gone: only a completed connection counts.
bool xServerAnswers()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

// The compositor's socket, found as libwayland-client finds it.
bool waylandAnswers()
{
    if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return true;
    QByteArray path = qgetenv("WAYLAND_DISPLAY");
    if (path.isEmpty())
        path = "wayland-0";
    if (!path.startsWith('/')) {
        const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
        if (runtimeDir.isEmpty())
            return false;
        path = runtimeDir + '/' + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    const bool answers
        = ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(socket);
    return answers;
}

// Looks where Qt looks for platform plugins: QT_QPA_PLATFORM_PLUGIN_PATH, the platforms folder
// of each QT_PLUGIN_PATH entry, and Qt's own. Only each plugin's metadata is read, as Qt reads
// it, by name ("Keys"); no plugin is loaded.
bool platformPluginExists(const QByteArray &name)
{
    QStringList folders;
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM_PLUGIN_PATH"))
        folders.append(qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"));
    const QStringList pluginPaths
        = qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString &path : pluginPaths)
        folders.append(path + QStringLiteral("/platforms"));
    folders.append(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));

    const QString wanted = QString::fromLocal8Bit(name);
    for (const QString &folder : folders) {
        const QDir plugins(folder);
        for (const QString &file : plugins.entryList(QDir::Files)) {
            const QPluginLoader plugin(plugins.filePath(file));
            const QJsonArray keys = plugin.metaData()
                                        .value(QStringLiteral("MetaData"))
                                        .toObject()
                                        .value(QStringLiteral("Keys"))
                                        .toArray();
            for (const auto &key : keys) {
                if (key.toString().compare(wanted, Qt::CaseInsensitive) == 0)
                    return true;
            }
        }
    }
    return false;
}

// Sets the chosen platform, and X without shared-memory flushes unless the environment sets that
// already. The window is small and its clock repaints a few characters a second; a shared-memory
// flush costs a round trip to the X server each time, more than sending those pixels does.
void applyPlatformChoice(const PlatformChoice &choice)
{
    if (!choice.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", choice.platform);
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

} // namespace

bool prepareDisplay()
{
    DisplayEnvironment environment;
    environment.chosenPlatform = qgetenv("QT_QPA_PLATFORM");
    environment.display = qgetenv("DISPLAY");
    environment.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    environment.xServerAnswers = xServerAnswers();
    environment.waylandAnswers = waylandAnswers();
    environment.platformPluginExists = platformPluginExists;
    const PlatformChoice choice = choosePlatform(environment);
    if (!choice.displayFound) {
        std::fputs(noDisplayMessage(environment).constData(), stderr);
        return false;
    }
    applyPlatformChoice(choice);
    return true;
}
