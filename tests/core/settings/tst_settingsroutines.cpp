/*
 * Takes the settings routines through load, apply, save, toggle and session end with a real file
 * in a temporary folder and a fake window that only holds values. Most tests put bytes in the
 * file, run one or more routines, then compare the file's bytes or a second load with what is
 * expected. The rest make a save go wrong midway, through the fake's hooks or the injected faults,
 * and check that the old file survives whole. Each test gets a fresh folder, so none depends on
 * what another left behind.
 */
#include "core/files/regularfile.h"
#include "core/settings/settings.h"
#include "core/settings/settingsroutines.h"
#include "fakesettingswindow.h"
#include "faultinjection.h"
#include "filebytes.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

// Loading, applying and saving the remembered values against a fake window.
Q_DECLARE_METATYPE(settings::SettingsWindow::WindowState)

class TestSettingsRoutines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void noFileGivesTheDefaults();
    void loadReadsEachValue_data();
    void loadReadsEachValue();
    void applyConfiguresTheWindow();
    void saveInNormalStateWritesEveryKey();
    void saveKeepsTheRestOfTheFile();
    void saveWhileMaximizedKeepsTheBounds();
    void saveOutsideTheNormalStateWritesNoBounds_data();
    void saveOutsideTheNormalStateWritesNoBounds();
    void storedBoundsAreFittedToTheDesktop_data();
    void storedBoundsAreFittedToTheDesktop();
    void onlyRegularFilesAreReadOrReplaced_data();
    void onlyRegularFilesAreReadOrReplaced();
    void saveIsOneReplace();
    void refusedSaveLeavesTheFileAsItWas_data();
    void refusedSaveLeavesTheFileAsItWas();
    void twoSavesAtOnceLeaveOneWholeRecord();
    void noPathRefusesEverySave();
    void saveOnExitToggleWritesNothing();
    void sessionEndSavesOnlyWithTheOption();

private:
    QByteArray fileBytes() const;
    void writeFile(const QByteArray &bytes) const;

    // Owns the folder on disk. Destroying the QTemporaryDir removes the folder with everything in
    // it, so m_path is valid only as long as this object lives.
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
};

// Qt Test calls this before each test function and before each row of a data-driven one. Assigning
// the new folder destroys the previous one. Only the path is put together here: neither the file
// nor its dayglass folder exists until a test or a save makes it.
void TestSettingsRoutines::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_path = m_folder->filePath(QStringLiteral("dayglass/Dgls141.ini"));
}

QByteArray TestSettingsRoutines::fileBytes() const
{
    return readFileBytes(m_path);
}

// QVERIFY returns from this helper only. After a failed write the calling test still runs on, but
// it is already recorded as failed.
void TestSettingsRoutines::writeFile(const QByteArray &bytes) const
{
    QVERIFY(writeFileBytes(m_path, bytes));
}

void TestSettingsRoutines::noFileGivesTheDefaults()
{
    settings::Settings settings;
    settings::LoadSettings(settings, m_path);
    QCOMPARE(settings.Top, 1);
    QCOMPARE(settings.Left, 1);
    QCOMPARE(settings.Height, 340);
    QCOMPARE(settings.Width, 457);
    QVERIFY(!settings.Maximized);
    QVERIFY(!settings.PageMode);
    QVERIFY(!settings.SaveOnExit);
    // Loading must not create the file it failed to find; only a save may do that.
    QVERIFY(!QFile::exists(m_path));
}

void TestSettingsRoutines::loadReadsEachValue_data()
{
    // The text put under the section header. A row names only the keys it is about, and the other
    // columns then hold the defaults: 1 for Top, off for PageMode.
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<int>("top");
    QTest::addColumn<bool>("pageMode");
    QTest::newRow("Top 0x20 is 32") << QByteArray("Top=0x20") << 32 << false;
    QTest::newRow("Top $20 is 32") << QByteArray("Top=$20") << 32 << false;
    QTest::newRow("Top 0xFFFFFFFF is -1") << QByteArray("Top=0xFFFFFFFF") << -1 << false;
    QTest::newRow("Top 0x100000000 gives the default")
        << QByteArray("Top=0x100000000") << 1 << false;
    QTest::newRow("Top -$20 gives the default") << QByteArray("Top=-$20") << 1 << false;
    QTest::newRow("Top abc gives the default") << QByteArray("Top=abc") << 1 << false;
    QTest::newRow("PageMode 2 is on") << QByteArray("PageMode=2") << 1 << true;
    QTest::newRow("PageMode yes is off") << QByteArray("PageMode=yes") << 1 << false;
    QTest::newRow("names in any case") << QByteArray("tOP=7\r\npagemode=1") << 7 << true;
    QTest::newRow("Top $a0, small hex digits, is 160") << QByteArray("Top=$a0") << 160 << false;
    QTest::newRow("a blank before the key") << QByteArray(" Top=32\r\n PageMode=1") << 32 << true;
}

void TestSettingsRoutines::loadReadsEachValue()
{
    QFETCH(QByteArray, properties);
    QFETCH(int, top);
    QFETCH(bool, pageMode);
    // The section name is in small letters here although saves write it with a capital, so every
    // row also relies on section names matching in any case.
    writeFile("[properties]\r\n" + properties + "\r\n");
    settings::Settings settings;
    // Created after the file is written, so that only the opens made by the load are counted.
    const OpenCounter counter("Dgls141.ini");
    settings::LoadSettings(settings, m_path);
    // Every key from one reading: a file replaced meanwhile cannot give some keys of each.
    QCOMPARE(counter.opens(), 1);
    QCOMPARE(settings.Top, top);
    QCOMPARE(settings.PageMode, pageMode);
    // No row stores a width, so this shows that a missing key keeps its default while its
    // neighbours are read.
    QCOMPARE(settings.Width, 457);
}

void TestSettingsRoutines::applyConfiguresTheWindow()
{
    FakeSettingsWindow window(m_path);
    settings::Settings settings;
    settings.Left = 10;
    settings.Top = -4;
    settings.Width = 500;
    settings.Height = 300;
    settings.Maximized = true;
    settings.PageMode = true;
    settings.SaveOnExit = true;
    // The fake is passed twice because it plays both parts: the window with its bounds and state,
    // and the view that shows the page mode.
    settings::ApplySettings(window, window, settings);
    // A top of -4 is not corrected to 0. A window that overlaps the screen and is no larger than
    // the desktop keeps its stored numbers.
    QCOMPARE(window.bounds, QRect(10, -4, 500, 300));
    QCOMPARE(window.state, settings::SettingsWindow::WindowState::Maximized);
    QVERIFY(window.saveOnExitChecked);
    QVERIFY(window.pageModeShown);
}

void TestSettingsRoutines::saveInNormalStateWritesEveryKey()
{
    FakeSettingsWindow window(m_path);
    window.bounds = QRect(-4, 32, 457, 340);
    settings::Settings settings;
    // Set opposite to the window's state, to show that a save takes Maximized from the window and
    // also updates the record.
    settings.Maximized = true;
    settings.PageMode = true;
    settings::SaveSettings(window, settings);
    QVERIFY(!settings.Maximized);
    // The fake's own page mode is off, so PageMode=1 can only have come from the settings record.
    // The file and its folder did not exist before; a new file starts with [Application] and uses
    // CRLF line ends.
    QCOMPARE(fileBytes(),
        QByteArray("[Application]\r\nProgramName=Dgls141.exe\r\nVersion=1.41\r\n"
                   "[Properties]\r\nTop=32\r\nLeft=-4\r\nHeight=340\r\nWidth=457\r\n"
                   "Maximized=0\r\nPageMode=1\r\nSaveOnExit=0\r\n"));
}

void TestSettingsRoutines::saveKeepsTheRestOfTheFile()
{
    // A page mode of 2 is read as on and written back as 1; everything else stays.
    writeFile("; mine\n[Other]\nkey = kept\n\n[Properties]\nPageMode=2\nTop = 5 \n");
    settings::Settings settings;
    settings::LoadSettings(settings, m_path);
    FakeSettingsWindow window(m_path);
    window.bounds = QRect(1, 5, 457, 340);
    settings::SaveSettings(window, settings);
    // Keys already present are rewritten where they stand, in their own spelling: "Top = 5 " keeps
    // the blanks around the equals sign and loses the one after the value. Missing keys go to the
    // end of their section, a missing section to the end of the file, and the new lines take the
    // file's LF ends.
    QCOMPARE(fileBytes(),
        QByteArray("; mine\n[Other]\nkey = kept\n\n[Properties]\nPageMode=1\nTop = 5\nLeft=1\n"
                   "Height=340\nWidth=457\nMaximized=0\nSaveOnExit=0\n"
                   "[Application]\nProgramName=Dgls141.exe\nVersion=1.41\n"));
}

void TestSettingsRoutines::saveWhileMaximizedKeepsTheBounds()
{
    const QByteArray stored = "[Properties]\r\nTop=20\r\nLeft=30\r\nHeight=200\r\nWidth=300\r\n";
    writeFile(stored);
    FakeSettingsWindow window(m_path);
    window.state = settings::SettingsWindow::WindowState::Maximized;
    window.bounds = QRect(0, 0, 1280, 1024);
    // Left at the defaults and never loaded. The stored bounds can therefore survive only if the
    // save leaves those four keys out, not if it writes them back from the record.
    settings::Settings settings;
    settings::SaveSettings(window, settings);
    QVERIFY(settings.Maximized);
    settings::Settings reread;
    settings::LoadSettings(reread, m_path);
    QCOMPARE(QRect(reread.Left, reread.Top, reread.Width, reread.Height), QRect(30, 20, 300, 200));
    QVERIFY(reread.Maximized);
}

void TestSettingsRoutines::saveOutsideTheNormalStateWritesNoBounds_data()
{
    QTest::addColumn<settings::SettingsWindow::WindowState>("state");
    QTest::newRow("full screen") << settings::SettingsWindow::WindowState::FullScreen;
}

void TestSettingsRoutines::saveOutsideTheNormalStateWritesNoBounds()
{
    // No normal bounds to store; Maximized keeps its value.
    QFETCH(settings::SettingsWindow::WindowState, state);
    const QByteArray stored = "[Properties]\r\nTop=20\r\nLeft=30\r\nHeight=200\r\nWidth=300\r\n";
    writeFile(stored);
    FakeSettingsWindow window(m_path);
    window.state = state;
    window.bounds = QRect(0, 0, 1920, 1080);
    settings::Settings settings;
    // Differs from the default, so a save that cleared the flag outside the normal state would
    // show up both here and in the file.
    settings.Maximized = true;
    settings::SaveSettings(window, settings);
    QVERIFY(settings.Maximized);
    // The bounds lines stay byte for byte. The three flags are added at the end of [Properties],
    // and the missing [Application] section follows them.
    QCOMPARE(fileBytes(),
        stored
            + "Maximized=1\r\nPageMode=0\r\nSaveOnExit=0\r\n"
              "[Application]\r\nProgramName=Dgls141.exe\r\nVersion=1.41\r\n");
}

namespace {
// Both limits are held as 64-bit values because they go into a Stored list and are written to the
// file as decimal text.
constexpr qint64 greatest = std::numeric_limits<qint32>::max();
constexpr qint64 least = std::numeric_limits<qint32>::min();

// Left, top, width and height as stored: any 32-bit value, which a QRect cannot always hold.
using Stored = QList<qint64>;

// How a window at a device pixel ratio of 1.5 reads back under a frame of 20 device pixels:
// position and frame are rounded apart, so a number may come back one pixel off.
QRect readBackAtOneAndAHalf(const QRect &bounds)
{
    // For a left of 77, 77 * 1.5 = 115.5 rounds to 116, and with the frame that is 136. Divided by
    // 1.5 this gives 91, less the frame's own 13, so 78 comes back instead of 77. A width of 457
    // goes 686, 646, 431 and, with 26 added, is 457 again.
    const auto device = [](int pixels) { return std::lround(pixels * 1.5); };
    const auto screen = [](long pixels) { return int(std::lround(double(pixels) / 1.5)); };
    const long frame = 20;
    return QRect(screen(device(bounds.left()) + frame) - screen(frame),
        screen(device(bounds.top()) + frame) - screen(frame),
        screen(device(bounds.width()) - 2 * frame) + 2 * screen(frame),
        screen(device(bounds.height()) - 2 * frame) + 2 * screen(frame));
}
} // namespace

void TestSettingsRoutines::storedBoundsAreFittedToTheDesktop_data()
{
    // One 1920 x 1080 screen whose available area starts below a 30-pixel panel; a window moved
    // onto it is centred there.
    QTest::addColumn<Stored>("stored");
    QTest::addColumn<bool>("fractionalScale");
    QTest::addColumn<QRect>("applied");
    QTest::addColumn<QRect>("saved");
    // For rows at a scale of 1, where the save must store just what was applied. The rectangle
    // applied may still differ from the numbers in the file.
    const auto row = [](const char *name, const Stored &stored, const QRect &applied) {
        QTest::newRow(name) << stored << false << applied << applied;
    };
    // Half of 1920 - 457 is 731 after rounding down. Vertically, half of 1050 - 340 is 355, and
    // the panel's 30 pixels make it 385.
    const QRect centred(731, 385, 457, 340);
    row("bounds that fit are applied as read", {10, -4, 500, 300}, QRect(10, -4, 500, 300));
    // The size is limited to the whole screen, not to the area below the panel, as long as the
    // window does not have to be moved.
    row("greatest width and height: the desktop's size", {1, 1, greatest, greatest},
        QRect(1, 1, 1920, 1080));
    row("larger than the desktop: the desktop's size", {-100, 0, 5000, 3000},
        QRect(-100, 0, 1920, 1080));
    row("greatest left: onto the screen", {greatest, 1, 457, 340}, centred);
    row("least left: onto the screen", {least, 1, 457, 340}, centred);
    row("greatest top: onto the screen", {1, greatest, 457, 340}, centred);
    row("least top: onto the screen", {1, least, 457, 340}, centred);
    // Here the window is also off the screen. Moving it onto the screen limits it further, to the
    // 1050 rows below the panel.
    row("all four greatest: the available area", {greatest, greatest, greatest, greatest},
        QRect(0, 30, 1920, 1050));
    // A size below one pixel becomes 1 x 1 when the window is moved. The middle is then (1920 - 1)
    // / 2 = 959 across and 30 + (1050 - 1) / 2 = 554 down, both rounded down.
    row("all four least: one pixel in the middle", {least, least, least, least},
        QRect(959, 554, 1, 1));
    row("off every screen: onto it, same size", {5000, 40, 457, 340}, centred);
    row("zero size on a screen stays at its position", {40, 50, 0, 0}, QRect(40, 50, 0, 0));
    row("zero width on a screen stays at its position, not centred", {40, 50, 0, 340},
        QRect(40, 50, 0, 340));
    // A window that stays where it is has a negative size raised to 0 and not to 1; only a move
    // gives it a pixel.
    row("negative size on a screen stays at its position", {40, 50, -5, -7}, QRect(40, 50, 0, 0));
    // The screen's columns run from 0 to 1919, so 1920 is the first position outside it.
    row("zero size just off the screen: onto it", {1920, 50, 0, 0}, QRect(959, 554, 1, 1));
    // The fake reads back 78, 78, 457, 341 for these bounds. Storing that reading would shift the
    // window by a pixel with every start and save.
    QTest::newRow("fractional scale: a start and a save give back the numbers read")
        << Stored{77, 77, 457, 341} << true << QRect(77, 77, 457, 341) << QRect(77, 77, 457, 341);
}

void TestSettingsRoutines::storedBoundsAreFittedToTheDesktop()
{
    QFETCH(Stored, stored);
    QFETCH(bool, fractionalScale);
    QFETCH(QRect, applied);
    QFETCH(QRect, saved);
    writeFile("[Properties]\r\nLeft=" + QByteArray::number(stored[0])
        + "\r\nTop=" + QByteArray::number(stored[1]) + "\r\nWidth=" + QByteArray::number(stored[2])
        + "\r\nHeight=" + QByteArray::number(stored[3]) + "\r\n");
    settings::Settings settings;
    settings::LoadSettings(settings, m_path);
    FakeSettingsWindow window(m_path);
    if (fractionalScale) {
        window.windowScale = 1.5;
        window.readBack = readBackAtOneAndAHalf;
        // Makes sure the simulated rounding really changes this row's bounds; if it did not, the
        // row would pass without testing anything.
        QVERIFY(readBackAtOneAndAHalf(applied) != applied);
    }
    settings::ApplySettings(window, window, settings);
    // Compares the field itself, which holds what the routine set, and not outerBounds(), which
    // would pass it through the rounding.
    QCOMPARE(window.bounds, applied);

    settings::SaveSettings(window, settings);
    settings::Settings reread;
    settings::LoadSettings(reread, m_path);
    // Read through a second record, so the numbers come from the file and not from what the first
    // record still holds.
    QCOMPARE(QRect(reread.Left, reread.Top, reread.Width, reread.Height), saved);
}

namespace {
// What may stand at the settings path in place of an ordinary file of acceptable size. Each kind
// has its case in makeNode and its row in the data table below.
enum class NodeKind : std::uint8_t {
    Fifo,
    LinkToNullDevice,
    LinkToZeroDevice,
    Socket,
    Directory,
    DanglingLink,
    LinkLoop,
    OversizedFile
};

// What the file system says about a path, taken before and after a save to show whether the node
// was replaced. The device field is st_rdev, the number of the device a node stands for, and not
// the file system it lies on.
struct NodeIdentity
{
    bool exists = false;
    mode_t mode = 0;
    ino_t inode = 0;
    dev_t device = 0;
    off_t size = 0;

    bool operator==(const NodeIdentity &) const = default;
};

// lstat describes a link itself and not its target, so a link swapped for a regular file shows in
// the mode. A path that cannot be examined gives the default value, with exists false.
NodeIdentity identityOf(const QString &path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {true, status.st_mode, status.st_ino, status.st_rdev, status.st_size};
}

// Makes the node at `path`; a device is made in the test's own folder, never the system's.
bool makeNode(NodeKind kind, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const QByteArray other = QFile::encodeName(path + QStringLiteral(".other"));
    // Makes the device beside the path and puts a link to it at the path. It returns false when
    // either call fails; mknod does so without the needed privilege, which the test turns into a
    // skip.
    const auto linkToDevice = [&](unsigned minor) {
        return ::mknod(other.constData(), S_IFCHR | 0666, makedev(1, minor)) == 0
            && ::symlink(other.constData(), name.constData()) == 0;
    };
    switch (kind) {
    case NodeKind::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case NodeKind::LinkToNullDevice:
        return linkToDevice(3);
    case NodeKind::LinkToZeroDevice:
        return linkToDevice(5);
    case NodeKind::Socket: {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // The path must fit into sun_path together with its closing null byte, so a path exactly
        // as long as the array is already too long.
        if (size_t(name.size()) >= sizeof address.sun_path)
            return false;
        qstrcpy(address.sun_path, name.constData());
        // It is bind that creates the node at the path. Closing the descriptor does not remove it,
        // so a socket without a listener stays behind for the test.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound
            = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        return bound;
    }
    case NodeKind::Directory:
        return ::mkdir(name.constData(), 0700) == 0;
    case NodeKind::DanglingLink:
        return ::symlink(other.constData(), name.constData()) == 0;
    // Each link points to the other, so following either one never reaches a file and the system
    // reports an error.
    case NodeKind::LinkLoop:
        return ::symlink(other.constData(), name.constData()) == 0
            && ::symlink(name.constData(), other.constData()) == 0;
    // The file begins with a valid Top=5, so if it were read after all, the test would see 5
    // instead of the default 1. Growing it to one byte over the limit tests the bound exactly.
    case NodeKind::OversizedFile: {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("[Properties]\r\nTop=5\r\n") > 0
            && file.resize(files::maxSettingsFileSize + 1);
    }
    }
    return false;
}
} // namespace

Q_DECLARE_METATYPE(NodeKind)

void TestSettingsRoutines::onlyRegularFilesAreReadOrReplaced_data()
{
    QTest::addColumn<NodeKind>("kind");
    QTest::addColumn<bool>("saved");
    QTest::newRow("FIFO") << NodeKind::Fifo << false;
    QTest::newRow("link to a null device") << NodeKind::LinkToNullDevice << false;
    QTest::newRow("link to a zero device") << NodeKind::LinkToZeroDevice << false;
    QTest::newRow("socket") << NodeKind::Socket << false;
    QTest::newRow("directory") << NodeKind::Directory << false;
    QTest::newRow("dangling link: its target is created") << NodeKind::DanglingLink << true;
    QTest::newRow("link loop") << NodeKind::LinkLoop << false;
    QTest::newRow("oversized file") << NodeKind::OversizedFile << false;
}

void TestSettingsRoutines::onlyRegularFilesAreReadOrReplaced()
{
    // Anything but a regular file of sane size reads as no file, at once, and is never replaced.
    QFETCH(NodeKind, kind);
    QFETCH(bool, saved);
    // The calls that make the node do not create parent folders, and init leaves this one missing.
    QVERIFY(QDir().mkpath(QFileInfo(m_path).path()));
    if (!makeNode(kind, m_path)) {
        // Only the device kinds may be skipped. A failure to make any other node is an error of
        // the test's surroundings and must be seen.
        if (kind == NodeKind::LinkToNullDevice || kind == NodeKind::LinkToZeroDevice)
            QSKIP("making a device node needs root");
        QFAIL("could not make the node");
    }
    const NodeIdentity before = identityOf(m_path);
    const QByteArray oversized
        = kind == NodeKind::OversizedFile ? readFileBytes(m_path) : QByteArray();
    // System makes the list include FIFOs, sockets and broken links, and Hidden includes names
    // with a leading dot. Without them a leftover temporary file could go unnoticed.
    const QStringList entries
        = QDir(QFileInfo(m_path).path())
              .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

    settings::Settings settings;
    settings::LoadSettings(settings, m_path);
    QCOMPARE(
        QRect(settings.Left, settings.Top, settings.Width, settings.Height), QRect(1, 1, 457, 340));
    QVERIFY(!settings.Maximized && !settings.PageMode && !settings.SaveOnExit);

    FakeSettingsWindow window(m_path);
    window.bounds = QRect(1, 1, 457, 340);
    // Recorded in a flag because the same code serves both outcomes: a throw is required in the
    // refused rows and forbidden in the saved one.
    bool refused = false;
    try {
        settings::SaveSettings(window, settings);
    } catch (const settings::EIniFileException &failure) {
        refused = true;
        QCOMPARE(failure.message(), QStringLiteral("Unable to write to ") + m_path);
    }
    QCOMPARE(refused, !saved);
    // Holds for the dangling link as well: the save writes the file the link points to and leaves
    // the link in place.
    QCOMPARE(identityOf(m_path), before);
    if (kind == NodeKind::OversizedFile)
        QCOMPARE(readFileBytes(m_path), oversized);
    if (saved) {
        QVERIFY(readFileBytes(m_path).contains("SaveOnExit=0"));
    } else {
        // A refused save must also clean up after itself, so the folder lists the same entries as
        // before.
        QCOMPARE(
            QDir(QFileInfo(m_path).path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            entries);
    }
}

void TestSettingsRoutines::saveIsOneReplace()
{
    // One temporary file, one sync of it, one rename, one sync of the folder: not one per key.
    writeFile("[Properties]\r\nTop=1\r\n");
    FakeSettingsWindow window(m_path);
    window.bounds = QRect(1, 5, 457, 340);
    settings::Settings settings;
    // The counters run on for the whole program, so only differences mean anything. The snapshot
    // comes after writeFile to leave that write out.
    const WriteCalls before = writeCallsSoFar();
    settings::SaveSettings(window, settings);
    QCOMPARE(writeCallsSoFar().syncs - before.syncs, 2);
    QCOMPARE(writeCallsSoFar().renames - before.renames, 1);
    QVERIFY(fileBytes().endsWith("SaveOnExit=0\r\n[Application]\r\nProgramName=Dgls141.exe\r\n"
                                 "Version=1.41\r\n"));
}

void TestSettingsRoutines::refusedSaveLeavesTheFileAsItWas_data()
{
    // Every row makes one thing go wrong and leaves the other columns neutral, so a failing row
    // points to a single cause.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<InjectedFault>("fault");
    QTest::addColumn<bool>("turnsReadOnly");
    QTest::addColumn<bool>("memoryRunsOut");
    QTest::addColumn<rlim_t>("fileSizeLimit");
    const QByteArray small = "; mine\r\n[Properties]\r\nTop=20\r\nLeft=30\r\n";
    QByteArray nearTheBound = "[Properties]\r\nTop=20\r\n;";
    // Pads a comment line until the file is 60 bytes below the limit, small enough to be read. The
    // missing [Properties] keys alone, from Left=1 to SaveOnExit=0 with their line ends, take 70
    // bytes, so the new contents go over it.
    nearTheBound += QByteArray(files::maxSettingsFileSize - 60 - nearTheBound.size(), 'x');
    const rlim_t none = RLIM_INFINITY;
    QTest::newRow("the file turns read-only while the window is read")
        << small << InjectedFault::None << true << false << none;
    QTest::newRow("memory runs out while the window is read")
        << small << InjectedFault::None << false << true << none;
    QTest::newRow("the sync fails")
        << small << InjectedFault::FailingSync << false << false << none;
    QTest::newRow("the rename fails")
        << small << InjectedFault::FailingRename << false << false << none;
    // The limit is the size of the present file. The new contents are longer, as keys are added,
    // so they cannot be written in full.
    QTest::newRow("full disk") << small << InjectedFault::None << false << false
                               << rlim_t(small.size());
    QTest::newRow("the save would make the file larger than 4 MiB")
        << nearTheBound << InjectedFault::None << false << false << none;
}

void TestSettingsRoutines::refusedSaveLeavesTheFileAsItWas()
{
    // None of the keys is written when any step refuses, however late; the box names the file.
    QFETCH(QByteArray, before);
    QFETCH(InjectedFault, fault);
    QFETCH(bool, turnsReadOnly);
    QFETCH(bool, memoryRunsOut);
    QFETCH(rlim_t, fileSizeLimit);
    writeFile(before);
    FakeSettingsWindow window(m_path);
    window.bounds = QRect(1, 5, 457, 340);
    if (turnsReadOnly) {
        // The fake calls this hook when its bounds are asked for, so the change comes after the
        // save has begun. The window has to be in its normal state, since otherwise the bounds
        // need not be read.
        window.beforeBoundsRead = [this] {
            QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        };
    }
    // Running out of memory must reach the caller as the same exception and message as a failed
    // write, not as std::bad_alloc.
    if (memoryRunsOut)
        window.beforeBoundsRead = [] { throw std::bad_alloc(); };
    settings::Settings settings;
    {
        // The inner block ends the fault and the size limit before the file is examined, so that
        // the checks below run under normal conditions.
        const FaultGuard injected(fault);
        // Optional because only the full disk row sets a limit. Its destructor and the guard's
        // also run when QFAIL returns early.
        std::optional<FileSizeLimit> limit;
        if (fileSizeLimit != RLIM_INFINITY)
            limit.emplace(fileSizeLimit);
        try {
            settings::SaveSettings(window, settings);
            QFAIL("the refused save was not reported");
        } catch (const settings::EIniFileException &refused) {
            QCOMPARE(refused.message(), QStringLiteral("Unable to write to ") + m_path);
        }
    }
    // Comparing all bytes rules out a partial save, and the folder list after it rules out a
    // forgotten temporary file.
    QCOMPARE(fileBytes(), before);
    QCOMPARE(QDir(QFileInfo(m_path).path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
        QStringList{"Dgls141.ini"});
}

namespace {
// Another instance's window, maximized in page mode, saved.
void saveAnotherWindow(const QString &path)
{
    // Differs from the first window in bounds, state and page mode, so any value of this one left
    // in the final file can be recognized.
    FakeSettingsWindow window(path);
    window.bounds = QRect(500, 600, 700, 800);
    window.state = settings::SettingsWindow::WindowState::Maximized;
    settings::Settings settings;
    settings.PageMode = true;
    settings::SaveSettings(window, settings);
}
} // namespace

void TestSettingsRoutines::twoSavesAtOnceLeaveOneWholeRecord()
{
    // Another instance saves its window while this one's save is between reading the file and
    // replacing it: the file ends as one window's record, never a mix of the two.
    writeFile("[Properties]\r\nTop=1\r\n");
    FakeSettingsWindow window(m_path);
    window.bounds = QRect(10, 20, 300, 200);
    settings::Settings settings;
    QByteArray othersRecord;
    {
        // By the time of its rename the outer save has its contents ready. The other record is
        // therefore complete on disk for a moment and is then replaced; it is copied here because
        // nothing of it can be read later.
        const BeforeNextRename meanwhile([&] {
            saveAnotherWindow(m_path);
            othersRecord = fileBytes();
        });
        settings::SaveSettings(window, settings);
    }
    // Proves that the other save really took place in between. Without this check the test would
    // also pass if the callback never ran.
    QVERIFY(othersRecord.contains("Maximized=1\r\nPageMode=1"));
    settings::Settings reread;
    settings::LoadSettings(reread, m_path);
    QCOMPARE(QRect(reread.Left, reread.Top, reread.Width, reread.Height), window.bounds);
    QVERIFY(!reread.Maximized);
    QVERIFY(!reread.PageMode);
}

void TestSettingsRoutines::noPathRefusesEverySave()
{
    // No home folder: the defaults are read, and a save is refused rather than made anywhere.
    const QString here = QDir::currentPath();
    // Set up before the folder is changed, so the old one is restored even when a check returns
    // early. Otherwise later tests would run inside a folder that init removes.
    auto back = qScopeGuard([&] { QDir::setCurrent(here); });
    // A save that fell back to a bare file name would write into the current folder, so that
    // folder is made the empty one examined at the end.
    QVERIFY(QDir::setCurrent(m_folder->path()));
    settings::Settings settings;
    settings::LoadSettings(settings, QString());
    QCOMPARE(settings.Width, 457);
    // Braces are needed: with parentheses this line would declare a function instead of a window.
    FakeSettingsWindow window{QString()};
    window.bounds = QRect(1, 1, 457, 340);
    try {
        settings::SaveSettings(window, settings);
        QFAIL("the refused save was not reported");
    } catch (const settings::EIniFileException &refused) {
        // Without a path the message names the bare file, so the user still learns what could not
        // be written.
        QCOMPARE(refused.message(), QStringLiteral("Unable to write to Dgls141.ini"));
    }
    QCOMPARE(
        QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
}

void TestSettingsRoutines::saveOnExitToggleWritesNothing()
{
    writeFile("[Properties]\r\nSaveOnExit=1\r\n");
    settings::Settings settings;
    settings::LoadSettings(settings, m_path);
    FakeSettingsWindow window(m_path);
    settings::ApplySettings(window, window, settings);
    // Turns the option over in the record and on the window's check mark together. The file
    // follows only at the next save, as the checks below show.
    settings::ToggleSaveOnExit(window, settings);
    QVERIFY(!settings.SaveOnExit);
    QVERIFY(!window.saveOnExitChecked);
    QCOMPARE(fileBytes(), QByteArray("[Properties]\r\nSaveOnExit=1\r\n"));

    settings::SaveSettings(window, settings);
    QVERIFY(fileBytes().contains("SaveOnExit=0"));
    // The second toggle starts from off, so both directions are covered and the two places must
    // agree each time.
    settings::ToggleSaveOnExit(window, settings);
    QVERIFY(settings.SaveOnExit);
    QVERIFY(window.saveOnExitChecked);
}

void TestSettingsRoutines::sessionEndSavesOnlyWithTheOption()
{
    FakeSettingsWindow window(m_path);
    settings::Settings settings;
    // The result is the message to report, and an empty one means there is none. With the option
    // off nothing is attempted, so the file is not created either.
    QVERIFY(settings::SaveSettingsAtSessionEnd(window, settings).isEmpty());
    QVERIFY(!QFile::exists(m_path));

    settings.SaveOnExit = true;
    QVERIFY(settings::SaveSettingsAtSessionEnd(window, settings).isEmpty());
    QVERIFY(fileBytes().contains("SaveOnExit=1"));

    QFile::setPermissions(m_path, QFile::ReadOwner);
    // The refusal comes back as text here, where SaveSettings throws, so the caller needs no
    // handler of its own.
    QCOMPARE(settings::SaveSettingsAtSessionEnd(window, settings),
        QStringLiteral("Unable to write to ") + m_path);

    // No dialog can show it, and nothing must end the program before it answers.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    // The file is writable again, so the exception from the window is the only reason left for a
    // refusal. It too must be turned into the message and not leave the routine.
    window.beforeBoundsRead = [] { throw std::bad_alloc(); };
    QCOMPARE(settings::SaveSettingsAtSessionEnd(window, settings),
        QStringLiteral("Unable to write to ") + m_path);
}

// Runs the tests under a QCoreApplication, so no display is needed; the window is a plain object
// and not a real one.
QTEST_GUILESS_MAIN(TestSettingsRoutines)
#include "tst_settingsroutines.moc"
