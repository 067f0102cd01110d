#include "xsmpmanager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <unistd.h>
#include <xcb/xcb.h>

Q_DECLARE_METATYPE(XsmpManager::SaveType)

// The program under a session manager of our own, over a real XSMP connection. With the option
// on, every way a session ends saves exactly once: at the save request before the end, of any
// type, or at the end itself (Die alone, a stop signal after the manager went away). A
// checkpoint of any type saves and the program runs on. A refused save is answered as a
// failure, without a dialog.
class TestSessionManagement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void sessionEndSavesOnce_data();
    void sessionEndSavesOnce();
    void refusedSaveIsAnsweredAsAFailure_data();
    void refusedSaveIsAnsweredAsAFailure();
    void changeAfterCheckpointIsSavedAtTheEnd_data();
    void changeAfterCheckpointIsSavedAtTheEnd();
    void lostManagerLeavesProgramRunning_data();
    void lostManagerLeavesProgramRunning();

private:
    // The program with its settings file holding these bytes, registered with the manager and
    // showing its window.
    bool startProgram(const QByteArray &stored);
    // Waits until the program has ticked its clock once more: its event loop runs.
    bool clockTicks();
    QByteArray settingsFile() const;
    void writeSettingsFile(const QByteArray &bytes, bool readOnly = false) const;
    // A save request answered: true when it was answered as a success, without asking to
    // interact.
    bool saveAnswered(XsmpManager::SaveType type, bool shutdown);
    bool terminate();
    bool ended(int exitCode = 0);
    // The program's window grows by this much through the window manager, as when a user
    // drags its border.
    bool growProgramWindow(int widthChange, int heightChange);

    std::unique_ptr<XsmpManager> m_manager;
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<QProcess> m_program;
    QByteArray m_output;
};

namespace {
const QByteArray optionOn = "[Properties]\nSaveOnExit=1\n";
const QByteArray optionOff = "[Properties]\nLeft=7\n";
// What a save of the program just started makes of optionOn, at this size.
QByteArray savedOptionOn(int height = 340, int width = 457)
{
    return "[Properties]\nSaveOnExit=1\nTop=1\nLeft=1\nHeight=" + QByteArray::number(height)
        + "\nWidth=" + QByteArray::number(width)
        + "\nMaximized=0\nPageMode=0\n[Application]\nProgramName=Dgls141.exe\nVersion=1.41\n";
}
// Put in place of the file after the save before the end: a second save would change it.
const QByteArray marker = "[Properties]\nSaveOnExit=1\nTop=99\n";
constexpr int deadline = 10000;

enum class SessionEnd { LocalSaveThenDie, GlobalSaveThenDie, DieAlone, Terminate };

struct XcbDisconnect
{
    void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

template <typename Reply> std::unique_ptr<Reply, decltype(&std::free)> owned(Reply *reply)
{
    return {reply, &std::free};
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const auto reply = owned(xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window manager's client whose _NET_WM_PID is this process.
std::optional<xcb_window_t> clientOfProcess(
    xcb_connection_t *connection, xcb_window_t root, qint64 processId)
{
    const auto clients = owned(xcb_get_property_reply(connection,
        xcb_get_property(
            connection, 0, root, atom(connection, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 1024),
        nullptr));
    if (!clients)
        return std::nullopt;
    const auto *windows = static_cast<const xcb_window_t *>(xcb_get_property_value(clients.get()));
    const int count = xcb_get_property_value_length(clients.get()) / 4;
    const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");
    for (int index = 0; index < count; ++index) {
        const auto pid = owned(xcb_get_property_reply(connection,
            xcb_get_property(connection, 0, windows[index], pidAtom, XCB_ATOM_CARDINAL, 0, 1),
            nullptr));
        if (pid && xcb_get_property_value_length(pid.get()) == 4
            && *static_cast<const uint32_t *>(xcb_get_property_value(pid.get())) == processId)
            return windows[index];
    }
    return std::nullopt;
}
} // namespace

Q_DECLARE_METATYPE(SessionEnd)

void TestSessionManagement::initTestCase()
{
    // A client that has gone makes the manager's next write fail; that must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    m_manager = std::make_unique<XsmpManager>();
    QVERIFY2(!m_manager->address().isEmpty(), qPrintable(m_manager->error()));
}

void TestSessionManagement::cleanup()
{
    if (m_program && m_program->state() != QProcess::NotRunning) {
        m_program->kill();
        m_program->waitForFinished();
    }
    m_program.reset();
}

QByteArray TestSessionManagement::settingsFile() const
{
    QFile file(m_config->filePath(QStringLiteral("dayglass/Dgls141.ini")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestSessionManagement::writeSettingsFile(const QByteArray &bytes, bool readOnly) const
{
    const QString path = m_config->filePath(QStringLiteral("dayglass/Dgls141.ini"));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    if (readOnly) {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        // Closed for writing also to root, which may write a read-only file: the folder too.
        QFile::setPermissions(
            m_config->filePath(QStringLiteral("dayglass")), QFile::ReadOwner | QFile::ExeOwner);
    }
}

bool TestSessionManagement::startProgram(const QByteArray &stored)
{
    m_config = std::make_unique<QTemporaryDir>();
    if (!QDir(m_config->path()).mkpath(QStringLiteral("dayglass")))
        return false;
    writeSettingsFile(stored);

    m_program = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config->path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(
        QStringLiteral("SESSION_MANAGER"), QString::fromLatin1(m_manager->address()));
    // No stored ICE cookies: the manager accepts local clients by their host.
    environment.insert(QStringLiteral("ICEAUTHORITY"), m_config->filePath(QStringLiteral("none")));
    // The clock trace says when the window is up and the event loop runs.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("dayglass.clock=true"));
    environment.insert(
        QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category}: %{message}"));
    m_program->setProcessEnvironment(environment);
    m_program->setProcessChannelMode(QProcess::MergedChannels);
    m_output.clear();
    m_program->start(QStringLiteral(DAYGLASS_BINARY), {});
    if (!m_program->waitForStarted())
        return false;
    return QTest::qWaitFor([this] { return m_manager->hasClient(); }, deadline) && clockTicks();
}

bool TestSessionManagement::clockTicks()
{
    const qsizetype seen = m_output.count("dayglass.clock: ");
    return QTest::qWaitFor(
               [this, seen] {
                   m_output += m_program->readAll();
                   return m_output.count("dayglass.clock: ") > seen;
               },
               deadline)
        && m_program->state() == QProcess::Running;
}

bool TestSessionManagement::saveAnswered(XsmpManager::SaveType type, bool shutdown)
{
    const int answered = m_manager->savesDone;
    m_manager->requestSave(type, shutdown);
    return QTest::qWaitFor([this, answered] { return m_manager->savesDone > answered; }, deadline)
        && m_manager->savesDone == answered + 1 && m_manager->lastSaveSucceeded
        && m_manager->interactRequests == 0;
}

bool TestSessionManagement::terminate()
{
    // Once the program has gone its id reads 0, and kill(0) would stop this test's own group.
    const auto processId = static_cast<pid_t>(m_program->processId());
    return processId > 0 && ::kill(processId, SIGTERM) == 0;
}

bool TestSessionManagement::ended(int exitCode)
{
    // The manager keeps answering while the program ends.
    const bool stopped
        = QTest::qWaitFor([this] { return m_program->state() == QProcess::NotRunning; }, deadline);
    m_output += m_program->readAll();
    return stopped && m_program->exitStatus() == QProcess::NormalExit
        && m_program->exitCode() == exitCode;
}

bool TestSessionManagement::growProgramWindow(int widthChange, int heightChange)
{
    int screenNumber = 0;
    const XcbConnection connection(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(connection.get()))
        return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int index = 0; index < screenNumber; ++index)
        xcb_screen_next(&screens);
    const std::optional<xcb_window_t> window
        = clientOfProcess(connection.get(), screens.data->root, m_program->processId());
    if (!window)
        return false;
    const auto geometry = owned(xcb_get_geometry_reply(
        connection.get(), xcb_get_geometry(connection.get(), *window), nullptr));
    if (!geometry)
        return false;

    const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection.get(), *window, XCB_CW_EVENT_MASK, &events);
    const uint32_t width = geometry->width + widthChange;
    const uint32_t height = geometry->height + heightChange;
    const std::array<uint32_t, 2> size = {width, height};
    xcb_configure_window(
        connection.get(), *window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size.data());
    xcb_flush(connection.get());
    const bool resized = QTest::qWaitFor(
        [&] {
            while (const auto event = owned(xcb_poll_for_event(connection.get()))) {
                const auto *configured
                    = reinterpret_cast<const xcb_configure_notify_event_t *>(event.get());
                if ((event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY
                    && configured->window == *window && configured->width == width
                    && configured->height == height)
                    return true;
            }
            return false;
        },
        deadline);
    // The program has seen the same event once its event loop turns again.
    return resized && clockTicks();
}

void TestSessionManagement::sessionEndSavesOnce_data()
{
    QTest::addColumn<std::optional<XsmpManager::SaveType>>("saveType");
    QTest::addColumn<bool>("shutdown");
    QTest::addColumn<bool>("saveOnExit");
    const struct
    {
        const char *name;
        std::optional<XsmpManager::SaveType> type;
    } requests[] = {
        {"Local", XsmpManager::SaveType::Local},
        {"Global", XsmpManager::SaveType::Global},
        {"Both", XsmpManager::SaveType::Both},
        {"no save request", std::nullopt},
    };
    for (const auto &request : requests) {
        for (const bool shutdown : {true, false}) {
            // No request and no end: nothing happens to tell apart.
            if (!request.type && !shutdown)
                continue;
            for (const bool saveOnExit : {true, false}) {
                QTest::addRow("%s, %s, option %s", request.name,
                    shutdown ? "then Die" : "a checkpoint", saveOnExit ? "on" : "off")
                    << request.type << shutdown << saveOnExit;
            }
        }
    }
}

void TestSessionManagement::sessionEndSavesOnce()
{
    QFETCH(std::optional<XsmpManager::SaveType>, saveType);
    QFETCH(bool, shutdown);
    QFETCH(bool, saveOnExit);
    const QByteArray stored = saveOnExit ? optionOn : optionOff;
    QVERIFY(startProgram(stored));

    if (saveType) {
        QVERIFY(saveAnswered(*saveType, shutdown));
        QCOMPARE(settingsFile(), saveOnExit ? savedOptionOn() : stored);
    }
    if (!shutdown) {
        QVERIFY2(clockTicks(), m_output.constData());
        QVERIFY(m_manager->hasClient());
        // A second checkpoint is answered as well: the program still follows the session.
        QVERIFY(saveAnswered(*saveType, false));
        return;
    }

    if (saveType)
        writeSettingsFile(marker);
    const QByteArray beforeDie = settingsFile();
    m_manager->die();
    QVERIFY2(ended(), m_output.constData());
    QCOMPARE(settingsFile(), !saveType && saveOnExit ? savedOptionOn() : beforeDie);
    QVERIFY2(!m_output.contains("Unable to write"), m_output.constData());
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->clientGone || !m_manager->hasClient(), deadline);
}

void TestSessionManagement::refusedSaveIsAnsweredAsAFailure_data()
{
    QTest::addColumn<XsmpManager::SaveType>("saveType");
    QTest::addColumn<bool>("shutdown");
    QTest::newRow("Local checkpoint: runs on") << XsmpManager::SaveType::Local << false;
    QTest::newRow("Both checkpoint: runs on") << XsmpManager::SaveType::Both << false;
    QTest::newRow("Local, then Die: ends with status 1") << XsmpManager::SaveType::Local << true;
    QTest::newRow("Global, then Die: ends with status 1") << XsmpManager::SaveType::Global << true;
}

void TestSessionManagement::refusedSaveIsAnsweredAsAFailure()
{
    QFETCH(XsmpManager::SaveType, saveType);
    QFETCH(bool, shutdown);
    QVERIFY(startProgram(optionOn));
    writeSettingsFile(optionOn, true);

    m_manager->requestSave(saveType, shutdown);
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->savesDone, 1, deadline);
    QVERIFY(!m_manager->lastSaveSucceeded);
    // Nothing asks to show a dialog, nor cancels the session's end.
    QCOMPARE(m_manager->interactRequests, 0);
    QVERIFY2(clockTicks(), m_output.constData());
    QCOMPARE(m_output.count("Unable to write to "), 1);

    if (shutdown) {
        m_manager->die();
        QVERIFY2(ended(1), m_output.constData());
        // Reported once: the end does not try a second time.
        QCOMPARE(m_output.count("Unable to write to "), 1);
    } else {
        QVERIFY(m_manager->hasClient());
    }
    QCOMPARE(settingsFile(), optionOn);
}

void TestSessionManagement::changeAfterCheckpointIsSavedAtTheEnd_data()
{
    QTest::addColumn<SessionEnd>("end");
    QTest::newRow("Local, then Die") << SessionEnd::LocalSaveThenDie;
    QTest::newRow("Global, then Die") << SessionEnd::GlobalSaveThenDie;
    QTest::newRow("Die alone") << SessionEnd::DieAlone;
    QTest::newRow("SIGTERM") << SessionEnd::Terminate;
}

void TestSessionManagement::changeAfterCheckpointIsSavedAtTheEnd()
{
    QFETCH(SessionEnd, end);
    QVERIFY(startProgram(optionOn));
    QVERIFY(saveAnswered(XsmpManager::SaveType::Global, false));
    QCOMPARE(settingsFile(), savedOptionOn());

    QVERIFY2(growProgramWindow(40, 30), m_output.constData());
    switch (end) {
    case SessionEnd::LocalSaveThenDie:
        QVERIFY(saveAnswered(XsmpManager::SaveType::Local, true));
        m_manager->die();
        break;
    case SessionEnd::GlobalSaveThenDie:
        QVERIFY(saveAnswered(XsmpManager::SaveType::Global, true));
        m_manager->die();
        break;
    case SessionEnd::DieAlone:
        m_manager->die();
        break;
    case SessionEnd::Terminate:
        QVERIFY(terminate());
        break;
    }
    QVERIFY2(ended(), m_output.constData());
    QCOMPARE(settingsFile(), savedOptionOn(370, 497));
}

void TestSessionManagement::lostManagerLeavesProgramRunning_data()
{
    QTest::addColumn<std::optional<bool>>("saveRequest");
    QTest::newRow("while idle: the stop signal saves") << std::optional<bool>();
    // The program's answer to the save then goes to a socket nobody reads any more.
    QTest::newRow("right after asking for a checkpoint: the stop signal saves")
        << std::optional<bool>(false);
    QTest::newRow("after the save before the end: the stop signal does not save again")
        << std::optional<bool>(true);
}

void TestSessionManagement::lostManagerLeavesProgramRunning()
{
    QFETCH(std::optional<bool>, saveRequest);
    QVERIFY(startProgram(optionOn));
    if (saveRequest == true) {
        QVERIFY(saveAnswered(XsmpManager::SaveType::Local, true));
        writeSettingsFile(marker);
    } else if (saveRequest == false) {
        m_manager->requestSave(XsmpManager::SaveType::Both, false);
    }
    m_manager->breakConnection();

    // Two ticks later it still runs, and is not spinning on the closed socket.
    const QString stat = QStringLiteral("/proc/%1/stat").arg(m_program->processId());
    const auto cpuTicks = [&stat] {
        QFile file(stat);
        if (!file.open(QIODevice::ReadOnly))
            return -1LL;
        const QList<QByteArray> fields = file.readAll().split(')').last().split(' ');
        // After the closing parenthesis: state is field 1, utime 12 and stime 13.
        return fields.value(12).toLongLong() + fields.value(13).toLongLong();
    };
    QVERIFY2(clockTicks(), m_output.constData());
    const long long ticksBefore = cpuTicks();
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY2(clockTicks(), m_output.constData());
    QVERIFY2(clockTicks(), m_output.constData());
    const double cpuShare = double(cpuTicks() - ticksBefore) * 1000.0 / double(sysconf(_SC_CLK_TCK))
        / double(qMax<qint64>(elapsed.elapsed(), 1));
    QVERIFY2(cpuShare < 0.5, qPrintable(QStringLiteral("CPU share %1").arg(cpuShare)));

    // And it still ends as it should on a stop signal, saving once with the option on.
    QVERIFY(terminate());
    QVERIFY2(ended(), m_output.constData());
    QCOMPARE(settingsFile(), saveRequest == true ? marker : savedOptionOn());
}

QTEST_GUILESS_MAIN(TestSessionManagement)
#include "tst_sessionmanagement.moc"
