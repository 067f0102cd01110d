#include "app/displayprobe.h"
#include "fakexserver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {
// A Unix socket that listens at a path, as a compositor's does; closed when it goes.
class ListeningSocket
{
public:
    explicit ListeningSocket(const QByteArray &path)
        : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (m_fd < 0 || path.size() >= qsizetype(sizeof address.sun_path))
            return;
        qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
        m_listening
            = ::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
            && ::listen(m_fd, 4) == 0;
    }
    ~ListeningSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ListeningSocket(const ListeningSocket &) = delete;
    ListeningSocket &operator=(const ListeningSocket &) = delete;

    bool isListening() const { return m_listening; }

private:
    int m_fd;
    bool m_listening = false;
};
} // namespace

// The probe before the application starts: a Wayland-only session, with no X server, is found by
// its compositor's socket and gets the Wayland platform; a name with no compositor behind it is no
// display. An X server that resets when its last client leaves neither fails the probe nor the
// connection after it.
class TestDisplayProbe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void waylandOnlySession_data();
    void waylandOnlySession();
    void resettingXServer_data();
    void resettingXServer();
};

void TestDisplayProbe::init()
{
    for (const char *name :
        {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"})
        qunsetenv(name);
}

void TestDisplayProbe::waylandOnlySession_data()
{
    QTest::addColumn<bool>("absolutePath");
    QTest::addColumn<bool>("listening");
    QTest::newRow("socket named in the runtime folder") << false << true;
    QTest::newRow("socket given by its whole path") << true << true;
    QTest::newRow("no compositor behind the name") << false << false;
}

void TestDisplayProbe::waylandOnlySession()
{
    QFETCH(bool, absolutePath);
    QFETCH(bool, listening);

    QTemporaryDir runtimeDir;
    const QByteArray socketName = "wayland-dayglass-test";
    const QByteArray socketPath = QFile::encodeName(runtimeDir.path()) + '/' + socketName;
    std::optional<ListeningSocket> compositor;
    if (listening) {
        compositor.emplace(socketPath);
        QVERIFY(compositor->isListening());
    }
    if (absolutePath) {
        qputenv("WAYLAND_DISPLAY", socketPath);
    } else {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
        qputenv("WAYLAND_DISPLAY", socketName);
    }

    QCOMPARE(prepareDisplay().found(), listening);
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), listening ? QByteArray("wayland") : QByteArray());
}

void TestDisplayProbe::resettingXServer_data()
{
    QTest::addColumn<int>("droppedFirst");
    QTest::addColumn<int>("servedAtMost");
    QTest::addColumn<bool>("found");
    QTest::newRow("the probe stays connected while the program connects") << 0 << 1000 << true;
    QTest::newRow("a reset in progress is waited out") << 3 << 1000 << true;
    QTest::newRow("a server that drops every connection is no display") << 0 << 0 << false;
}

void TestDisplayProbe::resettingXServer()
{
    QFETCH(int, droppedFirst);
    QFETCH(int, servedAtMost);
    QFETCH(bool, found);
    const FakeXServer server(droppedFirst, servedAtMost);
    QVERIFY(server.isListening());
    qputenv("DISPLAY", server.display());

    PreparedDisplay display = prepareDisplay();
    QCOMPARE(display.found(), found);
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), found ? QByteArray("xcb") : QByteArray());
    if (!found)
        return;
    // The probe's goodbye, had it come first, would make the server drop this one.
    xcb_connection_t *program = xcb_connect(nullptr, nullptr);
    QCOMPARE(xcb_connection_has_error(program), 0);
    xcb_disconnect(program);
    display.opened();
    QCOMPARE(server.served(), 2);
}

QTEST_APPLESS_MAIN(TestDisplayProbe)
#include "tst_displayprobe.moc"
