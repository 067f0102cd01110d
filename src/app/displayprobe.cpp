#include "app/displayprobe.h"

#include "core/platformchoice.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// Whether something listens on the Unix socket of the local X display in DISPLAY, where libxcb
// looks for it: the abstract name first, then the file. A socket that accepts but completes no
// X handshake is no client to the server, so asking starts no reset.
bool localXSocketListens()
{
    char *host = nullptr;
    int number = 0;
    if (xcb_parse_display(nullptr, &host, &number, nullptr) == 0)
        return false;
    const bool local = std::strcmp(host, "") == 0 || std::strcmp(host, "unix") == 0;
    std::free(host);
    if (!local)
        return false;
    const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
    const auto listensAt = [](const QByteArray &name, bool abstract) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const size_t offset = abstract ? 1 : 0;
        std::memcpy(address.sun_path + offset, name.constData(), static_cast<size_t>(name.size()));
        const auto length = static_cast<socklen_t>(
            offsetof(sockaddr_un, sun_path) + offset + static_cast<size_t>(name.size()));
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket < 0)
            return false;
        const bool listens
            = ::connect(socket, reinterpret_cast<const sockaddr *>(&address), length) == 0;
        ::close(socket);
        return listens;
    };
    return listensAt(path, true) || listensAt(path, false);
}

// A server that drops a connection before libxcb has written its greeting makes that write raise
// SIGPIPE, which would end the program without a word: the signal is ignored while probing.
class SigpipeIgnored
{
public:
    SigpipeIgnored()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &m_previous);
    }
    ~SigpipeIgnored() { ::sigaction(SIGPIPE, &m_previous, nullptr); }
    SigpipeIgnored(const SigpipeIgnored &) = delete;
    SigpipeIgnored &operator=(const SigpipeIgnored &) = delete;

private:
    struct sigaction m_previous = {};
};

// A DISPLAY may name a server that is gone: only a completed connection counts. A server that
// resets after its last client left drops those who connect meanwhile, though its socket still
// listens: while it does, the connection is tried again, for a while.
xcb_connection_t *connectToXServer()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    const SigpipeIgnored sigpipeIgnored;
    constexpr auto retryPause = std::chrono::milliseconds(25);
    constexpr int tries = 60; // 1.5 s of resets, far more than one takes
    for (int attempt = 1;; ++attempt) {
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection) == 0)
            return connection;
        xcb_disconnect(connection);
        if (attempt == tries || !localXSocketListens())
            return nullptr;
        std::this_thread::sleep_for(retryPause);
    }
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

// What the program says when Qt fails to open the X or Wayland display the probe found: as when
// none was found. Set while the application object opens the display, and read by the message
// handler, which can reach nothing else.
QByteArray lostDisplayMessage;
QtMessageHandler handlerBeforeOpening = nullptr;

void reportLostDisplay(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg && message.contains(u"no Qt platform plugin could be initialized")) {
        std::fputs(lostDisplayMessage.constData(), stderr);
        std::_Exit(1);
    }
    if (handlerBeforeOpening)
        handlerBeforeOpening(type, context, message);
}

} // namespace

PreparedDisplay::PreparedDisplay(xcb_connection_t *probeConnection)
    : m_found(true)
    , m_probeConnection(probeConnection)
{
    if (!lostDisplayMessage.isNull())
        handlerBeforeOpening = qInstallMessageHandler(reportLostDisplay);
}

PreparedDisplay::~PreparedDisplay()
{
    opened();
}

void PreparedDisplay::opened()
{
    if (m_found && !lostDisplayMessage.isNull()) {
        qInstallMessageHandler(handlerBeforeOpening);
        lostDisplayMessage = QByteArray();
    }
    m_probeConnection.reset();
}

void PreparedDisplay::CloseConnection::operator()(xcb_connection_t *connection) const
{
    xcb_disconnect(connection);
}

PreparedDisplay prepareDisplay()
{
    DisplayEnvironment environment;
    environment.chosenPlatform = qgetenv("QT_QPA_PLATFORM");
    environment.display = qgetenv("DISPLAY");
    environment.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    xcb_connection_t *xConnection = connectToXServer();
    environment.xServerAnswers = xConnection != nullptr;
    environment.waylandAnswers = waylandAnswers();
    environment.platformPluginExists = platformPluginExists;
    const PlatformChoice choice = choosePlatform(environment);
    if (!choice.displayFound) {
        xcb_disconnect(xConnection);
        std::fputs(noDisplayMessage(environment).constData(), stderr);
        return {};
    }
    applyPlatformChoice(choice);
    const QByteArray platform
        = choice.platform.isEmpty() ? environment.chosenPlatform : choice.platform;
    if (platform == "xcb" || platform == "wayland") {
        environment.xServerAnswers = false;
        environment.waylandAnswers = false;
        lostDisplayMessage = noDisplayMessage(environment);
    }
    return PreparedDisplay(xConnection);
}
