#include "programprocess.h"
#include "xsmpmanager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <pwd.h>
#include <unistd.h>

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
    void describesItselfForARestart();
    void unreachableManagerLeavesProgramRunning();
    void dieAndStopSignalTogetherEndOnce();

private:
    // The program with its settings file holding these bytes, registered with the manager and
    // showing its window.
    bool startProgram(const QByteArray &stored, const QStringList &arguments = {});
    // The same with SESSION_MANAGER naming a manager that is not there.
    bool startProgramWithoutManager(const QByteArray &stored);
    bool startProgramWith(
        const QByteArray &managerAddress, const QByteArray &stored, const QStringList &arguments);
    // Waits until the program has ticked its clock once more.
    bool clockTicks();
    // The program answers a ping of the manager's: its event loop runs.
    bool answersPing();
    QByteArray settingsFile() const;
    void writeSettingsFile(const QByteArray &bytes, bool readOnly = false) const;
    // A save request answered: true when it was answered as a success, without asking to
    // interact.
    bool saveAnswered(XsmpManager::SaveType type, bool shutdown);
    bool terminate();
    bool ended(int exitCode = 0);

    std::unique_ptr<XsmpManager> m_manager;
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<ProgramProcess> m_program;
};

namespace {
const QByteArray optionOn = "[Properties]\nSaveOnExit=1\n";
const QByteArray optionOff = "[Properties]\nLeft=7\n";
// What a save of the program just started makes of optionOn.
const QByteArray savedOptionOn = "[Properties]\nSaveOnExit=1\nTop=1\nLeft=1\nHeight=340\n"
                                 "Width=457\nMaximized=0\nPageMode=0\n[Application]\n"
                                 "ProgramName=Dgls141.exe\nVersion=1.41\n";
// Put in place of the file after the save before the end: a second save would change it.
const QByteArray marker = "[Properties]\nSaveOnExit=1\nTop=99\n";
constexpr int deadline = 10000;

enum class SessionEnd : std::uint8_t {
    LocalSaveThenDie,
    GlobalSaveThenDie,
    CancelledThenDie,
    DieAlone,
    Terminate
};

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

bool TestSessionManagement::startProgram(const QByteArray &stored, const QStringList &arguments)
{
    return startProgramWith(m_manager->address(), stored, arguments)
        && QTest::qWaitFor([this] { return m_manager->hasClient(); }, deadline) && clockTicks();
}

bool TestSessionManagement::startProgramWithoutManager(const QByteArray &stored)
{
    return startProgramWith("local/nowhere:/nonexistent/manager", stored, {}) && clockTicks();
}

bool TestSessionManagement::startProgramWith(
    const QByteArray &managerAddress, const QByteArray &stored, const QStringList &arguments)
{
    m_config = std::make_unique<QTemporaryDir>();
    if (!QDir(m_config->path()).mkpath(QStringLiteral("dayglass")))
        return false;
    writeSettingsFile(stored);

    m_program = std::make_unique<ProgramProcess>(m_config->path());
    QProcessEnvironment &environment = m_program->environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("SESSION_MANAGER"), QString::fromLatin1(managerAddress));
    // No stored ICE cookies: the manager accepts local clients by their host.
    environment.insert(QStringLiteral("ICEAUTHORITY"), m_config->filePath(QStringLiteral("none")));
    // The clock trace says when the window is up and the event loop runs.
    m_program->traceClock();
    return m_program->start(arguments);
}

bool TestSessionManagement::clockTicks()
{
    return m_program->clockTicks(deadline);
}

bool TestSessionManagement::answersPing()
{
    const int answered = m_manager->pingsAnswered;
    m_manager->ping();
    return QTest::qWaitFor(
        [this, answered] { return m_manager->pingsAnswered > answered; }, deadline);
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
    return m_program->signal(SIGTERM);
}

bool TestSessionManagement::ended(int exitCode)
{
    // The manager keeps answering while the program ends.
    return m_program->ended(exitCode, deadline);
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
        QCOMPARE(settingsFile(), saveOnExit ? savedOptionOn : stored);
    }
    if (!shutdown) {
        QVERIFY(m_manager->hasClient());
        // A second checkpoint is answered as well: the program still follows the session.
        QVERIFY(saveType && saveAnswered(*saveType, false));
        return;
    }

    if (saveType)
        writeSettingsFile(marker);
    const QByteArray beforeDie = settingsFile();
    m_manager->die();
    QVERIFY2(ended(), m_program->output().constData());
    QCOMPARE(settingsFile(), !saveType && saveOnExit ? savedOptionOn : beforeDie);
    QVERIFY2(!m_program->output().contains("Unable to write"), m_program->output().constData());
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->clientClosed, deadline);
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
    QVERIFY2(answersPing(), m_program->output().constData());
    QCOMPARE(m_program->output().count("Unable to write to "), 1);

    if (shutdown) {
        m_manager->die();
        QVERIFY2(ended(1), m_program->output().constData());
        // Reported once: the end does not try a second time.
        QCOMPARE(m_program->output().count("Unable to write to "), 1);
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
    // The save before a shutdown that was called off does not stand for the end.
    QTest::newRow("Local, shutdown cancelled, then Die") << SessionEnd::CancelledThenDie;
}

void TestSessionManagement::changeAfterCheckpointIsSavedAtTheEnd()
{
    QFETCH(SessionEnd, end);
    QVERIFY(startProgram(optionOn));
    QVERIFY(saveAnswered(XsmpManager::SaveType::Global, false));
    QCOMPARE(settingsFile(), savedOptionOn);

    // Whatever changes after the checkpoint reaches the file only if the end saves again: the
    // marker in its place shows whether it does.
    writeSettingsFile(marker);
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
    case SessionEnd::CancelledThenDie:
        QVERIFY(saveAnswered(XsmpManager::SaveType::Local, true));
        m_manager->cancelShutdown();
        writeSettingsFile(marker);
        m_manager->die();
        break;
    case SessionEnd::Terminate:
        QVERIFY(terminate());
        break;
    }
    QVERIFY2(ended(), m_program->output().constData());
    QCOMPARE(settingsFile(), savedOptionOn);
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

    // A tick later it still runs, and is not spinning on the closed socket.
    const QString stat = QStringLiteral("/proc/%1/stat").arg(m_program->process().processId());
    const auto cpuTicks = [&stat] {
        QFile file(stat);
        if (!file.open(QIODevice::ReadOnly))
            return -1LL;
        const QList<QByteArray> fields = file.readAll().split(')').last().split(' ');
        // After the closing parenthesis: state is field 1, utime 12 and stime 13.
        return fields.value(12).toLongLong() + fields.value(13).toLongLong();
    };
    QVERIFY2(clockTicks(), m_program->output().constData());
    const long long ticksBefore = cpuTicks();
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY2(clockTicks(), m_program->output().constData());
    const double cpuShare = double(cpuTicks() - ticksBefore) * 1000.0 / double(sysconf(_SC_CLK_TCK))
        / double(qMax<qint64>(elapsed.elapsed(), 1));
    QVERIFY2(cpuShare < 0.5, qPrintable(QStringLiteral("CPU share %1").arg(cpuShare)));

    // And it still ends as it should on a stop signal, saving once with the option on.
    QVERIFY(terminate());
    QVERIFY2(ended(), m_program->output().constData());
    QCOMPARE(settingsFile(), saveRequest == true ? marker : savedOptionOn);
}

void TestSessionManagement::describesItselfForARestart()
{
    QVERIFY(startProgram(optionOn));
    const QByteArray program
        = QFileInfo(QStringLiteral(DAYGLASS_BINARY)).canonicalFilePath().toLocal8Bit();
    const QByteArray id = m_manager->clientId;
    QVERIFY(!id.isEmpty());
    const QMap<QByteArray, QList<QByteArray>> expected = {
        {"Program", {program}},
        {"UserID", {QByteArray(::getpwuid(::geteuid())->pw_name)}},
        {"ProcessID", {QByteArray::number(m_program->process().processId())}},
        {"RestartCommand", {program, "-session", id}},
        {"CloneCommand", {program}},
        {"RestartStyleHint", {QByteArray(1, '\0')}},
    };
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->properties, expected, deadline);
    QVERIFY(m_manager->previousId.isEmpty());

    // Started again by its restart command, it asks for the same id back.
    QVERIFY(terminate());
    QVERIFY2(ended(), m_program->output().constData());
    QVERIFY2(startProgram(optionOn, {QStringLiteral("-session"), QString::fromLatin1(id)}),
        m_program->output().constData());
    QCOMPARE(m_manager->previousId, id);
    QCOMPARE(m_manager->clientId, id);
}

void TestSessionManagement::unreachableManagerLeavesProgramRunning()
{
    // SESSION_MANAGER left behind by a session that has gone: said once, and the program runs
    // and ends as without a manager.
    QVERIFY(startProgramWithoutManager(optionOn));
    QVERIFY2(m_program->output().contains("dayglass: the session manager did not answer: "),
        m_program->output().constData());
    QVERIFY(terminate());
    QVERIFY2(ended(), m_program->output().constData());
    QCOMPARE(settingsFile(), savedOptionOn);
}

void TestSessionManagement::dieAndStopSignalTogetherEndOnce()
{
    // Die and a stop signal reach the program in the same turn of its event loop: it is held
    // while both are sent. A second end would try the refused save again.
    QVERIFY(startProgram(optionOn));
    writeSettingsFile(optionOn, true);
    QVERIFY(m_program->signal(SIGSTOP));
    m_manager->die();
    QVERIFY(m_program->signal(SIGTERM) && m_program->signal(SIGCONT));
    QVERIFY2(ended(1), m_program->output().constData());
    QCOMPARE(m_program->output().count("Unable to write to "), 1);
}

QTEST_GUILESS_MAIN(TestSessionManagement)
#include "tst_sessionmanagement.moc"
