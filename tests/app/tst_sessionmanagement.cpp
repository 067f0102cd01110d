#include "xsmpmanager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <unistd.h>

Q_DECLARE_METATYPE(XsmpManager::SaveType)

// The program under a session manager of our own, over a real XSMP connection: a checkpoint
// saves and leaves it running, the save before the session's end is followed by Die, which ends
// it with nothing saved twice and no dialog, and a manager that goes away leaves it running.
class TestSessionManagement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void checkpointSavesAndKeepsRunning_data();
    void checkpointSavesAndKeepsRunning();
    void shutdownSaveThenDieEndsAtOnce();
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
    bool ended();

    std::unique_ptr<XsmpManager> m_manager;
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<QProcess> m_program;
    QByteArray m_output;
};

namespace {
const QByteArray optionOn = "[Properties]\nSaveOnExit=1\n";
const QByteArray optionOff = "[Properties]\nLeft=7\n";
const QByteArray marker = "[Properties]\nSaveOnExit=1\nTop=99\n";
constexpr int deadline = 10000;
} // namespace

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

bool TestSessionManagement::ended()
{
    // The manager keeps answering while the program ends.
    const bool stopped
        = QTest::qWaitFor([this] { return m_program->state() == QProcess::NotRunning; }, deadline);
    m_output += m_program->readAll();
    return stopped && m_program->exitStatus() == QProcess::NormalExit && m_program->exitCode() == 0;
}

void TestSessionManagement::checkpointSavesAndKeepsRunning_data()
{
    QTest::addColumn<XsmpManager::SaveType>("saveType");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("Both, option on: saved") << XsmpManager::SaveType::Both << optionOn << false;
    QTest::newRow("Global, option on: saved") << XsmpManager::SaveType::Global << optionOn << false;
    // Only the program's own state, which it has none of: no settings written.
    QTest::newRow("Local, option on: untouched")
        << XsmpManager::SaveType::Local << optionOn << false;
    QTest::newRow("Both, option off: untouched")
        << XsmpManager::SaveType::Both << optionOff << false;
    QTest::newRow("Both, read-only file: reported, no dialog")
        << XsmpManager::SaveType::Both << optionOn << true;
}

void TestSessionManagement::checkpointSavesAndKeepsRunning()
{
    QFETCH(XsmpManager::SaveType, saveType);
    QFETCH(QByteArray, stored);
    QFETCH(bool, readOnly);
    QVERIFY(startProgram(stored));
    if (readOnly)
        writeSettingsFile(stored, true);

    m_manager->requestSave(saveType, false);
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->savesDone, 1, deadline);
    QVERIFY(m_manager->lastSaveSucceeded);
    QCOMPARE(m_manager->interactRequests, 0);
    QVERIFY2(clockTicks(), m_output.constData());
    QVERIFY(m_manager->hasClient());

    const QByteArray saved = settingsFile();
    if (stored == optionOn && !readOnly && saveType != XsmpManager::SaveType::Local) {
        QVERIFY(saved.contains("ProgramName=Dgls141.exe"));
    } else {
        QCOMPARE(saved, stored);
    }
    QCOMPARE(m_output.contains("Unable to write to "), readOnly);

    // A second checkpoint is answered as well: the program still follows the session.
    m_manager->requestSave(saveType, false);
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->savesDone, 2, deadline);

    m_manager->die();
    QVERIFY2(ended(), m_output.constData());
}

void TestSessionManagement::shutdownSaveThenDieEndsAtOnce()
{
    QVERIFY(startProgram(optionOn));
    m_manager->requestSave(XsmpManager::SaveType::Both, true);
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->savesDone, 1, deadline);
    QVERIFY(m_manager->lastSaveSucceeded);
    QVERIFY(settingsFile().contains("ProgramName=Dgls141.exe"));

    // The file becomes unwritable before the session ends: a second save would be refused and
    // reported, and a dialog would hold the end.
    writeSettingsFile(marker, true);
    m_manager->die();
    QVERIFY2(ended(), m_output.constData());
    QCOMPARE(settingsFile(), marker);
    QVERIFY2(!m_output.contains("Unable to write"), m_output.constData());
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->clientGone || !m_manager->hasClient(), deadline);
}

void TestSessionManagement::lostManagerLeavesProgramRunning_data()
{
    QTest::addColumn<bool>("midSave");
    QTest::newRow("while idle") << false;
    // The program's answer to the save then goes to a socket nobody reads any more.
    QTest::newRow("right after asking for a save") << true;
}

void TestSessionManagement::lostManagerLeavesProgramRunning()
{
    QFETCH(bool, midSave);
    QVERIFY(startProgram(optionOn));
    if (midSave)
        m_manager->requestSave(XsmpManager::SaveType::Both, false);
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

    // And it still ends as it should on a stop signal, saving with the option on.
    ::kill(static_cast<pid_t>(m_program->processId()), SIGTERM);
    QVERIFY2(ended(), m_output.constData());
    QVERIFY(settingsFile().contains("ProgramName=Dgls141.exe"));
}

QTEST_GUILESS_MAIN(TestSessionManagement)
#include "tst_sessionmanagement.moc"
