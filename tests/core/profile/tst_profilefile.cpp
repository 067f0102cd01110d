/*
 * Checks loading and saving of one settings file against a real file system, each test in a
 * temporary folder of its own. A test usually writes its starting bytes, saves through
 * profile::ProfileFile while a fault guard or a hook is alive, and then compares the bytes, the
 * folder's entries and often the inode or mode with what is expected. An unchanged inode tells a
 * write in place from a replace by rename. Expected or forbidden warnings are registered before
 * the save, since Qt Test matches them as they arrive. Tests that need files of other users skip
 * themselves unless they run as root.
 */
#include "core/files/extendedattributes.h"
#include "core/files/regularfile.h"
#include "core/files/temporaryfile.h"
#include "core/profile/profilefile.h"
#include "faultinjection.h"
#include "filebytes.h"
#include "profilewritingcases.h"
#include "singlekey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <linux/magic.h>
#include <memory>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

// The settings file on disk: reading it, and replacing it whole with each step checked.

class TestProfileFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before and cleanup after each test function, and for a data-driven one
    // around each row, so no row sees the files of another.
    void init();
    void cleanup();

    void readingMissingFile();

    void saveKeepsEverythingElseByteForByte();
    void oneReplaceEqualsOneKeyAtATime_data();
    void oneReplaceEqualsOneKeyAtATime();
    void newFileAndFolderAreCreated();
    void readOnlyFileIsRefused();
    void unwritableFolderWritesOnlyInPlace_data();
    void unwritableFolderWritesOnlyInPlace();
    void symbolicLinkStaysALink();
    void danglingLinkCreatesItsTarget();
    void permissionBitsAreKept();
    void ownerAndGroupAreKept();
    void refusedStepLeavesTheFileAsItWas_data();
    void refusedStepLeavesTheFileAsItWas();
    void utf16Reading_data();
    void utf16Reading();
    void utf16Writing_data();
    void utf16Writing();
    void killedSaveLeavesNoTemporaryFile_data();
    void killedSaveLeavesNoTemporaryFile();
    void staleTemporaryFilesAreSwept();
    void newFileWhileItIsWritten_data();
    void newFileWhileItIsWritten();
    void longNamesAreSaved_data();
    void longNamesAreSaved();
    void attributesAreKept_data();
    void attributesAreKept();
    void ownershipIsKeptOrWrittenInPlace_data();
    void ownershipIsKeptOrWrittenInPlace();
    void groupTheSaverIsNotInIsKept();
    void failedFolderSyncIsSaidAndTheSaveStands();
    void anotherProgramsChangeIsNotOverwritten_data();
    void anotherProgramsChangeIsNotOverwritten();
    void rootFollowsOnlyTrustedLinks_data();
    void rootFollowsOnlyTrustedLinks();
    void rootNeverFollowsALinkSwappedInMeanwhile_data();
    void rootNeverFollowsALinkSwappedInMeanwhile();
    void linkToANameOfNoValidTextIsRefused();
    void sizeTheFileSystemTellsIsNotTrusted_data();
    void sizeTheFileSystemTellsIsNotTrusted();
    void refusedRenameOverAFileNeverLeavesNoFile_data();
    void refusedRenameOverAFileNeverLeavesNoFile();
    void everyStepOfAWriteInPlaceIsChecked_data();
    void everyStepOfAWriteInPlaceIsChecked();

private:
    // Built from m_dir at each call, so a path taken before useMemoryFolder names the folder that
    // call deletes. The tests spell the same file name out when they compare folder entries or
    // make temporary names, so a change here has to be made there too.
    QString filePath() const { return m_dir->filePath(QStringLiteral("Dgls141.ini")); }
    // For the tests that save hundreds of times: a folder on a memory file system where there is
    // one, so that they wait on no disk's syncs.
    void useMemoryFolder();
    // Saves Top=32 over `before` with `fault` injected: saved or refused as `saved` says, the file
    // then the save's or as it was, nothing else left in the folder, and on standard error the
    // one line matching `said`, or none when it is empty.
    void saveTopUnder(
        InjectedFault fault, const QString &said, bool saved, const QByteArray &before) const;
    // Hidden and System are listed too, so a leftover dot file or a broken link shows up as well.
    // QDir sorts by name, so the result can be compared with a sorted list.
    QStringList folderEntries() const
    {
        return QDir(m_dir->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // Owns the folder of the running row: QTemporaryDir deletes it with its content when it is
    // destroyed. It is a pointer so that init and useMemoryFolder can put another folder in its
    // place.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {
// What a read gives when the key or the whole file cannot be read. No test stores this text as a
// value, so getting it back proves that nothing was read from the file.
const QString fallback = QStringLiteral("default");

// The mode bits alone; QFileInfo adds the current user's bits, which say nothing about the file.
QFile::Permissions modeBits(const QString &path)
{
    return QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

// Encodes the text as UTF-16 without a byte order mark; callers put the mark in front where they
// want one. It works on code units: U+20AC becomes AC 20 in little endian and 20 AC in big endian,
// and U+1F600, a surrogate pair in the QString, gives four bytes.
QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray bytes;
    for (const QChar unit : text) {
        // Splitting the unit by hand makes the result independent of the byte order of the machine
        // the tests run on.
        const char low = char(unit.unicode() & 0xFF);
        const char high = char(unit.unicode() >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

// The keys of a save in normal window state, in their order.
QList<profile::ProfileEntry> saveOf(const QString &top)
{
    // Only Top varies between calls, so two saves made from different values of it give files that
    // can be told apart by their bytes.
    const QString a = QStringLiteral("Application");
    const QString p = QStringLiteral("Properties");
    // The order is part of what is tested: keys missing from the file are added one after the
    // other, so another order would leave other bytes.
    return {{a, QStringLiteral("ProgramName"), QStringLiteral("Dgls141.exe")},
        {a, QStringLiteral("Version"), QStringLiteral("1.41")}, {p, QStringLiteral("Top"), top},
        {p, QStringLiteral("Left"), QStringLiteral("-4")},
        {p, QStringLiteral("Height"), QStringLiteral("340")},
        {p, QStringLiteral("Width"), QStringLiteral("457")},
        {p, QStringLiteral("Maximized"), QStringLiteral("0")},
        {p, QStringLiteral("PageMode"), QStringLiteral("1")},
        {p, QStringLiteral("SaveOnExit"), QStringLiteral("0")}};
}

// Uses lstat, so for a link it describes the link and not its target. When the path does not exist
// the result stays zeroed, inode 0 included, and no error is reported to the caller.
struct stat statusOf(const QString &path)
{
    struct stat status = {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

// Mode 0444: no write bit for anyone.
constexpr QFile::Permissions readOnlyMode = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
// Mode 0555: the execute bits still let files inside be reached by name, while without a write bit
// no entry may be added, renamed or removed.
constexpr QFile::Permissions folderReadOnlyMode
    = readOnlyMode | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
} // namespace

// The checks in here return from this helper alone, so a caller that goes on to check more has to
// ask QTest::currentTestFailed first. `before` is expected to hold just the Properties section
// with its Top key and CRLF line ends, as the bytes expected after a save are fixed.
void TestProfileFile::saveTopUnder(
    InjectedFault fault, const QString &said, bool saved, const QByteArray &before) const
{
    // Set up before the save, since it judges messages as they come. With failOnWarning a single
    // "dayglass: " warning fails the test; a message given to ignoreMessage must really arrive, or
    // the test fails at its end.
    if (said.isEmpty())
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^dayglass: ")));
    else
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(said));

    // Made outside the block, so only the save itself runs under the fault.
    profile::ProfileFile profile(filePath());
    {
        // The guard ends with this block, so reading the file back and listing the folder below go
        // through undisturbed calls.
        const FaultGuard injected(fault);
        QCOMPARE(writeString(profile, QStringLiteral("Properties"), QStringLiteral("Top"),
                     QStringLiteral("32")),
            saved);
    }
    // A refused save must leave the old bytes exactly; a kept one has Top=32 whether the file was
    // replaced or written in place.
    QCOMPARE(readFileBytes(filePath()), saved ? QByteArray("[Properties]\r\nTop=32\r\n") : before);
    QCOMPARE(folderEntries(), QStringList{"Dgls141.ini"});
}

void TestProfileFile::init()
{
    // Assigning a new pointer also deletes a folder still held from before.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Swaps the folder from init for one on /dev/shm, deleting the first one. Call it before writing
// files or storing a path; where there is no writable tmpfs the folder from init simply stays in
// use.
void TestProfileFile::useMemoryFolder()
{
    const QString memory = QStringLiteral("/dev/shm");
    struct statfs system = {};
    // The type is asked for as well as the path, because /dev/shm may be missing, be an ordinary
    // folder on a disk, or not be writable for this user.
    if (::statfs(QFile::encodeName(memory).constData(), &system) == 0
        && system.f_type == TMPFS_MAGIC && QFileInfo(memory).isWritable()) {
        // QTemporaryDir replaces the six X with random characters, so test runs side by side do
        // not share a folder.
        m_dir = std::make_unique<QTemporaryDir>(memory + QStringLiteral("/dayglass-test-XXXXXX"));
        QVERIFY(m_dir->isValid());
    }
}

void TestProfileFile::cleanup()
{
    // Scope guards inside a test have run by now, so folders they made writable again can be
    // deleted with their content.
    m_dir.reset();
}

void TestProfileFile::readingMissingFile()
{
    // Both the file and the folder that would hold it are missing.
    const profile::ProfileFile profile(m_dir->filePath(QStringLiteral("missing/Dgls141.ini")));
    QCOMPARE(readString(profile, QStringLiteral("Properties"), QStringLiteral("Top"), fallback),
        fallback);
    // A load must have no side effect: only a save may create the folder.
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("missing"))));
}

// Sets nine keys, each with a save of its own, in a file that holds comments, blank lines, spaces
// around an equals sign and a line that is no key, and compares the whole file with the bytes
// written out by hand.
void TestProfileFile::saveKeepsEverythingElseByteForByte()
{
    // The section Elsewhere has a key "top" that differs from the saved one in its section and
    // letter case, so a search that ran past the end of Properties would change 99.
    const QByteArray before = "; Dayglass settings\r\n"
                              "\r\n"
                              "[Application]\r\n"
                              "ProgramName=Dgls141.exe\r\n"
                              "Version=1.40\r\n"
                              "\r\n"
                              "[Properties]\r\n"
                              "Top = 10\r\n"
                              "; remembered bounds\r\n"
                              "Left=20\r\n"
                              "\r\n"
                              "[Elsewhere]\r\n"
                              "top=99\r\n"
                              "Key=\"quoted value\"\r\n"
                              "no equals sign here\r\n";
    // Existing keys change only after the equals sign, so "Top = 10" becomes "Top = 32" with its
    // spaces. The five keys that were missing, Height to SaveOnExit, go behind Left and before the
    // blank line that ends the section.
    const QByteArray expected = "; Dayglass settings\r\n"
                                "\r\n"
                                "[Application]\r\n"
                                "ProgramName=Dgls141.exe\r\n"
                                "Version=1.41\r\n"
                                "\r\n"
                                "[Properties]\r\n"
                                "Top = 32\r\n"
                                "; remembered bounds\r\n"
                                "Left=-4\r\n"
                                "Height=340\r\n"
                                "Width=457\r\n"
                                "Maximized=0\r\n"
                                "PageMode=1\r\n"
                                "SaveOnExit=1\r\n"
                                "\r\n"
                                "[Elsewhere]\r\n"
                                "top=99\r\n"
                                "Key=\"quoted value\"\r\n"
                                "no equals sign here\r\n";
    // Written out here instead of taken from saveOf, as SaveOnExit is 1 in this test and 0 there.
    const QList<std::array<const char *, 3>> save = {
        {"Application", "ProgramName", "Dgls141.exe"},
        {"Application", "Version", "1.41"},
        {"Properties", "Top", "32"},
        {"Properties", "Left", "-4"},
        {"Properties", "Height", "340"},
        {"Properties", "Width", "457"},
        {"Properties", "Maximized", "0"},
        {"Properties", "PageMode", "1"},
        {"Properties", "SaveOnExit", "1"},
    };

    QVERIFY(writeFileBytes(filePath(), before));
    for (int round = 1; round <= 2; ++round) {
        // A new object in each round, so the second round has to start from what the first one
        // left on disk.
        profile::ProfileFile profile(filePath());
        for (const auto &[section, key, value] : save)
            QVERIFY(writeString(profile, section, key, value));
        // The second save finds every key and writes the same bytes again.
        QCOMPARE(readFileBytes(filePath()), expected);
    }
}

void TestProfileFile::oneReplaceEqualsOneKeyAtATime_data()
{
    // A save used to replace the file once per key; its one replace must leave the same bytes.
    QTest::addColumn<QByteArray>("before");
    // Either empty or exactly three strings, section, key and value, to be set before the keys of
    // saveOf.
    QTest::addColumn<QStringList>("firstEntry");
    for (const ProfileWritingCase &row : profileWritingCases()) {
        QTest::addRow("write case: %s", row.name)
            << row.before << QStringList{row.section, row.key, row.value};
    }
    // The folder comes from the build as a macro. Its files are arbitrary bytes, so some may be
    // refused as settings; the test asks only that both ways of saving then agree.
    const QDir corpus(QStringLiteral(DAYGLASS_FUZZ_CORPUS));
    for (const QString &name : corpus.entryList(QDir::Files)) {
        QTest::addRow("fuzz corpus: %s", qPrintable(name))
            << readFileBytes(corpus.filePath(name)) << QStringList();
    }
    // U+1F600 takes two UTF-16 units, so a rewrite that does not keep surrogate pairs together
    // would change the comment line.
    const QString text = QStringLiteral("; \U0001F600\r\n[Properties]\r\nTop=1\r\n");
    QTest::newRow("UTF-16 little endian") << "\xFF\xFE" + utf16(text, true) << QStringList();
    QTest::newRow("UTF-16 big endian") << "\xFE\xFF" + utf16(text, false) << QStringList();
    // The save would cross the size bound at its third key: none of it is written.
    QByteArray nearTheBound = "[Properties]\r\n;";
    // The 15 bytes already there are taken off, so the file is exactly 100 bytes below
    // files::maxSettingsFileSize. The lines of saveOf("32") and their Application header come to
    // 133 bytes with CRLF ends, so they cannot all fit.
    nearTheBound += QByteArray(files::maxSettingsFileSize - 100 - nearTheBound.size(), 'x');
    QTest::newRow("near the 4 MiB bound") << nearTheBound << QStringList();
}

// Compares three ways to the same result: one save per key, one save of the whole list, and
// profile::savedProfile, which composes the bytes without touching the disk. They must agree on
// the bytes and also on whether the save is possible.
void TestProfileFile::oneReplaceEqualsOneKeyAtATime()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, firstEntry);
    // The case's own entry goes first and may name a key that saveOf sets again; both ways then
    // have to apply the entries in list order, the later value last.
    QList<profile::ProfileEntry> entries;
    if (!firstEntry.isEmpty())
        entries.append({firstEntry[0], firstEntry[1], firstEntry[2]});
    entries += saveOf(QStringLiteral("32"));
    // The loop below makes one replace per key for every row, which would be slow where each sync
    // waits for a disk. It has to come before the first use of filePath here.
    useMemoryFolder();

    // One key at a time, each a replace of its own, stopping at the first refused.
    QVERIFY(writeFileBytes(filePath(), before));
    profile::ProfileFile profile(filePath());
    // Ends false as soon as one key is refused, which is then the expected answer of the single
    // save too.
    bool allWritten = true;
    for (const profile::ProfileEntry &entry : std::as_const(entries)) {
        allWritten = writeString(profile, entry.section, entry.key, entry.value);
        if (!allWritten)
            break;
    }
    // After a refusal this holds the keys written up to that point; it is then not compared, since
    // the save of the whole list must have written none of them.
    const QByteArray oneAtATime = readFileBytes(filePath());

    // Puts the starting bytes back under the same ProfileFile object, which must therefore read
    // the file anew at its next save.
    QVERIFY(writeFileBytes(filePath(), before));
    QCOMPARE(profile.writeStrings(entries), allWritten);
    QCOMPARE(readFileBytes(filePath()), allWritten ? oneAtATime : before);
    // savedProfile answers nullopt when the entries cannot be composed into the file, and that has
    // to happen exactly when the save is refused.
    QCOMPARE(profile::savedProfile(before, entries),
        allWritten ? std::optional(oneAtATime) : std::nullopt);
    // Neither the many replaces nor the single one may leave a temporary file behind.
    QCOMPARE(folderEntries(), QStringList{"Dgls141.ini"});
}

void TestProfileFile::newFileAndFolderAreCreated()
{
    // Neither config nor config/dayglass exists yet, so the first save has to make two levels of
    // folders before it can make the file.
    const QString path = m_dir->filePath(QStringLiteral("config/dayglass/Dgls141.ini"));
    profile::ProfileFile profile(path);
    QVERIFY(writeString(
        profile, QStringLiteral("Application"), QStringLiteral("Version"), QStringLiteral("1.41")));
    // The second save finds a file without a Properties section and appends the section. A file
    // made from nothing uses CRLF line ends, as the comparison below shows.
    QVERIFY(writeString(
        profile, QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("1")));
    QCOMPARE(readFileBytes(path),
        QByteArray("[Application]\r\nVersion=1.41\r\n[Properties]\r\nTop=1\r\n"));
    // Folders made for the file are private, as the XDG base-directory rules ask.
    for (const char *made : {"config", "config/dayglass"}) {
        // Both levels are looked at, as making only the last folder private would leave config
        // open to others.
        struct stat status = {};
        QCOMPARE(::stat(QFile::encodeName(m_dir->filePath(made)).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, mode_t(0700));
    }
}

void TestProfileFile::readOnlyFileIsRefused()
{
    // The check is on the mode bits, so this holds when the tests run as root too.
    const QByteArray before = "[Properties]\nTop=1\n";
    // The line ends are plain LF here; the refused saves must not turn them into CRLF either.
    QVERIFY(writeFileBytes(filePath(), before));
    QVERIFY(QFile::setPermissions(filePath(), readOnlyMode));
    // QVERIFY and QCOMPARE return from the test when they fail, so the write permission is given
    // back by a guard and not by a last statement.
    auto restore
        = qScopeGuard([&] { QFile::setPermissions(filePath(), readOnlyMode | QFile::WriteOwner); });

    profile::ProfileFile profile(filePath());
    // Tries both kinds of change: Top exists and would be altered, Left is missing and would be
    // added.
    QVERIFY(!writeString(
        profile, QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("32")));
    QVERIFY(!writeString(
        profile, QStringLiteral("Properties"), QStringLiteral("Left"), QStringLiteral("32")));
    // The folder itself is writable, so a replace by rename would have been possible. Unchanged
    // bytes and mode show that the file's own missing write bit is respected all the same.
    QCOMPARE(readFileBytes(filePath()), before);
    QCOMPARE(modeBits(filePath()), readOnlyMode);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Dgls141.ini"});
}

void TestProfileFile::unwritableFolderWritesOnlyInPlace_data()
{
    // Also the expected result of the save: with a file there it is written in place, without one
    // there is nothing that may be written.
    QTest::addColumn<bool>("fileExists");
    QTest::newRow("file in the folder: written in place") << true;
    QTest::newRow("no file yet: refused") << false;
}

void TestProfileFile::unwritableFolderWritesOnlyInPlace()
{
    // The folder's mode bits are checked as well, so this holds when the tests run as root too.
    // A file that may be written is written in place, keeping all it has; the new text is shorter,
    // so the file is cut to it.
    QFETCH(bool, fileExists);
    // A folder below the temporary one loses its write bit, so the temporary folder itself stays
    // writable and can be cleaned up.
    const QString folder = m_dir->filePath(QStringLiteral("dayglass"));
    const QString path = folder + QStringLiteral("/Dgls141.ini");
    // Seven digits become two, so the file shrinks from 25 bytes to 20. Without the cut, the last
    // five old bytes would stay behind the new text.
    const QByteArray before = "[Properties]\nTop=1234567\n";
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QDir().mkpath(folder));
    if (fileExists) {
        QVERIFY(writeFileBytes(path, before));
        // 0640 differs from the 0600 a new file starts with, so losing the mode would be seen
        // below.
        QVERIFY(QFile::setPermissions(path, mode));
        // Registered only for the row with a file, because an expected message that never comes
        // fails the test.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^dayglass: .*/dayglass/Dgls141.ini was written in "
                                              "place, as its folder cannot be written$")));
    }
    QVERIFY(QFile::setPermissions(folder, folderReadOnlyMode));
    // Without its write bit a folder's entries cannot be deleted by an ordinary user, so the guard
    // gives it back before cleanup removes the tree.
    auto restore = qScopeGuard(
        [&] { QFile::setPermissions(folder, folderReadOnlyMode | QFile::WriteOwner); });
    // Zeroed in the row without a file, which returns before this value is used.
    const struct stat old = statusOf(path);

    profile::ProfileFile profile(path);
    QCOMPARE(writeString(profile, QStringLiteral("Properties"), QStringLiteral("Top"),
                 QStringLiteral("32")),
        fileExists);
    // In the refused row the folder must stay empty: no settings file and no temporary one.
    const QStringList expectedEntries = fileExists ? QStringList{"Dgls141.ini"} : QStringList{};
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), expectedEntries);
    if (!fileExists)
        return;
    QCOMPARE(readFileBytes(path), QByteArray("[Properties]\nTop=32\n"));
    // The same inode shows that the old file was rewritten. A replace by rename would have put
    // another inode under this name.
    QCOMPARE(statusOf(path).st_ino, old.st_ino);
    QCOMPARE(modeBits(path), mode);
}

void TestProfileFile::symbolicLinkStaysALink()
{
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("real"))));
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("config"))));
    // Link and target are in different folders, so a save that worked beside the link, or renamed
    // over it, would show in config.
    const QString target = m_dir->filePath(QStringLiteral("real/settings.ini"));
    const QString link = m_dir->filePath(QStringLiteral("config/Dgls141.ini"));
    QVERIFY(writeFileBytes(target, "[Properties]\nTop=1\n"));
    QVERIFY(QFile::link(target, link));

    profile::ProfileFile profile(link);
    QVERIFY(writeString(
        profile, QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("32")));
    // A rename onto the link's own path would have turned it into a plain file and left the target
    // with its old bytes.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    QCOMPARE(readFileBytes(target), QByteArray("[Properties]\nTop=32\n"));
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("config"))).entryList(QDir::Files | QDir::Hidden),
        QStringList{"Dgls141.ini"});
}

void TestProfileFile::danglingLinkCreatesItsTarget()
{
    // The folder "real" does not exist either: the save has to follow the link, make the missing
    // folder and then the file, and leave the link as it is.
    const QString target = m_dir->filePath(QStringLiteral("real/settings.ini"));
    QVERIFY(QFile::link(target, filePath()));

    profile::ProfileFile profile(filePath());
    QVERIFY(writeString(
        profile, QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("32")));
    QVERIFY(QFileInfo(filePath()).isSymLink());
    QCOMPARE(readFileBytes(target), QByteArray("[Properties]\r\nTop=32\r\n"));
}

void TestProfileFile::permissionBitsAreKept()
{
    // A replace brings in a new file with a mode of its own, so 0640 survives only if the save
    // sets it again.
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(writeFileBytes(filePath(), "[Properties]\nTop=1\n"));
    QVERIFY(QFile::setPermissions(filePath(), mode));

    profile::ProfileFile profile(filePath());
    QVERIFY(writeString(
        profile, QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("32")));
    QCOMPARE(readFileBytes(filePath()), QByteArray("[Properties]\nTop=32\n"));
    QCOMPARE(modeBits(filePath()), mode);
}

void TestProfileFile::ownerAndGroupAreKept()
{
    // Root saving a file for another user gives it back to that user and group.
    if (::geteuid() != 0)
        QSKIP("only root may give a file to another user");
    // Used as user and group number alike; it only has to differ from root's 0.
    constexpr uid_t nobody = 65534;
    QVERIFY(writeFileBytes(filePath(), "[Properties]\nTop=1\n"));
    QCOMPARE(::chown(QFile::encodeName(filePath()).constData(), nobody, nobody), 0);
    // 0600 keeps the group and others out, so wrong ownership after the save would lock the user
    // out of their own settings.
    QVERIFY(QFile::setPermissions(filePath(), QFile::ReadOwner | QFile::WriteOwner));

    profile::ProfileFile profile(filePath());
    QVERIFY(writeString(
        profile, QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("32")));
    struct stat status = {};
    QCOMPARE(::stat(QFile::encodeName(filePath()).constData(), &status), 0);
    QCOMPARE(status.st_uid, nobody);
    QCOMPARE(status.st_gid, gid_t(nobody));
    // The mask 07777 takes in the set-user, set-group and sticky bits besides the nine permission
    // bits, so a save that added one of them would fail here.
    QCOMPARE(status.st_mode & 07777, mode_t(0600));
    QCOMPARE(readFileBytes(filePath()), QByteArray("[Properties]\nTop=32\n"));
}

void TestProfileFile::refusedStepLeavesTheFileAsItWas_data()
{
    // `fault` is the step that fails, `fullDisk` replaces it by a limit on the file size, and
    // `fileSystem` chooses which kind of temporary file the save can use.
    QTest::addColumn<InjectedFault>("fault");
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<InjectedFault>("fileSystem");
    // Adds the same four failures for one kind of temporary file. The two calls below give eight
    // rows, as each step has to be checked on both ways of writing the new file.
    const auto rows = [](const char *fileSystem, InjectedFault without) {
        QTest::addRow("%s, full disk: the write fails (EFBIG)", fileSystem)
            << InjectedFault::None << true << without;
        QTest::addRow("%s, the sync fails", fileSystem)
            << InjectedFault::FailingSync << false << without;
        QTest::addRow("%s, the rename fails", fileSystem)
            << InjectedFault::FailingRename << false << without;
        QTest::addRow("%s, the folder vanishes", fileSystem)
            << InjectedFault::FolderVanishes << false << without;
    };
    rows("unnamed temporary file", InjectedFault::None);
    // NoUnnamedFiles makes the save fall back to a temporary file with a name, which it must then
    // also remove after a failure.
    rows("named temporary file", InjectedFault::NoUnnamedFiles);
}

void TestProfileFile::refusedStepLeavesTheFileAsItWas()
{
    QFETCH(InjectedFault, fault);
    QFETCH(bool, fullDisk);
    QFETCH(InjectedFault, fileSystem);
    // A subfolder, because one of the faults takes the whole folder away and the temporary folder
    // has to outlive that.
    const QString folder = m_dir->filePath(QStringLiteral("dayglass"));
    const QString path = folder + QStringLiteral("/Dgls141.ini");
    const QByteArray before = "; mine\r\n[Properties]\r\nTop=1\r\n";
    QVERIFY(writeFileBytes(path, before));

    profile::ProfileFile profile(path);
    {
        // Both faults are active together: the failing step, and the file system's lack of unnamed
        // files where the row asks for it.
        const FaultGuard injected({fault, fileSystem}, folder);
        // Left empty unless the row wants a full disk. The limit is set after the starting file
        // was written and ends with the block, so it touches neither that write nor the checks
        // below.
        std::optional<FileSizeLimit> limit;
        if (fullDisk)
            limit.emplace(8);
        QVERIFY(!writeString(
            profile, QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("32")));
    }
    if (fault == InjectedFault::FolderVanishes) {
        // Nothing may bring back a folder, or a file in it, that someone removed.
        QVERIFY(!QFileInfo::exists(folder));
        // The file went with its folder, so there are no bytes left to compare.
        return;
    }
    QCOMPARE(readFileBytes(path), before);
    // Rows with a named temporary file would show its name here if a failed step did not clean up.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
        QStringList{"Dgls141.ini"});
}

void TestProfileFile::utf16Reading_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");
    // Characters beyond ASCII stand both in a comment and in the value, so reading only the low
    // byte of each unit would not give the expected text.
    const QString text = QStringLiteral("; Gr\u00fc\u00dfe\r\n[Properties]\r\nTop=\u20ac32\r\n");
    QTest::newRow("UTF-16 little endian") << ("\xFF\xFE" + utf16(text, true)) << "\u20ac32";
    QTest::newRow("UTF-16 big endian") << ("\xFE\xFF" + utf16(text, false)) << "\u20ac32";
    // Without the mark the bytes are not taken for UTF-16, and the zero bytes in them are no
    // settings text, so the read gives the fallback.
    QTest::newRow("UTF-16 without a mark is no profile text") << utf16(text, true) << fallback;
}

void TestProfileFile::utf16Reading()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    QVERIFY(writeFileBytes(filePath(), file));
    // Reads through the public path from disk to value, so recognising the mark and decoding are
    // tested together.
    QCOMPARE(readString(profile::ProfileFile(filePath()), QStringLiteral("Properties"),
                 QStringLiteral("Top"), fallback),
        expected);
}

void TestProfileFile::utf16Writing_data()
{
    QTest::addColumn<bool>("littleEndian");
    QTest::newRow("little endian") << true;
    QTest::newRow("big endian") << false;
}

void TestProfileFile::utf16Writing()
{
    QFETCH(bool, littleEndian);
    const QByteArray mark = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    // Builds a whole file with its mark. Expected bytes come from the same function, so the
    // encoding and byte order must come back as they were.
    const auto file = [&](const QString &text) { return mark + utf16(text, littleEndian); };
    const QByteArray before
        = file(QStringLiteral("; \U0001F600 kept\r\n[Properties]\r\nTop=1\r\n"));
    QVERIFY(writeFileBytes(filePath(), before));

    profile::ProfileFile profile(filePath());
    // The new value U+20AC is itself no ASCII: it has to be stored as one unit in the byte order
    // of the file. The next save then adds a line, so altering and inserting are both covered.
    QVERIFY(writeString(
        profile, QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("\u20ac")));
    QVERIFY(writeString(
        profile, QStringLiteral("Properties"), QStringLiteral("Left"), QStringLiteral("-4")));
    QCOMPARE(readFileBytes(filePath()),
        file(QStringLiteral("; \U0001F600 kept\r\n[Properties]\r\nTop=\u20ac\r\nLeft=-4\r\n")));

    // UTF-16 that cannot come back unchanged is read as far as it goes but never rewritten.
    const QByteArray odd = before + 'x';
    // One byte more than a whole number of units, so the text cannot be encoded back to the same
    // bytes. The same object is used on, so it has to see the new content.
    QVERIFY(writeFileBytes(filePath(), odd));
    // The value is the 1 of `before`, not the saved U+20AC, which shows that the read took the
    // file as it now is.
    QCOMPARE(readString(profile, QStringLiteral("Properties"), QStringLiteral("Top"), fallback),
        QStringLiteral("1"));
    QVERIFY(!writeString(
        profile, QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("2")));
    // The refusal protects the last byte, which a decoded and encoded text would have lost or
    // altered.
    QCOMPARE(readFileBytes(filePath()), odd);
}

void TestProfileFile::killedSaveLeavesNoTemporaryFile_data()
{
    // With an unnamed file the kernel drops the data when the writer dies. With a named one the
    // entry stays, and the next save has to remove it.
    QTest::addColumn<InjectedFault>("fileSystem");
    QTest::newRow("unnamed temporary file") << InjectedFault::None;
    QTest::newRow("named temporary file: swept by the next save") << InjectedFault::NoUnnamedFiles;
}

void TestProfileFile::killedSaveLeavesNoTemporaryFile()
{
    // A child saves without pause and is killed at a different point of a save each time: the
    // file is always one whole save, and after the next save nothing else is in the folder.
    QFETCH(InjectedFault, fileSystem);
    // Needed before filePath is used, and because the children save without pause for a hundred
    // rounds.
    useMemoryFolder();
    const QByteArray before = "[Properties]\r\nTop=1\r\n";
    QVERIFY(writeFileBytes(filePath(), before));
    // Their Top values have different lengths, so a file mixed from two saves would match neither.
    const QList<QList<profile::ProfileEntry>> saves
        = {saveOf(QStringLiteral("100")), saveOf(QStringLiteral("-200"))};
    // Both are composed from `before`, yet they also hold when one save follows the other: each
    // sets the same nine keys, so the last save alone decides the bytes.
    const std::optional<QByteArray> first = profile::savedProfile(before, saves[0]);
    const std::optional<QByteArray> second = profile::savedProfile(before, saves[1]);
    if (!first || !second)
        QFAIL("the two saves cannot be composed");
    // Every state in which a reader may find the file: untouched when the first child dies early,
    // or one of the two complete saves.
    const QList<QByteArray> whole = {before, *first, *second};

    for (int kill = 0; kill < 100; ++kill) {
        // A pipe on which the child sends one byte per finished save: the parent reads from
        // saved[0], the child writes to saved[1].
        int saved[2] = {-1, -1};
        QCOMPARE(::pipe(saved), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child never leaves this branch by returning: it loops until it is killed or ends
        // with _exit, which skips destructors and so does not delete the folder the parent still
        // uses.
        if (child == 0) {
            ::close(saved[0]);
            // Made in the child only, so the parent's own reads between the rounds are
            // undisturbed.
            const FaultGuard injected(fileSystem);
            profile::ProfileFile profile(filePath());
            for (int save = 0;; ++save) {
                // A refused save or a failed write to the pipe ends the child with an exit code,
                // which the parent's check for a death by signal reports.
                if (!profile.writeStrings(saves[save % 2]) || ::write(saved[1], "s", 1) != 1)
                    ::_exit(1);
            }
        }
        ::close(saved[1]);
        // If a check in the loop below fails, the test returns at once; without this guard the
        // child would go on saving for ever. It is dismissed when the parent does the same steps
        // itself and checks them.
        auto end = qScopeGuard([&] {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            ::close(saved[0]);
        });
        // The kill lands while the child is in its first to fourth save.
        char byte = 0;
        // Waits for 0 to 3 finished saves: in round 7 it reads 7 % 4 = 3 bytes, so the kill comes
        // in the fourth save or later. The parent has closed its writing end, so a child that died
        // early gives an end of file, a read of 0 bytes, instead of a wait for ever.
        for (int done = 0; done < kill % 4; ++done)
            QCOMPARE(::read(saved[0], &byte, 1), ssize_t(1));
        end.dismiss();
        int status = 0;
        QCOMPARE(::kill(child, SIGKILL), 0);
        QCOMPARE(::waitpid(child, &status, 0), child);
        ::close(saved[0]);
        // Death by signal shows that the child was still saving when the kill came, not that it
        // had given up after a refused save.
        QVERIFY(WIFSIGNALED(status));
        // Temporary files are not looked for here: in the named case a killed child may leave one
        // until the next save.
        QVERIFY(whole.contains(readFileBytes(filePath())));
    }
    // The parent itself has not saved in this folder yet, so its sweep for leftovers is still due
    // and has to clear what the killed children left.
    const FaultGuard injected(fileSystem);
    QVERIFY(profile::ProfileFile(filePath()).writeStrings(saves[0]));
    QCOMPARE(folderEntries(), QStringList{"Dgls141.ini"});
}

void TestProfileFile::staleTemporaryFilesAreSwept()
{
    // Only this program's temporary names whose writer is gone (their lock is free), and an old
    // file left aside beside the file, are removed, and only this user's; a save in progress
    // elsewhere and everything else in the folder stay.
    QVERIFY(writeFileBytes(filePath(), "[Properties]\r\nTop=1\r\n"));
    // The shape of a temporary name: the file's own name, a dot, 16 lowercase hexadecimal digits
    // and ".tmp".
    const QString stale = QStringLiteral("Dgls141.ini.0123456789abcdef.tmp");
    const QString inProgress = QStringLiteral("Dgls141.ini.fedcba9876543210.tmp");
    // Near misses that must survive: another ending, a digit "g" that is not hexadecimal,
    // uppercase digits, and the right shape for another settings file.
    QStringList others
        = {QStringLiteral("Dgls141.ini.bak"), QStringLiteral("Dgls141.ini.0123456789abcdeg.tmp"),
            QStringLiteral("Dgls141.ini.0123456789ABCDEF.tmp"),
            QStringLiteral("Other.ini.0123456789abcdef.tmp")};
    // Has the right shape and a free lock, so only its owner protects it. Without root the file
    // could not be given away, so it is left out then.
    const QString othersStale = QStringLiteral("Dgls141.ini.1111111111111111.tmp");
    if (::geteuid() == 0)
        others.append(othersStale);
    for (const QString &name : others + QStringList{stale, inProgress, "Dgls141.ini.old.tmp"})
        QVERIFY(writeFileBytes(m_dir->filePath(name), "x"));
    // Another user's, left by their run that died, is theirs to sweep.
    if (::geteuid() == 0)
        QCOMPARE(
            ::chown(QFile::encodeName(m_dir->filePath(othersStale)).constData(), 65534, 65534), 0);
    // Plays the part of a save in progress. A flock belongs to the opened file and not to the
    // process, so the sweep, which opens the file anew, meets this lock although it runs in the
    // same process. It is held until the test ends.
    QFile locked(m_dir->filePath(inProgress));
    QVERIFY(locked.open(QIODevice::ReadOnly));
    QCOMPARE(::flock(locked.handle(), LOCK_EX | LOCK_NB), 0);

    QVERIFY(profile::ProfileFile(filePath()).writeStrings(saveOf(QStringLiteral("5"))));
    // Missing from the list are the stale temporary file and "Dgls141.ini.old.tmp": these two have
    // to be gone.
    QStringList expected = others + QStringList{"Dgls141.ini", inProgress};
    // The folder listing comes sorted by name, so the expected names have to be in that order too.
    expected.sort();
    QCOMPARE(folderEntries(), expected);

    // The folder is read once per run, not at every save: a writer that dies while this one runs
    // leaves its file to the next run.
    const QString diedMeanwhile = QStringLiteral("Dgls141.ini.00000000deadbeef.tmp");
    QVERIFY(writeFileBytes(m_dir->filePath(diedMeanwhile), "x"));
    // A new ProfileFile object does not bring a new sweep, so the memory of having swept is kept
    // for the process and not in the object.
    QVERIFY(profile::ProfileFile(filePath()).writeStrings(saveOf(QStringLiteral("6"))));
    QVERIFY(folderEntries().contains(diedMeanwhile));
}

void TestProfileFile::newFileWhileItIsWritten_data()
{
    QTest::addColumn<InjectedFault>("fileSystem");
    QTest::newRow("unnamed temporary file: no name to leave behind") << InjectedFault::None;
    QTest::newRow("named temporary file: locked against another run's sweep")
        << InjectedFault::NoUnnamedFiles;
}

void TestProfileFile::newFileWhileItIsWritten()
{
    QFETCH(InjectedFault, fileSystem);
    QVERIFY(writeFileBytes(filePath(), "[Properties]\r\nTop=1\r\n"));
    QStringList entries;
    bool locked = false;
    // Called by the hook just before the new file is synced, when its bytes are written but it has
    // not yet taken the settings file's name. What it finds is kept in `entries` and `locked` for
    // the checks after the save.
    const auto look = [&] {
        entries = folderEntries();
        entries.removeOne(QStringLiteral("Dgls141.ini"));
        // With an unnamed temporary file nothing is left over, so there is no lock to try.
        if (entries.size() != 1)
            return;
        // Another process's sweep opens the file anew: a lock of its own must not be granted.
        QFile other(m_dir->filePath(entries.first()));
        // True only if the file opens and its lock is refused because someone holds it. The order
        // matters: errno is looked at right after the failed flock, before another call can change
        // it.
        locked = other.open(QIODevice::ReadOnly) && ::flock(other.handle(), LOCK_EX | LOCK_NB) != 0
            && errno == EWOULDBLOCK;
    };
    {
        const FaultGuard injected(fileSystem);
        // Both guards live for this one save; the hook is made last and so ends first.
        const BeforeFileSyncs meanwhile(look);
        QVERIFY(profile::ProfileFile(filePath()).writeStrings(saveOf(QStringLiteral("5"))));
    }
    // The unnamed file never shows in the folder, so a save that is killed here leaves nothing to
    // sweep.
    if (fileSystem == InjectedFault::None) {
        QCOMPARE(entries, QStringList());
        return;
    }
    QCOMPARE(entries.size(), 1);
    // The name in use must be one that the sweep recognises, or a file left by a killed save would
    // stay for ever.
    QVERIFY(
        files::isTemporaryName(QFile::encodeName(entries.first()), QByteArrayView("Dgls141.ini")));
    QVERIFY(locked);
}

void TestProfileFile::longNamesAreSaved_data()
{
    // The settings file as a link to a file of a long name, or at a path near PATH_MAX bytes:
    // the temporary name, 21 bytes longer than the file's own, must still fit.
    QTest::addColumn<QString>("linkedName");
    // 0 means that the path is not stretched; otherwise the length in bytes that the whole path
    // must have.
    QTest::addColumn<int>("pathBytes");
    QTest::addColumn<InjectedFault>("fileSystem");
    for (const InjectedFault fileSystem : {InjectedFault::None, InjectedFault::NoUnnamedFiles}) {
        const char *kind
            = fileSystem == InjectedFault::None ? "unnamed temporary file" : "named temporary file";
        // 236 and 4 make 240 bytes. With 21 more the temporary name would have 261, above the 255
        // of NAME_MAX, so the file's own name has to be shortened in it.
        QTest::addRow("%s: a link to a name of 240 bytes", kind)
            << QString(236, u'n') + QStringLiteral(".ini") << 0 << fileSystem;
        // 1 + 125 * 2 + 2 = 253 bytes. The single "x" shifts the two-byte characters, so a cut at
        // 255 - 21 = 234 bytes falls inside one; the name must end at 233 = 1 + 116 * 2 instead.
        QTest::addRow("%s: a link to a name of 253 bytes, most of two bytes each", kind)
            << QStringLiteral("x") + QString(125, u'\u00e9') + QStringLiteral("yy") << 0
            << fileSystem;
        // PATH_MAX is 4096 on Linux and counts the closing zero byte, so the path has 4090 bytes.
        // With 21 more a temporary name given as a full path would be too long for the system
        // calls.
        QTest::addRow("%s: a path 5 bytes short of PATH_MAX", kind)
            << QString() << PATH_MAX - 1 - 5 << fileSystem;
    }
}

void TestProfileFile::longNamesAreSaved()
{
    QFETCH(QString, linkedName);
    QFETCH(int, pathBytes);
    QFETCH(InjectedFault, fileSystem);
    // File system limits count encoded bytes, not QString units: the accented character is one
    // unit but two bytes.
    const auto bytes = [](const QString &name) { return QFile::encodeName(name).size(); };
    const QString fileName = QStringLiteral("Dgls141.ini");
    QString folder = m_dir->path();
    if (pathBytes > 0) {
        // Adds folders of 251 bytes, slash included, until the rest fits into one more name. A
        // rest of at most NAME_MAX + 1 holds that folder's slash and a name of up to 255 bytes.
        while (pathBytes - bytes(folder) - 1 - bytes(fileName) > NAME_MAX + 1)
            folder += u'/' + QString(250, u'd');
        // The last folder takes up what is missing. The 2 stands for the slashes before it and
        // before the file name, so the path comes out at exactly pathBytes.
        folder += u'/' + QString(pathBytes - bytes(folder) - 2 - bytes(fileName), u'e');
    }
    const QString path = folder + u'/' + fileName;
    // Checks the arithmetic above for the rows that stretch the path; for the others it compares
    // the length with itself.
    QCOMPARE(bytes(path), pathBytes > 0 ? pathBytes : bytes(path));
    // The long name belongs to the link's target in "real", while the link keeps the short name.
    const QString target
        = linkedName.isEmpty() ? path : m_dir->filePath(QStringLiteral("real/") + linkedName);
    QVERIFY(writeFileBytes(target, "[Properties]\r\nTop=1\r\n"));
    if (!linkedName.isEmpty())
        QVERIFY(QFile::link(target, path));
    if (!linkedName.isEmpty()) {
        // A writer that died left its temporary file, the name cut at the start of a character.
        QString prefix = linkedName;
        // Chops whole characters until 21 more bytes fit: the 240-byte name is cut to 234, the one
        // of two-byte characters to 233.
        while (bytes(prefix) > NAME_MAX - 21)
            prefix.chop(1);
        // Its name was cut, so the sweep has to cut the target's name in the same way to recognise
        // the file as its own. The folder listing at the end shows whether it did.
        QVERIFY(writeFileBytes(
            m_dir->filePath(QStringLiteral("real/%1.0123456789abcdef.tmp").arg(prefix)), "x"));
    }

    {
        const FaultGuard injected(fileSystem);
        QVERIFY(writeString(profile::ProfileFile(path), QStringLiteral("Properties"),
            QStringLiteral("Top"), QStringLiteral("32")));
    }
    QCOMPARE(readFileBytes(target), QByteArray("[Properties]\r\nTop=32\r\n"));
    // The path is still a link exactly when it was made as one.
    QCOMPARE(QFileInfo(path).isSymLink(), !linkedName.isEmpty());
    QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
        QStringList{QFileInfo(target).fileName()});
}

void TestProfileFile::attributesAreKept_data()
{
    // A restriction that a new file cannot take, or attributes that cannot be seen, and the file
    // is written in place, which keeps everything; a note that cannot be taken is said.
    QTest::addColumn<QByteArrayList>("names");
    // `fault` is what goes wrong with the attributes, `inPlace` whether the file must keep its
    // inode, and `said` the warning expected, empty for none.
    QTest::addColumn<InjectedFault>("fault");
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<QString>("said");
    // The default ACL of the folder, which a new file there takes.
    QTest::addColumn<QByteArray>("inherited");
    const QByteArray acl = "system.posix_acl_access";
    // %1 is the attribute and %2 the system's reason. Both are filled in by one call of arg, so a
    // percent sign in the first could not be taken for a place marker.
    const QString inPlace
        = QStringLiteral("^dayglass: .*Dgls141.ini was written in place, as a new "
                         "file could not keep %1: %2$");
    const QString notKept
        = QStringLiteral("^dayglass: %1 of .*Dgls141.ini was not kept by the save: %2$");
    const QString notPermitted = QStringLiteral("Operation not permitted");
    const QString ioError = QStringLiteral("Input/output error");
    const QString unlisted = QStringLiteral("the extended attributes, which cannot be listed");
    // Holds one name of each kind: an ACL, a user note, a security label and a trusted note.
    // Setting the last two needs root, so for other users the row is skipped.
    QTest::newRow("every kind is copied")
        << QByteArrayList{acl, "user.origin", "security.dayglass", "trusted.origin"}
        << InjectedFault::None << false << QString() << QByteArray();
    QTest::newRow("an ACL that cannot be copied: written in place")
        << QByteArrayList{acl, "user.origin"} << InjectedFault::FailingAttributeCopy << true
        << inPlace.arg(QString::fromLatin1(acl), notPermitted) << QByteArray();
    QTest::newRow("a security label that cannot be copied: written in place")
        << QByteArrayList{"security.dayglass"} << InjectedFault::FailingAttributeCopy << true
        << inPlace.arg(QStringLiteral("security.dayglass"), notPermitted) << QByteArray();
    // The name is listed but its value cannot be read. As that value may restrict access, the save
    // does not replace the file without it.
    QTest::newRow("an ACL that cannot be read: written in place")
        << QByteArrayList{acl} << InjectedFault::FailingAttributeRead << true
        << inPlace.arg(QString::fromLatin1(acl), ioError) << QByteArray();
    // The same fault on a mere note has the other outcome: the save goes on, the note is lost, and
    // a warning says so.
    QTest::newRow("a user note that cannot be read is said, and the file replaced")
        << QByteArrayList{"user.origin"} << InjectedFault::FailingAttributeRead << false
        << notKept.arg(QStringLiteral("user.origin"), ioError) << QByteArray();
    QTest::newRow("names that cannot be listed: written in place")
        << QByteArrayList{acl} << InjectedFault::FailingAttributeList << true
        << inPlace.arg(unlisted, ioError) << QByteArray();
    // Here it is not a read error but a file system that claims to have no attributes. Because an
    // ACL may be hidden behind that answer, the file is written in place.
    QTest::newRow("a mount that hides attributes: written in place, the ACL kept")
        << QByteArrayList{acl} << InjectedFault::NoAttributeList << true
        << inPlace.arg(unlisted, QStringLiteral("Operation not supported")) << QByteArray();
    QTest::newRow("a user note that cannot be copied is said, and the file replaced")
        << QByteArrayList{"user.origin"} << InjectedFault::FailingAttributeCopy << false
        << notKept.arg(QStringLiteral("user.origin"), notPermitted) << QByteArray();
    QTest::newRow("a trusted note that cannot be copied is said, and the file replaced")
        << QByteArrayList{"trusted.origin"} << InjectedFault::FailingAttributeCopy << false
        << notKept.arg(QStringLiteral("trusted.origin"), notPermitted) << QByteArray();
    // They describe the old bytes and would be wrong for the new ones. The fault makes copies
    // fail, so a save that tried one would warn or write in place, and this row expects neither.
    QTest::newRow("hashes of the old content are the kernel's, never copied")
        << QByteArrayList{"security.ima", "security.evm"} << InjectedFault::FailingAttributeCopy
        << false << QString() << QByteArray();
    // The folder's default ACL already gives the new file the same entries, so the failing copy is
    // not needed and the replace goes ahead.
    QTest::newRow("an ACL the new file holds from its folder needs no copy") << QByteArrayList{
        acl} << InjectedFault::FailingAttributeCopy << false << QString() << accessAcl(1001, 0);
    // Here the folder gives an ACL for user 1002 instead of 1001. The new file has an ACL, but the
    // wrong one, so it does not count as kept.
    QTest::newRow("another ACL from its folder: written in place")
        << QByteArrayList{acl} << InjectedFault::FailingAttributeCopy << true
        << inPlace.arg(QString::fromLatin1(acl), notPermitted) << accessAcl(1002, 0);
}

void TestProfileFile::attributesAreKept()
{
    // The ACL denies user 1001 what the group bits give the file's group, 1001 (as root): a save
    // that dropped it would let them read the file.
    QFETCH(QByteArrayList, names);
    QFETCH(InjectedFault, fault);
    QFETCH(bool, inPlace);
    QFETCH(QString, said);
    QFETCH(QByteArray, inherited);
    const QByteArray before = "[Properties]\r\nTop=1\r\n";
    QVERIFY(writeFileBytes(filePath(), before));
    // 0600 comes before the ACL is set, so the group bits seen later come from the ACL and not
    // from the umask of the run.
    QVERIFY(QFile::setPermissions(filePath(), QFile::ReadOwner | QFile::WriteOwner));
    // The folder's default ACL, with the new file's mode, makes that access ACL.
    if (!inherited.isEmpty() && !setAttribute(m_dir->path(), "system.posix_acl_default", inherited))
        QSKIP("the temporary folder takes no default ACL here");
    // The user number -1 tells chown to leave the owner as it is; only the group becomes 1001.
    if (::geteuid() == 0)
        QCOMPARE(::chown(QFile::encodeName(filePath()).constData(), uid_t(-1), 1001), 0);
    // An ACL has to be valid for the kernel to take it, so it gets real entries; for the other
    // names a plain text will do.
    const auto valueOf = [](const QByteArray &name) {
        return name == "system.posix_acl_access" ? accessAcl(1001, 0) : QByteArray("kept");
    };
    // The attributes are set in list order, and the first one refused skips the row: without it
    // the row would not test what its name says.
    for (const QByteArray &name : std::as_const(names)) {
        const QString attribute = QString::fromLatin1(name);
        // Only root may set trusted. and security. attributes: for anyone else that is the reason.
        const bool rootsOwn = name.startsWith("trusted.") || name.startsWith("security.");
        const QString why = rootsOwn && ::geteuid() != 0
            ? QStringLiteral("only root may set %1").arg(attribute)
            : QStringLiteral("the temporary folder takes no %1 here").arg(attribute);
        if (!setAttribute(filePath(), name.constData(), valueOf(name)))
            QSKIP(qPrintable(why));
    }
    // Read after the attributes are set, because setting an access ACL changes the group bits that
    // the mode shows.
    const QFile::Permissions mode = modeBits(filePath());
    const ino_t inode = statusOf(filePath()).st_ino;
    // Each row expects the save to succeed. What differs is how the file was written and what was
    // said, which the rest of the test looks at.
    saveTopUnder(fault, said, true, before);
    // A check that failed in saveTopUnder returned only from there, so without this the test would
    // go on with a file in an unknown state.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(statusOf(filePath()).st_ino == inode, inPlace);
    // The attributes survive a write in place, a replace without a fault, or a replace whose new
    // file has the ACL from its folder. In the other rows the note was lost and an empty value is
    // expected.
    const bool copied = inPlace || fault == InjectedFault::None || !inherited.isEmpty();
    for (const QByteArray &name : std::as_const(names)) {
        // The two hash attributes are expected to be gone after a replace, even though other
        // attributes may have been copied.
        const bool hash = name == "security.ima" || name == "security.evm";
        QCOMPARE(attribute(filePath(), name.constData()),
            copied && (!hash || inPlace) ? valueOf(name) : QByteArray());
    }
    // Also guards the case of the ACL: with a wrong mask the group bits would differ from before.
    QCOMPARE(modeBits(filePath()), mode);
}

void TestProfileFile::ownershipIsKeptOrWrittenInPlace_data()
{
    // Whether the file belongs to another user or another group than the saver's. `mode` is what
    // it has before the save and `modeAfter` what it must have afterwards.
    QTest::addColumn<bool>("othersFile");
    QTest::addColumn<bool>("othersGroup");
    QTest::addColumn<uint>("mode");
    QTest::addColumn<InjectedFault>("fault");
    QTest::addColumn<uint>("modeAfter");
    QTest::addColumn<QString>("said");
    const QString inPlace
        = QStringLiteral("^dayglass: .*Dgls141.ini was written in place, as a new "
                         "file could not keep the %1: %2$");
    const QString notPermitted = QStringLiteral("Operation not permitted");
    const QString notImplemented = QStringLiteral("Function not implemented");
    // The new file starts as rw------- of the saver.
    QTest::newRow("kept where the calls work")
        << true << true << 0640U << InjectedFault::None << 0640U << QString();
    // The new file would belong to root with mode 0600, so its user could no longer read it. The
    // save falls back to the old file, whose owner needs no change.
    QTest::newRow("another user's file that cannot be given back: written in place")
        << true << true << 0600U << InjectedFault::FailingOwnerChange << 0600U
        << inPlace.arg(QStringLiteral("owner"), notPermitted);
    // The owner is the saver, so just the group is lost, and the message names the group instead
    // of the owner.
    QTest::newRow("a group the saver is not in: written in place")
        << false << true << 0660U << InjectedFault::FailingOwnerChange << 0660U
        << inPlace.arg(QStringLiteral("group"), notPermitted);
    // 0200 lets the owner write but not read. A new file left at 0600 would add the read bit, so
    // it is not put in its place.
    QTest::newRow("bits that cannot be set and would grant more: written in place")
        << false << false << 0200U << InjectedFault::FailingModeChange << 0200U
        << inPlace.arg(QStringLiteral("permission bits"), notImplemented);
    // 0600 against 0640 takes the read bit from the group and grants nothing new, so the replace
    // is accepted and the warning gives both modes.
    QTest::newRow("bits that cannot be set and grant less are said, and the file replaced")
        << false << false << 0640U << InjectedFault::FailingModeChange << 0600U
        << QStringLiteral("^dayglass: the permission bits of .*Dgls141.ini were not kept by the "
                          "save \\(600 for 640\\): Function not implemented$");
    // The new file's starting mode is already the wanted one, so the failing call changes nothing
    // and there is nothing to say.
    QTest::newRow("bits that cannot be set but show as before: replaced")
        << false << false << 0600U << InjectedFault::FailingModeChange << 0600U << QString();
}

void TestProfileFile::ownershipIsKeptOrWrittenInPlace()
{
    QFETCH(bool, othersFile);
    QFETCH(bool, othersGroup);
    QFETCH(uint, mode);
    QFETCH(InjectedFault, fault);
    QFETCH(uint, modeAfter);
    QFETCH(QString, said);
    constexpr uid_t nobody = 65534;
    if ((othersFile || othersGroup) && ::geteuid() != 0)
        QSKIP("only root may give a file to another user or group");
    // Without the owner's read bit an ordinary user cannot load the file at all; root is not held
    // back by the mode bits.
    if ((mode & 0400) == 0 && ::geteuid() != 0)
        QSKIP("only root may read a file its owner may not read, to see it kept");
    const QByteArray before = "[Properties]\r\nTop=1\r\n";
    QVERIFY(writeFileBytes(filePath(), before));
    const QByteArray native = QFile::encodeName(filePath());
    // Where nothing is to differ, the saver's own numbers are set, so the chown below works
    // without root.
    const uid_t owner = othersFile ? nobody : ::geteuid();
    const gid_t group = othersGroup ? nobody : ::getegid();
    QCOMPARE(::chown(native.constData(), owner, group), 0);
    QCOMPARE(::chmod(native.constData(), mode), 0);
    saveTopUnder(fault, said, true, before);
    if (QTest::currentTestFailed())
        return;
    // Ownership is compared in each row, also after a replace: only the mode may differ, and only
    // in the row that says so.
    struct stat status = {};
    QCOMPARE(::stat(native.constData(), &status), 0);
    QCOMPARE(status.st_uid, owner);
    QCOMPARE(status.st_gid, group);
    QCOMPARE(status.st_mode & 07777, mode_t(modeAfter));
}

void TestProfileFile::groupTheSaverIsNotInIsKept()
{
    // A user saves their own file, which they may write but whose group they are not in: a new
    // file could not be given that group, so the file is written in place, group and mode kept.
    if (::geteuid() != 0)
        QSKIP("only root may give a file a group its owner is not in");
    constexpr uid_t nobody = 65534;
    // A folder of its own that is given to the user, so the user could create files in it: it is
    // the group, not the folder, that rules out a replace.
    const QString folder = m_dir->filePath(QStringLiteral("home"));
    const QString path = folder + QStringLiteral("/Dgls141.ini");
    QVERIFY(writeFileBytes(path, "[Properties]\r\nTop=1\r\n"));
    // A QTemporaryDir is open to its owner alone, so the child could not pass through it after it
    // stops being root.
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
    QCOMPARE(::chown(QFile::encodeName(folder).constData(), nobody, nobody), 0);
    // The user owns the file while its group stays root's, which the child is not a member of.
    QCOMPARE(::chown(QFile::encodeName(path).constData(), nobody, 0), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const ino_t inode = statusOf(path).st_ino;

    // Dropping root cannot be undone in this process, so it is done in a child and the parent
    // stays root for the other tests.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The order matters: the groups and the group number have to be changed while the process
        // is still root, and setuid, which ends that, comes last.
        const bool dropped
            = ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0;
        ::_exit(dropped
                    && writeString(profile::ProfileFile(path), QStringLiteral("Properties"),
                        QStringLiteral("Top"), QStringLiteral("32"))
                ? 0
                : 1);
    }
    // Exit code 0 stands for both: the rights were dropped and the save succeeded. Had only the
    // drop failed, root would have saved and the test would prove nothing.
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QCOMPARE(readFileBytes(path), QByteArray("[Properties]\r\nTop=32\r\n"));
    const struct stat after = statusOf(path);
    // The old inode shows the write in place; the checks after it show that owner, group and mode
    // came through.
    QCOMPARE(after.st_ino, inode);
    QCOMPARE(after.st_uid, nobody);
    QCOMPARE(after.st_gid, gid_t(0));
    QCOMPARE(after.st_mode & 07777, mode_t(0640));
}

void TestProfileFile::failedFolderSyncIsSaidAndTheSaveStands()
{
    // The rename is done: every reader already sees the new file, so the save is no failure.
    QVERIFY(writeFileBytes(filePath(), "[Properties]\r\nTop=1\r\n"));
    // The message has to arrive: the save counts as done, and the warning is the only sign that
    // the folder's new entry may not yet be on disk.
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(QStringLiteral(
            "^dayglass: the folder .* was not synced after the save: Input/output error$")));
    profile::ProfileFile profile(filePath());
    {
        // Fails the sync of the folder, not that of the file, which refuses the save in
        // refusedStepLeavesTheFileAsItWas.
        const FaultGuard injected(InjectedFault::FailingFolderSync);
        QVERIFY(writeString(
            profile, QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("32")));
    }
    QCOMPARE(readFileBytes(filePath()), QByteArray("[Properties]\r\nTop=32\r\n"));
    QCOMPARE(folderEntries(), QStringList{"Dgls141.ini"});
}

namespace {
// How another program changes the settings file.
enum class OtherWrite : std::uint8_t {
    // The name then leads to another inode.
    Replace, // writes a new file and renames it over the old one
    // The inode stays the same, while the content and the file's times move.
    EditInPlace, // rewrites the same file
    // stores through a shared writable mapping of a page it dirtied before: neither the
    // modification nor the status-change time moves
    StoreThroughMapping,
    // Afterwards the name leads nowhere, and a save must not bring it back.
    Remove, // removes the file
};

// The file mapped for writing, the page already dirty, as another program keeps it.
class WritableMapping
{
public:
    // If the file cannot be opened or mapped, m_bytes stays null and isMapped tells so. The file
    // must not be empty, because mmap refuses a length of 0.
    explicit WritableMapping(const QString &path)
        : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadWrite))
            return;
        // Taken once: the mapping does not grow with the file.
        m_size = size_t(m_file.size());
        // MAP_SHARED makes a store change the file that others read; with a private mapping it
        // would stay in this process.
        void *mapped
            = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_SHARED, m_file.handle(), 0);
        if (mapped == MAP_FAILED)
            return;
        m_bytes = static_cast<char *>(mapped);
        // The first store marks the page dirty, and the file's times move now, not later.
        volatile char *first = m_bytes;
        *first = *first;
    }
    ~WritableMapping()
    {
        // Runs also after a failed open or mapping, when there is nothing to unmap. The file
        // itself is closed by m_file after this.
        if (m_bytes)
            ::munmap(m_bytes, m_size);
    }
    // Two objects with the same address would unmap it twice.
    WritableMapping(const WritableMapping &) = delete;
    WritableMapping &operator=(const WritableMapping &) = delete;

    bool isMapped() const { return m_bytes != nullptr; }
    // Writes from the start of the file. The mapping must exist and the bytes be no more than it
    // holds; the test stores texts of exactly the file's size.
    void store(const QByteArray &bytes) { std::copy(bytes.begin(), bytes.end(), m_bytes); }

private:
    QFile m_file;
    size_t m_size = 0;
    // Null as long as nothing is mapped; the destructor and isMapped go by it.
    char *m_bytes = nullptr;
};
} // namespace

void TestProfileFile::anotherProgramsChangeIsNotOverwritten_data()
{
    QTest::addColumn<bool>("existed");
    QTest::addColumn<OtherWrite>("how");
    // How often the other program changes the file while the save runs: after one change the
    // second try succeeds, after two the save is refused.
    QTest::addColumn<int>("changes");
    QTest::addColumn<InjectedFault>("fileSystem");
    QTest::addColumn<QString>("said");
    const QString twice = QStringLiteral("^dayglass: another program changed .*Dgls141.ini during "
                                         "the save and again during its second try, so the save "
                                         "is refused and their file left as it is$");
    QTest::newRow("replaced once: saved over their file") //
        << true << OtherWrite::Replace << 1 << InjectedFault::None << QString();
    QTest::newRow("edited in place once: saved over their edit")
        << true << OtherWrite::EditInPlace << 1 << InjectedFault::None << QString();
    QTest::newRow("stored through a mapping once, no time moved: saved over their change")
        << true << OtherWrite::StoreThroughMapping << 1 << InjectedFault::None << QString();
    // The save began without a file, so it must notice that one has appeared, not only that one
    // has changed.
    QTest::newRow("created where there was none: saved over it")
        << false << OtherWrite::Replace << 1 << InjectedFault::None << QString();
    QTest::newRow("changed again during the second try: refused, and said")
        << true << OtherWrite::Replace << 2 << InjectedFault::None << twice;
    QTest::newRow("changed again, named temporary file: refused, and said")
        << true << OtherWrite::EditInPlace << 2 << InjectedFault::NoUnnamedFiles << twice;
    // No time has moved and the size is the same, so the change can only be noticed by comparing
    // the content.
    QTest::newRow("stored through a mapping twice: refused, and said")
        << true << OtherWrite::StoreThroughMapping << 2 << InjectedFault::None << twice;
    QTest::newRow("removed: refused, not brought back, and said")
        << true << OtherWrite::Remove << 1 << InjectedFault::None
        << QStringLiteral("^dayglass: another program removed .*Dgls141.ini during the save, so "
                          "the save is refused$");
}

void TestProfileFile::anotherProgramsChangeIsNotOverwritten()
{
    // Another program writes the file while a save is between reading it and its rename: the
    // save starts once more from their file, and gives up when that changes too.
    QFETCH(bool, existed);
    QFETCH(OtherWrite, how);
    QFETCH(int, changes);
    QFETCH(InjectedFault, fileSystem);
    QFETCH(QString, said);
    if (existed)
        QVERIFY(writeFileBytes(filePath(), "[Properties]\r\nTop=1\r\n; mine\r\n"));
    // Made before the save starts, so that the file's times have moved before the save looks at
    // them and do not move again for the stores during it.
    std::optional<WritableMapping> mapping;
    if (how == OtherWrite::StoreThroughMapping) {
        mapping.emplace(filePath());
        QVERIFY(mapping->isMapped());
    }
    if (said.isEmpty())
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^dayglass: ")));
    else
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(said));
    const QList<profile::ProfileEntry> entries = saveOf(QStringLiteral("32"));
    QByteArray theirs;
    int changed = 0;
    // Called before each sync of a new file, which is after the save has read the old one and
    // before its rename. Once `changes` changes are made it does nothing, so a second try can run
    // undisturbed.
    const auto theirSave = [&] {
        if (changed == changes)
            return;
        ++changed;
        // The number makes the second text differ from the first, so the save's second try can see
        // that the file was changed once more.
        theirs = "; theirs " + QByteArray::number(changed) + "\r\n[Properties]\r\nTop=9\r\n";
        switch (how) {
        case OtherWrite::EditInPlace: {
            QFile file(filePath());
            // Truncate rewrites the same inode, unlike the rename used for Replace.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(theirs), theirs.size());
            return;
        }
        case OtherWrite::StoreThroughMapping:
            // Of the size the file has, so that only the bytes tell.
            theirs = changed == 1 ? "[Properties]\r\nTop=1\r\n; them\r\n"
                                  : "[Properties]\r\nTop=1\r\n; they\r\n";
            // The two texts "; them" and "; they" are as long as the "; mine" of the start, so the
            // size stays and only the content differs.
            mapping->store(theirs);
            return;
        case OtherWrite::Remove:
            QVERIFY(QFile::remove(filePath()));
            return;
        case OtherWrite::Replace:
            break;
        }
        // Their new file gets its full content under another name and is then renamed, so the save
        // meets either the old file or the whole new one.
        const QString mine = filePath() + QStringLiteral(".theirs");
        QVERIFY(writeFileBytes(mine, theirs));
        QCOMPARE(::rename(QFile::encodeName(mine).constData(),
                     QFile::encodeName(filePath()).constData()),
            0);
    };

    bool saved = false;
    {
        const FaultGuard injected(fileSystem);
        const BeforeFileSyncs meanwhile(theirSave);
        saved = profile::ProfileFile(filePath()).writeStrings(entries);
    }
    // Ends the mapping before the file is compared; in the other rows there is none and this does
    // nothing.
    mapping.reset();
    // Shows that the hook really ran as often as the row wants. Otherwise a save that was never
    // disturbed would pass for one that coped.
    QCOMPARE(changed, changes);
    if (how == OtherWrite::Remove) {
        QVERIFY(!saved);
        // An empty folder: the save neither brought the file back nor left its temporary file.
        QCOMPARE(folderEntries(), QStringList());
        return;
    }
    QCOMPARE(saved, changes == 1);
    // Composed over their text and not over the one the save first read, so their comment line has
    // to be in the result beside the saved keys.
    const std::optional<QByteArray> ours = profile::savedProfile(theirs, entries);
    QVERIFY(ours);
    // When the save is refused, the file holds their last change, not the one before it.
    QCOMPARE(readFileBytes(filePath()), saved ? *ours : theirs);
    QCOMPARE(folderEntries(), QStringList{"Dgls141.ini"});
}

void TestProfileFile::rootFollowsOnlyTrustedLinks_data()
{
    QTest::addColumn<bool>("linkIsTheFolder");
    QTest::addColumn<uint>("linkOwner");
    QTest::addColumn<uint>("folderOwner");
    QTest::addColumn<uint>("targetOwner");
    // The expected outcome: in the rows below a link is followed if root owns it, or if the link,
    // its folder and the target have the same owner.
    QTest::addColumn<bool>("followed");
    constexpr uint nobody = 65534;
    // The link stands in place of the settings file, or of the folder that holds it.
    for (const bool folder : {false, true}) {
        const char *at = folder ? "in place of the folder" : "in place of the file";
        QTest::addRow("%s: root's own link in a user's folder", at)
            << folder << 0U << nobody << 0U << true;
        QTest::addRow("%s: the folder owner's link to their own file", at)
            << folder << nobody << nobody << nobody << true;
        // The user may place links in their own folder, but the target is not theirs: followed by
        // root, the link would let them reach a file they cannot read.
        QTest::addRow("%s: the folder owner's link to a root-only file", at)
            << folder << nobody << nobody << 0U << false;
        QTest::addRow("%s: another user's link in root's folder", at)
            << folder << nobody << 0U << nobody << false;
        // 65533 is a second user different from the owner of the link, so neither root nor the
        // folder's owner has made the link.
        QTest::addRow("%s: another user's link in a third user's folder", at)
            << folder << nobody << 65533U << nobody << false;
    }
}

void TestProfileFile::rootFollowsOnlyTrustedLinks()
{
    // The rule of the kernel's protected_symlinks, and a user's link leading only to their own
    // file or folder: as root, a link planted by another user must not make a save rewrite (or a
    // load read) whatever file it names, nor write into whatever folder it names.
    if (::geteuid() != 0)
        QSKIP("the rule is root's");
    QFETCH(bool, linkIsTheFolder);
    QFETCH(uint, linkOwner);
    QFETCH(uint, folderOwner);
    QFETCH(uint, targetOwner);
    QFETCH(bool, followed);
    const QString config = m_dir->filePath(QStringLiteral("config"));
    const QString real = m_dir->filePath(QStringLiteral("real"));
    const QString target = real + QStringLiteral("/Dgls141.ini");
    // config/Dgls141.ini -> real/Dgls141.ini, or config/dayglass -> real.
    const QString link
        = config + (linkIsTheFolder ? QStringLiteral("/dayglass") : QStringLiteral("/Dgls141.ini"));
    // In the folder case the link is in the middle of the path, so checking the last name alone
    // would not be enough.
    const QString path = linkIsTheFolder ? link + QStringLiteral("/Dgls141.ini") : link;
    const QByteArray before = "[Properties]\r\nTop=7\r\n";
    QVERIFY(writeFileBytes(target, before));
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
    // File and folder get the same owner, since the link leads to the one or the other depending
    // on the row.
    QCOMPARE(::chown(QFile::encodeName(target).constData(), targetOwner, targetOwner), 0);
    QCOMPARE(::chown(QFile::encodeName(real).constData(), targetOwner, targetOwner), 0);
    QVERIFY(QDir().mkpath(config));
    QVERIFY(QFile::link(linkIsTheFolder ? real : target, link));
    QCOMPARE(::chown(QFile::encodeName(config).constData(), folderOwner, folderOwner), 0);
    // lchown changes the link itself; chown would follow it and give the target away.
    QCOMPARE(::lchown(QFile::encodeName(link).constData(), linkOwner, linkOwner), 0);

    profile::ProfileFile profile(path);
    // A link that is not followed must look like a missing file to a load as well, so its content
    // does not show.
    QCOMPARE(readString(profile, QStringLiteral("Properties"), QStringLiteral("Top"), fallback),
        followed ? QStringLiteral("7") : fallback);
    QCOMPARE(writeString(profile, QStringLiteral("Properties"), QStringLiteral("Top"),
                 QStringLiteral("32")),
        followed);
    QCOMPARE(readFileBytes(target), followed ? QByteArray("[Properties]\r\nTop=32\r\n") : before);
    // Nothing may have been made in the target's folder either, not even a temporary file left
    // over.
    QCOMPARE(QDir(real).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"Dgls141.ini"});
    QVERIFY(QFileInfo(link).isSymLink());
}

void TestProfileFile::rootNeverFollowsALinkSwappedInMeanwhile_data()
{
    // What the user swaps for a link into root's own folder, and whether a file was there.
    QTest::addColumn<QString>("swapped");
    QTest::addColumn<bool>("fileExisted");
    QTest::newRow("the config folder, a file in both places") << "config" << true;
    QTest::newRow("the config folder, a file in neither place") << "config" << false;
    QTest::newRow("the settings folder, a file in both places") << "config/dayglass" << true;
    QTest::newRow("the settings folder, a file in neither place") << "config/dayglass" << false;
    QTest::newRow("the file itself") << "config/dayglass/Dgls141.ini" << true;
}

void TestProfileFile::rootNeverFollowsALinkSwappedInMeanwhile()
{
    // Root loads and saves a user's settings (sudo with the user's environment). Between the
    // walk along the path and the first open of the file, the user swaps a folder of the way for
    // a link to root's own folder: the load and the save stay in the folder the walk checked, and
    // root's file is neither read nor written, nor one made beside it.
    if (::geteuid() != 0)
        QSKIP("the rule is root's");
    QFETCH(QString, swapped);
    QFETCH(bool, fileExisted);
    constexpr uid_t nobody = 65534;
    // Two trees with the same names below them, one of the user and one of root, so a swapped link
    // leads on to a path that exists in root's tree as well.
    const QString home = m_dir->filePath(QStringLiteral("home"));
    const QString roots = m_dir->filePath(QStringLiteral("root"));
    const QString below = QStringLiteral("config/dayglass/Dgls141.ini");
    const QByteArray mine = "[Properties]\r\nTop=1\r\n";
    const QByteArray rootsOwn = "[Properties]\r\nTop=7\r\n";
    QVERIFY(QDir().mkpath(home + QStringLiteral("/config/dayglass")));
    QVERIFY(QDir().mkpath(roots + QStringLiteral("/config/dayglass")));
    if (fileExisted) {
        QVERIFY(writeFileBytes(home + u'/' + below, mine));
        QVERIFY(writeFileBytes(roots + u'/' + below, rootsOwn));
    }
    // Each part of the user's path is given to the user, with the tree's top first. Only the
    // settings file may be missing, and only in the rows that start without one.
    for (const QString &part : {QString(), QStringLiteral("/config"),
             QStringLiteral("/config/dayglass"), QStringLiteral("/config/dayglass/Dgls141.ini")}) {
        QVERIFY(::chown(QFile::encodeName(home + part).constData(), nobody, nobody) == 0
            || (!fileExisted && part.endsWith(QLatin1String(".ini"))));
    }
    QCOMPARE(::chmod(QFile::encodeName(roots).constData(), 0700), 0);
    const QString link = home + u'/' + swapped;
    const QString moved = link + QStringLiteral(".moved");
    // Moves the real entry aside and puts a link of the same name there. The link is given to the
    // user: one left as root's own would be one that root follows.
    const auto swap = [&] {
        QCOMPARE(
            ::rename(QFile::encodeName(link).constData(), QFile::encodeName(moved).constData()), 0);
        QVERIFY(QFile::link(roots + u'/' + swapped, link));
        QCOMPARE(::lchown(QFile::encodeName(link).constData(), nobody, nobody), 0);
    };
    // When a folder is swapped, load and save go on in the folder already reached. When the file's
    // own name is swapped, they meet the link itself and are refused.
    const bool stays = !swapped.endsWith(QLatin1String(".ini"));

    profile::ProfileFile profile(home + u'/' + below);
    {
        // The hook fires right before the file is opened, when the folders on the way have already
        // been checked.
        const BeforeNextOpenOf meanwhile("Dgls141.ini", swap);
        QCOMPARE(readString(profile, QStringLiteral("Properties"), QStringLiteral("Top"), fallback),
            stays && fileExisted ? QStringLiteral("1") : fallback);
    }
    // Undoes the swap, so the save starts from the same tree as the load and is disturbed at the
    // same point.
    QVERIFY(QFile::remove(link));
    QCOMPARE(
        ::rename(QFile::encodeName(moved).constData(), QFile::encodeName(link).constData()), 0);
    {
        const BeforeNextOpenOf meanwhile("Dgls141.ini", swap);
        // Succeeds in the folder rows even without a file: the new one is then made in the user's
        // own folder.
        QCOMPARE(writeString(profile, QStringLiteral("Properties"), QStringLiteral("Top"),
                     QStringLiteral("32")),
            stays);
    }
    // Hidden files are listed too, so a temporary file made in root's folder would also show.
    QCOMPARE(QDir(roots + QStringLiteral("/config/dayglass"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        fileExisted ? QStringList{"Dgls141.ini"} : QStringList());
    QCOMPARE(readFileBytes(roots + u'/' + below), fileExisted ? rootsOwn : QByteArray());
    // Saved where the walk went: the folder the user moved away.
    const QString walked = moved + (home + u'/' + below).mid(link.size());
    // For the row "config" this is home/config.moved/dayglass/Dgls141.ini. In the row of the file
    // itself the rest is empty and the path is the moved file, which keeps its old text.
    QCOMPARE(readFileBytes(walked), stays ? QByteArray("[Properties]\r\nTop=32\r\n") : mine);
}

void TestProfileFile::linkToANameOfNoValidTextIsRefused()
{
    // The link's content is no valid UTF-8: decoded and encoded again it would name the file
    // beside it whose name holds U+FFFD, which must be neither read nor written instead.
    const QByteArray folder = QFile::encodeName(m_dir->filePath(QStringLiteral("real")));
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("real"))));
    // Kept as raw bytes, because a QString cannot hold the byte FF and give it back.
    const QByteArray target = folder + "/\xff.ini";
    // EF BF BD is U+FFFD in UTF-8, the character that a decoder puts in place of an invalid byte.
    // A file of this name exists on purpose, so that a detour through QString would find something
    // to damage.
    const QByteArray mangled = folder + "/\xef\xbf\xbd.ini";
    const QByteArray theirs = "[Properties]\r\nTop=5\r\n";
    const QByteArray other = "[Properties]\r\nTop=6\r\n";
    // Uses the system calls directly, since a QFile would encode the name anew. The file is closed
    // whether or not the write worked, and both results count.
    const auto write = [](const QByteArray &path, const QByteArray &bytes) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const bool written
            = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        return ::close(fd) == 0 && written;
    };
    QVERIFY(write(target, theirs));
    // Deletes the file by its raw name, as a cleanup that works with decoded names would look for
    // another one.
    auto removeTarget = qScopeGuard([&] { ::unlink(target.constData()); });
    QVERIFY(write(mangled, other));
    QCOMPARE(::symlink(target.constData(), QFile::encodeName(filePath()).constData()), 0);

    profile::ProfileFile profile(filePath());
    // The fallback and not 6: the file beside the target was not read in its place.
    QCOMPARE(readString(profile, QStringLiteral("Properties"), QStringLiteral("Top"), fallback),
        fallback);
    QVERIFY(!writeString(
        profile, QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("32")));
    QCOMPARE(readFileBytes(QFile::decodeName(mangled)), other);
    QFile original;
    // The descriptor is opened by the raw name and handed to QFile, which closes it; by name QFile
    // could not reach this file.
    QVERIFY(original.open(::open(target.constData(), O_RDONLY | O_CLOEXEC), QIODevice::ReadOnly,
        QFileDevice::AutoCloseHandle));
    QCOMPARE(original.readAll(), theirs);
}

void TestProfileFile::sizeTheFileSystemTellsIsNotTrusted_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("readable");
    // The key stands at the start, so reading just the first part of the large file would still
    // give 7. The fallback expected there shows that the file is refused as a whole.
    const QByteArray start = "[Properties]\r\nTop=7\r\n; ";
    QTest::newRow("told 1 byte, holding 1 kB: read whole, and saved whole") << start
            + QByteArray(1000, 'x') + "\r\n" << true;
    // The filler alone is as long as the bound, so with the text before it the file is larger.
    QTest::newRow("told 1 byte, holding past 4 MiB (grown while read): read as none, never saved")
        << start + QByteArray(files::maxSettingsFileSize, 'x') << false;
}

void TestProfileFile::sizeTheFileSystemTellsIsNotTrusted()
{
    // The size fstat gives is only where reading starts: the file is read to its end, and one
    // that turns out larger than the bound is refused, never read or saved back as its first
    // 4 MiB.
    QFETCH(QByteArray, before);
    QFETCH(bool, readable);
    useMemoryFolder();
    QVERIFY(writeFileBytes(filePath(), before));
    const QList<profile::ProfileEntry> entries = saveOf(QStringLiteral("32"));
    QString top;
    bool saved = false;
    {
        // The told size is wrong for the load and for the save, so neither may rely on it.
        const FaultGuard injected(InjectedFault::ShrunkenSize);
        top = readString(profile::ProfileFile(filePath()), QStringLiteral("Properties"),
            QStringLiteral("Top"), fallback);
        saved = profile::ProfileFile(filePath()).writeStrings(entries);
    }
    QCOMPARE(top, readable ? QStringLiteral("7") : fallback);
    QCOMPARE(saved, readable);
    const std::optional<QByteArray> whole = profile::savedProfile(before, entries);
    // For the large file `before` is expected byte for byte: a save made from a cut text would
    // have shortened it.
    QCOMPARE(readFileBytes(filePath()), readable && whole ? *whole : before);
    QCOMPARE(folderEntries(), QStringList{"Dgls141.ini"});
}

void TestProfileFile::refusedRenameOverAFileNeverLeavesNoFile_data()
{
    // Where the save died: at its rename calls (the first one, over the file, is refused), or
    // after both renames, its old file left aside beside the new one.
    QTest::addColumn<int>("diesAtRename");
    QTest::addColumn<bool>("leftAside");
    QTest::newRow("a whole save: the old file set aside, the new renamed in, the old removed")
        << 0 << false;
    QTest::newRow("died before setting the old file aside") << 2 << false;
    QTest::newRow("died between the two renames: the load reads the old file aside") << 3 << false;
    QTest::newRow("died before removing the old file: swept by the next save") << 0 << true;
}

void TestProfileFile::refusedRenameOverAFileNeverLeavesNoFile()
{
    // A file system that refuses a rename over a file (fusefat 0.3) gets two renames. However
    // the save ends, the next start reads a whole file, the old one or the new, and the next
    // save leaves nothing else in the folder.
    QFETCH(int, diesAtRename);
    QFETCH(bool, leftAside);
    useMemoryFolder();
    const QByteArray before = "[Properties]\r\nTop=1\r\n";
    QVERIFY(writeFileBytes(filePath(), before));
    // Each call makes its guard anew, so the fault covers the saves and not the reads between
    // them.
    const auto save = [&](const QString &top) {
        const FaultGuard injected(InjectedFault::NoRenameOver);
        return profile::ProfileFile(filePath()).writeStrings(saveOf(top));
    };
    if (diesAtRename > 0) {
        // The save that dies runs in a child, because the kill ends the whole process.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            std::optional<BeforeNextRename> next;
            // The kill comes before the counted call is carried out: with 3, the first two renames
            // pass and the count goes 2, 1, 0, so the new file never gets its name.
            int left = diesAtRename;
            // A hook serves just the next rename, so the function sets up a new one for the rename
            // after it. It is a std::function so that it can name itself.
            std::function<void()> countdown = [&] {
                if (--left == 0)
                    ::raise(SIGKILL);
                next.emplace(countdown);
            };
            next.emplace(countdown);
            ::_exit(save(QStringLiteral("100")) ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // Only the kill passes; a child that reached the end of its save leaves with an exit code
        // and fails the check, as the counted rename never came.
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    if (leftAside) {
        // Sets up by hand what a save leaves that dies after its last rename: the new file in
        // place and the old one beside it under its fixed name.
        QVERIFY(writeFileBytes(m_dir->filePath(QStringLiteral("Dgls141.ini.old.tmp")), before));
        QVERIFY(writeFileBytes(filePath(), "[Properties]\r\nTop=100\r\n"));
    }
    // 1 in the rows without a file aside, whether the old file still has its name or is read from
    // beside it; 100 where the new one is in place, which then has to win over the old.
    QCOMPARE(readString(profile::ProfileFile(filePath()), QStringLiteral("Properties"),
                 QStringLiteral("Top"), fallback),
        leftAside ? QStringLiteral("100") : QStringLiteral("1"));

    // The next save has to get through on the same file system and also clear up what the dead one
    // left.
    QVERIFY(save(QStringLiteral("32")));
    QCOMPARE(readString(profile::ProfileFile(filePath()), QStringLiteral("Properties"),
                 QStringLiteral("Top"), fallback),
        QStringLiteral("32"));
    // Neither the old file set aside nor a temporary file of the killed child may remain.
    QCOMPARE(folderEntries(), QStringList{"Dgls141.ini"});
}

void TestProfileFile::everyStepOfAWriteInPlaceIsChecked_data()
{
    QTest::addColumn<InjectedFault>("fault");
    QTest::addColumn<bool>("fullDisk");
    // The end of the expected warning: which step failed, and the reason the system gave.
    QTest::addColumn<QString>("failed");
    QTest::newRow("the open") << InjectedFault::FailingWriteOpen << false
                              << QStringLiteral("the open failed: Permission denied");
    // No fault is injected here; the write fails at the size limit, whose error reads "File too
    // large".
    QTest::newRow("the write, on a full disk")
        << InjectedFault::None << true << QStringLiteral("the write failed: File too large");
    QTest::newRow("the truncation") << InjectedFault::FailingTruncation << false
                                    << QStringLiteral("the truncation failed: Input/output error");
    QTest::newRow("the sync") << InjectedFault::FailingSync << false
                              << QStringLiteral("the sync failed: Input/output error");
}

void TestProfileFile::everyStepOfAWriteInPlaceIsChecked()
{
    // A file in a folder that cannot be written is written in place; a step of that which fails
    // refuses the save ("Unable to write to ...") and says which step on standard error. The new
    // text is shorter than the old, so the file is cut as well.
    QFETCH(InjectedFault, fault);
    QFETCH(bool, fullDisk);
    QFETCH(QString, failed);
    const QString folder = m_dir->filePath(QStringLiteral("dayglass"));
    const QString path = folder + QStringLiteral("/Dgls141.ini");
    // The new text has fewer digits, so the truncation is really needed and its row has a step
    // that can fail.
    const QByteArray before = "[Properties]\r\nTop=1234567\r\n";
    QVERIFY(writeFileBytes(path, before));
    // Taking the folder's write bit rules out a replace, which leaves the write in place as the
    // only way.
    QVERIFY(QFile::setPermissions(folder, folderReadOnlyMode));
    auto restore = qScopeGuard(
        [&] { QFile::setPermissions(folder, folderReadOnlyMode | QFile::WriteOwner); });
    // The message names both reasons, why there was no replace and why the write in place failed.
    const QString said = QStringLiteral("^dayglass: .*/dayglass/Dgls141.ini could not be "
                                        "replaced, as its folder cannot be written, nor written "
                                        "in place: %1$")
                             .arg(failed);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(said));

    profile::ProfileFile profile(path);
    {
        const FaultGuard injected(fault);
        // Set after the starting file is written and ended before the checks, so it limits only
        // the save.
        std::optional<FileSizeLimit> limit;
        if (fullDisk)
            limit.emplace(8);
        QVERIFY(!writeString(
            profile, QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("32")));
    }
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
        QStringList{"Dgls141.ini"});
    // A failed open touches nothing, so the old bytes must still be there. The other steps fail
    // with the file already open for writing, and there the content is not compared.
    if (fault == InjectedFault::FailingWriteOpen)
        QCOMPARE(readFileBytes(path), before);
}

// Makes a main function without an application object, which these tests of plain files do not
// need. The class with Q_OBJECT is defined in this source file, so the generated moc code has to
// be included after it.
QTEST_APPLESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
