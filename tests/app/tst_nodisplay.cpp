#include "fakexserver.h"
#include "programprocess.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Started where no display answers, or with a platform Qt has no plugin for, the program says so
// in two lines and exits with 1, instead of Qt's abort with its advice to reinstall; so too when
// the X server answers the probe and then refuses the program's own connection.
class TestNoDisplay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saysSoAndExits_data();
    void saysSoAndExits();
    void serverRefusingTheProgramIsNoDisplay();
};

namespace {

// An X display number with no server: no socket of that number in the usual folder.
QByteArray staleDisplay()
{
    for (int number = 4711; number < 4811; ++number) {
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
            return ':' + QByteArray::number(number);
    }
    return {};
}

QByteArray expectedMessage(const QByteArray &found)
{
    return "dayglass: no display could be opened " + found
        + ".\ndayglass: set DISPLAY or WAYLAND_DISPLAY to a running display, or start it from a "
          "desktop session.\n";
}

struct Run
{
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray errors;
    QByteArray output;
};

// Runs the program with these display variables, each unset when empty, and a runtime folder
// that holds no compositor's socket.
Run runWith(
    const QByteArray &chosenPlatform, const QByteArray &display, const QByteArray &waylandDisplay)
{
    const QTemporaryDir runtimeDir;
    ProgramProcess program(runtimeDir.path());
    QProcessEnvironment &environment = program.environment;
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"})
        environment.remove(QString::fromLatin1(name));
    const auto setUnlessEmpty = [&environment](const char *name, const QByteArray &value) {
        if (!value.isEmpty())
            environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    };
    setUnlessEmpty("QT_QPA_PLATFORM", chosenPlatform);
    setUnlessEmpty("DISPLAY", display);
    setUnlessEmpty("WAYLAND_DISPLAY", waylandDisplay);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());

    program.start();
    Run run;
    run.finished = runtimeDir.isValid() && program.process().waitForFinished(10000);
    run.status = program.process().exitStatus();
    run.exitCode = program.process().exitCode();
    run.errors = program.process().readAllStandardError();
    run.output = program.process().readAllStandardOutput();
    return run;
}

} // namespace

void TestNoDisplay::saysSoAndExits_data()
{
    QTest::addColumn<QByteArray>("chosenPlatform");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("found");
    const QByteArray stale = staleDisplay();
    QTest::newRow("no display at all")
        << QByteArray() << QByteArray() << QByteArray()
        << QByteArray("(DISPLAY is not set, WAYLAND_DISPLAY is not set)");
    QTest::newRow("X server gone, no compositor")
        << QByteArray() << stale << QByteArray("wayland-gone")
        << "(DISPLAY=" + stale + " does not answer, WAYLAND_DISPLAY=wayland-gone does not answer)";
    QTest::newRow("X chosen, X server gone")
        << QByteArray("xcb") << stale << QByteArray()
        << "(QT_QPA_PLATFORM=xcb, but DISPLAY=" + stale + " does not answer)";
    QTest::newRow("a platform no plugin offers")
        << QByteArray("bogus") << QByteArray() << QByteArray()
        << QByteArray("(QT_QPA_PLATFORM=bogus, but no Qt platform plugin offers it)");
}

void TestNoDisplay::saysSoAndExits()
{
    QFETCH(QByteArray, chosenPlatform);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, found);

    const Run run = runWith(chosenPlatform, display, waylandDisplay);
    QVERIFY(run.finished);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.errors, expectedMessage(found));
    QVERIFY(run.output.isEmpty());
}

void TestNoDisplay::serverRefusingTheProgramIsNoDisplay()
{
    const FakeXServer server(0, 1); // answers the probe alone
    QVERIFY(server.isListening());

    const Run run = runWith({}, server.display(), {});
    QVERIFY(run.finished);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 1);
    // Qt's own warnings come first; its advice to reinstall does not.
    QVERIFY2(run.errors.endsWith(expectedMessage(
                 "(DISPLAY=" + server.display() + " does not answer, WAYLAND_DISPLAY is not set)")),
        run.errors.constData());
    QVERIFY(!run.errors.contains("Reinstalling"));
    QCOMPARE(server.served(), 1);
}

QTEST_GUILESS_MAIN(TestNoDisplay)
#include "tst_nodisplay.moc"
