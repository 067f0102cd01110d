#include "app/displayprobe.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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
// display.
class TestDisplayProbe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void waylandOnlySession_data();
    void waylandOnlySession();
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

    QCOMPARE(prepareDisplay(), listening);
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), listening ? QByteArray("wayland") : QByteArray());
}

QTEST_APPLESS_MAIN(TestDisplayProbe)
#include "tst_displayprobe.moc"
