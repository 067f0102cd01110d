#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <csignal>
#include <sys/types.h>

// The real program (DAYGLASS_BINARY) started as a user starts it, for the tests that run it whole:
// in this process's environment, with the settings folder given, and joined to no desktop session
// that the test itself runs in. A test changes `environment` and process() before start(). With
// its clock traced, what the program writes says when its window is up and its event loop runs.
// A program still running when the test is done is killed.
class ProgramProcess
{
public:
    explicit ProgramProcess(const QString &configHome)
        : environment(QProcessEnvironment::systemEnvironment())
    {
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        // Run from a desktop session, the program would join that session.
        environment.remove(QStringLiteral("SESSION_MANAGER"));
    }

    ~ProgramProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    ProgramProcess(const ProgramProcess &) = delete;
    ProgramProcess &operator=(const ProgramProcess &) = delete;

    // The clock's trace and standard error read with standard output, in output(): its first
    // line comes when the window is first shown, each later one at a tick of the running loop.
    void traceClock()
    {
        environment.insert(
            QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("dayglass.clock=true"));
        environment.insert(
            QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category}: %{message}"));
        m_process.setProcessChannelMode(QProcess::MergedChannels);
    }

    bool start(const QStringList &arguments = {})
    {
        m_process.setProcessEnvironment(environment);
        m_output.clear();
        m_process.start(QStringLiteral(DAYGLASS_BINARY), arguments);
        return m_process.waitForStarted();
    }

    // Waits until the clock has written a line more than output() held when last read, and the
    // program still runs.
    bool clockTicks(int deadline)
    {
        const qsizetype seen = m_output.count(clockLine);
        return QTest::qWaitFor([this, seen] { return output().count(clockLine) > seen; }, deadline)
            && m_process.state() == QProcess::Running;
    }

    // Sends a signal; false once the program has gone, whose id then reads 0 (and kill(0) would
    // stop this test's own group).
    bool signal(int number)
    {
        const auto processId = static_cast<pid_t>(m_process.processId());
        return processId > 0 && ::kill(processId, number) == 0;
    }

    // Waits for the program to end, running this thread's events meanwhile (a session manager of
    // the test's keeps answering); the rest of its output is read.
    bool finished(int deadline)
    {
        const bool stopped = QTest::qWaitFor(
            [this] { return m_process.state() == QProcess::NotRunning; }, deadline);
        m_output += m_process.readAll();
        return stopped;
    }

    // Ended normally with `exitCode`.
    bool ended(int exitCode, int deadline)
    {
        return finished(deadline) && m_process.exitStatus() == QProcess::NormalExit
            && m_process.exitCode() == exitCode;
    }

    // Everything it has written so far.
    const QByteArray &output()
    {
        m_output += m_process.readAll();
        return m_output;
    }

    QProcess &process() { return m_process; }

    QProcessEnvironment environment;

private:
    static constexpr const char *clockLine = "dayglass.clock: ";

    QProcess m_process;
    QByteArray m_output;
};
