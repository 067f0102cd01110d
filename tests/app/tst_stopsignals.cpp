#include "app/stopsignals.h"
#include "programprocess.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

// The program told to stop by a signal, as at the end of a desktop session: it saves when the
// option is on, leaves the file alone when it is off, and ends normally, with status 1 when the
// save was refused.
class TestStopSignals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signalSavesOnlyWithTheOption_data();
    void signalSavesOnlyWithTheOption();
    void signalDuringTheTeardownIsIgnored();
};

void TestStopSignals::signalSavesOnlyWithTheOption_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("saveOnExit");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("SIGTERM, option on") << SIGTERM << true << false << false;
    QTest::newRow("SIGINT, option on") << SIGINT << true << false << false;
    QTest::newRow("SIGHUP, option on") << SIGHUP << true << false << false;
    QTest::newRow("SIGTERM, option off") << SIGTERM << false << false << false;
    QTest::newRow("SIGTERM, read-only file: reported, ends with status 1")
        << SIGTERM << true << true << false;
    QTest::newRow("SIGTERM, full disk: reported, file kept, ends with status 1")
        << SIGTERM << true << false << true;
}

void TestStopSignals::signalSavesOnlyWithTheOption()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, saveOnExit);
    QFETCH(bool, readOnly);
    QFETCH(bool, fullDisk);

    QTemporaryDir config;
    QVERIFY(QDir(config.path()).mkpath(QStringLiteral("dayglass")));
    const QString path = config.filePath(QStringLiteral("dayglass/Dgls141.ini"));
    const QByteArray stored
        = saveOnExit ? "[Properties]\nSaveOnExit=1\n" : "[Properties]\nLeft=7\n";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    if (readOnly)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);

    ProgramProcess program(config.path());
    program.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The clock trace says when the window is up and the signals are handled.
    program.traceClock();
    if (fullDisk) {
        // No file of the program can grow past 8 bytes (EFBIG), as on a full disk; the program
        // itself ignores the SIGXFSZ that would end it.
        program.process().setChildProcessModifier([] {
            rlimit limit = {};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 8;
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    QVERIFY(program.start());
    QVERIFY2(program.clockTicks(10000), program.output().constData());

    QVERIFY2(program.signal(signalNumber), program.output().constData());
    QVERIFY(program.finished(10000));
    const QByteArray &output = program.output();
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    // A refused save is a failure of the end, not a success.
    QCOMPARE(program.process().exitCode(), readOnly || fullDisk ? 1 : 0);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    if (readOnly || fullDisk) {
        QCOMPARE(saved, stored);
        QVERIFY2(output.contains("Unable to write to " + path.toUtf8() + '.'), output.constData());
    } else if (saveOnExit) {
        QVERIFY(saved.contains("ProgramName=Dgls141.exe"));
        QVERIFY(saved.contains("SaveOnExit=1"));
    } else {
        QCOMPARE(saved, stored);
    }
}

void TestStopSignals::signalDuringTheTeardownIsIgnored()
{
    // The handlers end with the program's event loop, before its windows and the application
    // are torn down: a second signal then must leave the exit status to the program.
    {
        const StopSignals handled;
    }
    ::raise(SIGTERM);
    ::raise(SIGINT);
    ::raise(SIGHUP);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
}

QTEST_GUILESS_MAIN(TestStopSignals)
#include "tst_stopsignals.moc"
