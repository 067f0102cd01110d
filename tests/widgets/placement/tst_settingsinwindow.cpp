/*
 * Drives a real TForm1 against a settings file in a folder of the fixture's own, and checks both
 * directions: what the window shows after a start, and what the file holds after a save. Each test
 * builds a fixture, shows the window, acts through its menu actions, close() or the session
 * handlers, then compares the frame, the reported failure or the file. A refused save is expected
 * in a message box, which a watcher armed beforehand answers, or at the session's end on standard
 * error. Standard error and the application's quit request belong to the whole process, so the
 * helpers put both back before the next test.
 */
#include "failureboxwatcher.h"
#include "faultinjection.h"
#include "filebytes.h"
#include "memoryexhaustion.h"
#include "tform1fixture.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <unistd.h>

// The settings through the real main window: the start without a file, the save on close and
// its failure, which keeps the window open.
class TestSettingsInWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noFileOpensWithTheDefaults();
    void storedPageModeAndOptionAreApplied();
    void closingSavesWhenTheOptionIsOn_data();
    void closingSavesWhenTheOptionIsOn();
    void refusedSaveOnCloseKeepsTheWindowOpen();
    void saveNowReportsARefusedWrite();
    void boundsOutsideEveryScreenComeBackOnScreen();
    void extremeBoundsGiveAWindowTheDesktopCanShow();
    void refusedWriteOnEverySavePath_data();
    void refusedWriteOnEverySavePath();
    void sessionSaveOutOfMemoryIsAFailedSave();
    void fullScreenSaveKeepsTheStoredBounds_data();
    void fullScreenSaveKeepsTheStoredBounds();
};

namespace {
// The routes by which the window comes to save. The data function crosses them with the faults,
// and the test's switch picks both the trigger and the place where the failure has to show up.
enum class SavePath : std::uint8_t { SaveNowCommand, Close, SessionEnd };

// What the program writes to standard error while `run` runs, through a pipe, which no file
// size limit reaches.
template <typename Run> QByteArray standardErrorOf(Run run)
{
    int ends[2] = {-1, -1};
    // When the pipe or the copy cannot be made, `run` is never called and the returned text says
    // why, so the caller's comparison fails with that reason in view.
    if (::pipe(ends) != 0)
        return "no pipe";
    // Anything still buffered goes to the real standard error first; otherwise it would turn up in
    // the captured text.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    if (saved < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return "no copy of standard error";
    }
    ::dup2(ends[1], STDERR_FILENO);
    ::close(ends[1]);
    // Nothing reads the pipe until `run` has returned, so what it writes must fit the pipe's
    // buffer: a longer output would block here for good.
    run();
    // Flushed while the descriptor still leads to the pipe, or buffered text would miss the
    // capture.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    QByteArray text;
    char buffer[4096];
    // The read ends at 0 only once no write end is open. The dup2 above closed the last one when
    // it put the old standard error back; with one left open this loop would wait forever.
    for (ssize_t got = 0; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, got);
    ::close(ends[0]);
    return text;
}

// The session end asks the application to quit, which would end every later event loop of this
// test process at once; one turn of the application's own loop takes the request back.
void endSession(TForm1 &form)
{
    form.FormEndSession();
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}
} // namespace

// Lets the enum travel through a QVariant, which a test data column and QFETCH need. The macro has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(SavePath)

void TestSettingsInWindow::noFileOpensWithTheDefaults()
{
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    QCOMPARE(form.frameGeometry(), QRect(1, 1, 457, 340));
    QVERIFY(!form.isMaximized());
    QVERIFY(!form.PageMode1->isChecked());
    QVERIFY(!form.SaveSettingsonExit1->isChecked());
    QVERIFY(form.Panel2->isHidden());
    QVERIFY(form.close());
    // The option is off without a file, so closing must not create one.
    QVERIFY(!QFile::exists(fixture.settingsPath()));
}

void TestSettingsInWindow::storedPageModeAndOptionAreApplied()
{
    // Width and Height are missing on purpose: the frame checked below takes its corner from the
    // file and its size, 457 × 340, from the defaults.
    TForm1Fixture fixture(
        fixtureStart, "[Properties]\r\nPageMode=1\r\nSaveOnExit=1\r\nLeft=40\r\nTop=50\r\n");
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    QCOMPARE(form.frameGeometry(), QRect(40, 50, 457, 340));
    QVERIFY(form.PageMode1->isChecked());
    QVERIFY(form.Panel2->isVisible());
    QCOMPARE(form.Label1->text(), QStringLiteral("31"));
    QVERIFY(form.SaveSettingsonExit1->isChecked());
}

void TestSettingsInWindow::closingSavesWhenTheOptionIsOn_data()
{
    QTest::addColumn<bool>("byExitCommand");
    QTest::newRow("close button") << false;
    QTest::newRow("Exit command") << true;
}

void TestSettingsInWindow::closingSavesWhenTheOptionIsOn()
{
    QFETCH(bool, byExitCommand);
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    // Without a file the option starts off, so one trigger turns it on.
    form.SaveSettingsonExit1->trigger();
    QVERIFY(form.SaveSettingsonExit1->isChecked());
    if (byExitCommand)
        form.Exit1->trigger();
    else
        form.close();
    QVERIFY(!form.isVisible());
    const QByteArray saved = readFileBytes(fixture.settingsPath());
    QVERIFY(saved.contains("SaveOnExit=1"));
    // The bounds are written along with the option, even though the window was never moved or
    // resized.
    QVERIFY(saved.contains("Width=457"));
}

void TestSettingsInWindow::refusedSaveOnCloseKeepsTheWindowOpen()
{
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    const QString path = fixture.settingsPath();
    QVERIFY(fixture.showExposed());
    form.SaveSettingsonExit1->trigger();
    QVERIFY(writeFileBytes(path, "[Properties]\r\nSaveOnExit=1\r\n"));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);

    FailureBoxWatcher watcher;
    // Armed before close(), because the box comes up inside that call, before the test's next line
    // can run.
    watcher.answerNext();
    QVERIFY(!form.close());
    QVERIFY(form.isVisible());
    QCOMPARE(watcher.text, QStringLiteral("Unable to write to %1.").arg(path));
    QCOMPARE(watcher.title, form.windowIconText());
    QCOMPARE(watcher.icon, QMessageBox::Critical);
    QCOMPARE(readFileBytes(path), QByteArray("[Properties]\r\nSaveOnExit=1\r\n"));

    // The second trigger turns the option off again. The file is still read-only, but closing now
    // has nothing to save and goes through.
    form.SaveSettingsonExit1->trigger();
    QVERIFY(form.close());
    QVERIFY(!form.isVisible());
}

void TestSettingsInWindow::saveNowReportsARefusedWrite()
{
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    const QString path = fixture.settingsPath();
    // Here the option stays off: the command saves, and reports a refusal, whatever the option
    // says.
    QVERIFY(writeFileBytes(path, ""));
    QFile::setPermissions(path, QFile::ReadOwner);
    QVERIFY(fixture.showExposed());

    FailureBoxWatcher watcher;
    watcher.answerNext();
    form.SaveSettingsNow1->trigger();
    QCOMPARE(watcher.text, QStringLiteral("Unable to write to %1.").arg(path));
    QVERIFY(form.isVisible());
}

void TestSettingsInWindow::boundsOutsideEveryScreenComeBackOnScreen()
{
    TForm1Fixture fixture(
        fixtureStart, "[Properties]\r\nLeft=50000\r\nTop=40\r\nWidth=457\r\nHeight=340\r\n");
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    const QRect screen = form.screen()->availableGeometry();
    QVERIFY(screen.contains(form.frameGeometry()));
    QCOMPARE(form.frameGeometry().size(), QSize(457, 340));

    // A later save writes where the window really is.
    form.SaveSettingsNow1->trigger();
    const QByteArray saved = readFileBytes(fixture.settingsPath());
    QVERIFY(saved.contains("Left=" + QByteArray::number(form.frameGeometry().left()) + "\r\n"));
    QVERIFY(!saved.contains("Left=50000"));
}

void TestSettingsInWindow::extremeBoundsGiveAWindowTheDesktopCanShow()
{
    // The limits of a 32-bit int. Left + Width would be 4294967294, which no int holds, so a right
    // edge computed in int would overflow.
    TForm1Fixture fixture(fixtureStart,
        "[Properties]\r\nLeft=2147483647\r\nTop=-2147483648\r\nWidth=2147483647\r\n"
        "Height=2147483647\r\n");
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    const QRect screen = form.screen()->geometry();
    QVERIFY(screen.contains(form.frameGeometry()));

    // The save writes the bounds the window has, so the next start is sane too.
    form.SaveSettingsNow1->trigger();
    const QRect frame = form.frameGeometry();
    const QByteArray saved = readFileBytes(fixture.settingsPath());
    // Matched with the line end, as Left=1 alone would also be found in Left=10.
    for (const QByteArray &entry : {"Left=" + QByteArray::number(frame.left()),
             "Top=" + QByteArray::number(frame.top()), "Width=" + QByteArray::number(frame.width()),
             "Height=" + QByteArray::number(frame.height())})
        QVERIFY2(saved.contains(entry + "\r\n"), saved.constData());
}

void TestSettingsInWindow::refusedWriteOnEverySavePath_data()
{
    QTest::addColumn<InjectedFault>("fault");
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<SavePath>("path");
    // A full disk has no injected fault of its own; its flag makes the test set a file size limit
    // instead. Four faults by three paths give twelve rows, named like "full disk, session end".
    const struct
    {
        const char *name;
        InjectedFault fault;
        bool fullDisk;
    } faults[] = {
        {"full disk", InjectedFault::None, true},
        {"failing sync", InjectedFault::FailingSync, false},
        {"failing rename", InjectedFault::FailingRename, false},
        {"folder vanishes", InjectedFault::FolderVanishes, false},
    };
    const struct
    {
        const char *name;
        SavePath path;
    } paths[] = {
        {"Save Settings Now", SavePath::SaveNowCommand},
        {"close with the option on", SavePath::Close},
        {"session end", SavePath::SessionEnd},
    };
    for (const auto &fault : faults) {
        for (const auto &path : paths) {
            QTest::addRow("%s, %s", fault.name, path.name)
                << fault.fault << fault.fullDisk << path.path;
        }
    }
}

void TestSettingsInWindow::refusedWriteOnEverySavePath()
{
    // The first write of the save is refused: the file stays byte for byte as it was, nothing
    // else is written, no temporary file is left, and the failure is reported where that path
    // reports it.
    QFETCH(InjectedFault, fault);
    QFETCH(bool, fullDisk);
    QFETCH(SavePath, path);
    // SaveOnExit=1 is what makes closing and the session's end save at all. The comment line is
    // there to show that a refused save spares the user's own text too.
    const QByteArray stored = "; mine\r\n[Properties]\r\nSaveOnExit=1\r\nTop=40\r\n";
    TForm1Fixture fixture(fixtureStart, stored);
    TForm1 &form = *fixture.form;
    const QString file = fixture.settingsPath();
    const QString folder = fixture.folder.path();
    QVERIFY(fixture.showExposed());
    QVERIFY(form.SaveSettingsonExit1->isChecked());

    FailureBoxWatcher watcher;
    QByteArray standardError;
    {
        // The fault and the limit live only in this block, so the checks after it read the folder
        // under normal conditions.
        const FaultGuard injected(fault, folder);
        std::optional<FileSizeLimit> limit;
        if (fullDisk)
            limit.emplace(8);
        switch (path) {
        case SavePath::SaveNowCommand:
            watcher.answerNext();
            form.SaveSettingsNow1->trigger();
            break;
        case SavePath::Close:
            watcher.answerNext();
            QVERIFY(!form.close());
            QVERIFY(form.isVisible());
            break;
        case SavePath::SessionEnd:
            // The watcher is not armed on this path: no box may appear, which the empty text below
            // confirms.
            standardError = standardErrorOf([&] { endSession(form); });
            break;
        }
    }

    const QString message = QStringLiteral("Unable to write to %1.").arg(file);
    if (path == SavePath::SessionEnd) {
        QCOMPARE(standardError, "dayglass: " + message.toUtf8() + '\n');
        QVERIFY(watcher.text.isEmpty());
    } else {
        QCOMPARE(watcher.text, message);
    }
    // No file is left to compare; the save must not have made the folder anew.
    if (fault == InjectedFault::FolderVanishes) {
        QVERIFY(!QFileInfo::exists(folder));
        return;
    }
    // Hidden and system entries are listed as well, so that a leftover temporary file with a dot
    // name would be seen.
    QCOMPARE(readFileBytes(file), stored);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
        QStringList{QStringLiteral("Dgls141.ini")});
}

void TestSettingsInWindow::sessionSaveOutOfMemoryIsAFailedSave()
{
    // Memory runs out from the start of the save at the session's end: even the message of the
    // refused save cannot be made. The session manager still hears of a failed save, and the
    // file stays as it was.
    if (!MemoryExhaustion::available())
        QSKIP("AddressSanitizer owns the allocator: memory cannot be made to run out here");
    const QByteArray stored = "; mine\r\n[Properties]\r\nSaveOnExit=1\r\nTop=40\r\n";
    TForm1Fixture fixture(fixtureStart, stored);
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    // Starts as true, so that only the handler's own answer can make it false.
    bool saved = true;
    const QByteArray standardError = standardErrorOf([&] {
        // Ends with the lambda, before the captured text is read back, since collecting that text
        // allocates memory.
        const MemoryExhaustion memoryRunsOut;
        saved = form.FormSaveSession();
    });
    QVERIFY(!saved);
    QCOMPARE(standardError, QByteArray("dayglass: the settings were not saved: std::bad_alloc.\n"));
    QCOMPARE(readFileBytes(fixture.settingsPath()), stored);
}

void TestSettingsInWindow::fullScreenSaveKeepsTheStoredBounds_data()
{
    QTest::addColumn<QByteArray>("maximized");
    QTest::newRow("full screen from normal") << QByteArray("Maximized=0\r\n");
    // Full screen is no normal state: Maximized keeps its value.
    QTest::newRow("full screen from maximized: Maximized kept") << QByteArray("Maximized=1\r\n");
}

void TestSettingsInWindow::fullScreenSaveKeepsTheStoredBounds()
{
    QFETCH(QByteArray, maximized);
    // Bounds unlike both the defaults (1,1 and 457 × 340) and a whole screen, so writing either of
    // those would show.
    const QByteArray stored
        = "[Properties]\r\nTop=50\r\nLeft=40\r\nHeight=300\r\nWidth=400\r\n" + maximized;
    TForm1Fixture fixture(fixtureStart, stored);
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    // This replaces the whole window state, the maximized flag included, so at the save the
    // window's state alone no longer tells that it was maximized.
    form.setWindowState(Qt::WindowFullScreen);
    QTRY_VERIFY(form.isFullScreen());
    form.SaveSettingsNow1->trigger();
    const QByteArray saved = readFileBytes(fixture.settingsPath());
    // The stored lines must stand unchanged at the start; entries the file lacked may follow them.
    QVERIFY2(saved.startsWith(stored), saved.constData());
}

QTEST_MAIN(TestSettingsInWindow)
#include "tst_settingsinwindow.moc"
