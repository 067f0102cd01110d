/*
 * Tests settings::ProfileFile on real files: reading a key, and writing one while the rest of the
 * file, its mode, its owner and a symbolic link to it stay as they were. Each test function or
 * data row gets its own temporary folder from init(), which cleanup() removes. Most tests write
 * raw bytes, make one or more ProfileFile calls and compare the raw bytes again. The failure tests
 * also check that a refused write leaves neither changed contents nor an extra file behind.
 */
#include "core/settings/profilefile.h"
#include "core/settings/profiletext.h"
#include "faultinjection.h"
#include "filebytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

class TestProfileFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void reading_data();
    void reading();
    void readingMissingFile();

    void writing_data();
    void writing();
    void saveKeepsEverythingElseByteForByte();
    void newFileAndFolderAreCreated();
    void readOnlyFileIsRefused();
    void unwritableFolderIsRefused_data();
    void unwritableFolderIsRefused();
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

private:
    // Uses m_dir without a check, so it may be called only between init() and cleanup().
    QString filePath() const { return m_dir->filePath(QStringLiteral("Dgls141.ini")); }

    // Held by pointer so that it can be replaced for every row; destroying the QTemporaryDir
    // deletes the folder and its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {
// No row stores this text as a value, so getting it back means that nothing was found.
const QString fallback = QStringLiteral("default");

// The mode bits alone; QFileInfo adds the current user's bits, which say nothing about the file.
QFile::Permissions modeBits(const QString &path)
{
    return QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

// Encodes the text one UTF-16 unit at a time and adds no byte-order mark; callers put one in
// front. The euro sign U+20AC becomes AC 20 in little endian and 20 AC in big endian. A character
// outside the basic plane is two units, each with its own byte order.
QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray bytes;
    for (const QChar unit : text) {
        const char low = char(unit.unicode() & 0xFF);
        const char high = char(unit.unicode() >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

// Mode 0444: readable by everyone, writable by no one.
constexpr QFile::Permissions readOnlyMode = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
// Mode 0555. The execute bits stay set because without them the files in the folder could not be
// reached at all, and the test would fail for a different reason.
constexpr QFile::Permissions folderReadOnlyMode
    = readOnlyMode | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
} // namespace

// Qt Test calls this before every test function and every data row, so no row sees a file left by
// another.
void TestProfileFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Runs after a failed test too. Guards local to the test function have already restored the
// permissions by then, so the folder can be deleted.
void TestProfileFile::cleanup()
{
    m_dir.reset();
}

void TestProfileFile::reading_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString p = QStringLiteral("Properties");
    const QString top = QStringLiteral("Top");
    // Fills in the usual section and key, leaving the file contents and the expected text to each
    // row.
    auto row = [&](const char *name, const QByteArray &file, const QString &expected) {
        QTest::newRow(name) << file << p << top << expected;
    };

    row("plain entry", "[Properties]\nTop=32\n", "32");
    // Spaces and tabs are dropped inside and outside the brackets, around the key, and on both
    // sides of the value.
    row("blanks around brackets, names and values", " \t[ \tProperties\t ] \n \tTop \t= \t32\t \n",
        "32");
    row("blanks inside a value kept", "[Properties]\nTop= 3  2 \n", "3  2");
    // The first Top already answers the lookup with an empty string, so neither Top=5 nor the
    // fallback is used.
    row("empty value is a value", "[Properties]\nTop=\nTop=5\n", "");
    row("double quotes removed, inner blanks kept", "[Properties]\nTop=\" 32 \"\n", " 32 ");
    row("single quotes removed, inner blanks kept", "[Properties]\nTop=' 32 '\n", " 32 ");
    row("quotes after the blanks are dropped", "[Properties]\nTop=  \"32\"  \n", "32");
    row("mismatched quotes kept", "[Properties]\nTop=\"32'\n", "\"32'");
    row("one quote alone kept", "[Properties]\nTop=\"\n", "\"");
    row("only one pair of quotes removed", "[Properties]\nTop=\"\"32\"\"\n", "\"32\"");
    // Quotes come off only as a matching pair at both ends.
    row("quote only at the start kept", "[Properties]\nTop=\"32\n", "\"32");
    row("section name case-insensitive", "[pROPERTIES]\nTop=32\n", "32");
    row("key case-insensitive", "[Properties]\ntOP=32\n", "32");
    row("first matching key wins", "[Properties]\nTop=1\ntop=2\n", "1");
    row("first matching section wins", "[Properties]\nTop=1\n[properties]\nTop=2\n", "1");
    row("a key only in a later same-named section is not read",
        "[Properties]\nLeft=1\n[Properties]\nTop=2\n", fallback);
    row("key of another section", "[Other]\nTop=5\n[Properties]\nLeft=1\n", fallback);
    row("section ends at the next header", "[Properties]\nLeft=1\n[Other]\nTop=5\n", fallback);
    // The file starts outside any section, so this Top has no section name to be found under.
    row("lines before the first section are never read", "Top=5\n[Properties]\nLeft=1\n", fallback);
    row("comment", "[Properties]\n;Top=1\nTop=2\n", "2");
    row("indented comment", "[Properties]\n  ;Top=1\n", fallback);
    // A semicolon starts a comment only as the first non-blank character of a line; later it is
    // part of the value.
    row("no inline comments", "[Properties]\nTop=32 ; x\n", "32 ; x");
    row("text after ] is ignored", "[Properties] ; the window\nTop=32\n", "32");
    row("the name ends at the first ]", "[Properties] ; [a] b\nTop=32\n", "32");
    row("line without ] opens nothing", "[Other]\n[Properties\nTop=32\n", fallback);
    row("line without = gives no value", "[Properties]\nTop\nTop 5\nTop=32\n", "32");
    // Later equals signs belong to the value, so Top==a=b gives =a=b.
    row("value runs from the first =", "[Properties]\nTop==a=b\n", "=a=b");
    row("byte-order mark skipped", "\xEF\xBB\xBF[Properties]\nTop=32\n", "32");
    // In the middle of the file the mark's bytes stay part of the line, so the key there is not
    // Top.
    row("byte-order mark only at the start", "[Properties]\n\xEF\xBB\xBFTop=32\n", fallback);
    row("CRLF line ends", "[Properties]\r\nLeft=1\r\nTop=32\r\n", "32");
    row("lone CR line ends", "[Properties]\rLeft=1\rTop=32\r", "32");
    row("LF line ends", "[Properties]\nLeft=1\nTop=32\n", "32");
    // CR LF is taken as one line end and the CR after it as a second, which leaves an empty line
    // that is skipped.
    row("CR LF CR as two line ends", "[Properties]\r\n\rTop=32", "32");
    row("last line without a line end", "[Properties]\nTop=32", "32");
    row("UTF-8 value", "[Properties]\nTop=Gr\xc3\xbc\xc3\x9f\x65\n", QStringLiteral("Grüße"));
    // FC followed by DF is not valid UTF-8, so the bytes are read as Latin-1 and give the same
    // word as the row above.
    row("Latin-1 value when not UTF-8", "[Properties]\nTop=Gr\xfc\xdf\x65\n",
        QStringLiteral("Grüße"));
    row("empty file", "", fallback);
    // Matching has to fold case beyond ASCII: the file's capital Ö and Ü match ö and ü in the
    // names asked for.
    QTest::newRow("non-ASCII names case-insensitive")
        << QByteArray("[Gr\xc3\x96\xc3\x9f\x45]\n\xc3\x9c"
                      "BER=32\n")
        << QStringLiteral("größe") << QStringLiteral("über") << "32";
    QTest::newRow("a line without ] keeps the current section")
        << QByteArray("[Other]\n[Properties\nTop=32\n") << "other" << top << "32";

    // The limit is on the value alone, after the key, the equals sign, blanks and quotes have been
    // taken off.
    const QByteArray long1023(1023, 'a');
    row("1023 characters kept", "[Properties]\nTop=" + long1023 + "\n",
        QString::fromLatin1(long1023));
    row("longer value cut to 1023", "[Properties]\nTop=" + long1023 + "bcd\n",
        QString::fromLatin1(long1023));
    row("cut after the quotes are removed", "[Properties]\nTop=\"" + long1023 + "\"\n",
        QString::fromLatin1(long1023));
    row("cut does not split a surrogate pair",
        "[Properties]\nTop=" + QByteArray(1022, 'a') + "\xf0\x9f\x98\x80\n", QString(1022, u'a'));
}

void TestProfileFile::reading()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    // Checked first, so a failure to prepare the file is not mistaken for a reading fault.
    QVERIFY(writeFileBytes(filePath(), file));
    QCOMPARE(settings::ProfileFile(filePath()).readString(section, key, fallback), expected);
}

void TestProfileFile::readingMissingFile()
{
    const settings::ProfileFile profile(m_dir->filePath(QStringLiteral("missing/Dgls141.ini")));
    QCOMPARE(profile.readString(QStringLiteral("Properties"), QStringLiteral("Top"), fallback),
        fallback);
    // Reading must not have side effects: the missing folder is still missing afterwards.
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("missing"))));
}

void TestProfileFile::writing_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QByteArray>("after");

    const QString p = QStringLiteral("Properties");
    const QString top = QStringLiteral("Top");
    // Every row built here writes Top=32 to Properties and expects success; only the contents
    // before and after differ.
    auto row = [&](const char *name, const QByteArray &before, const QByteArray &after) {
        QTest::newRow(name) << before << p << top << "32" << true << after;
    };
    // The same bytes serve as before and after, because a refused write must leave the file alone
    // as well as return false.
    auto refused
        = [&](const char *name, const QString &section, const QString &key, const QString &value) {
              const QByteArray before("[Properties]\r\nTop=1\r\n");
              QTest::newRow(name) << before << section << key << value << false << before;
          };

    row("replace in place", "[Properties]\r\nTop=1\r\nLeft=2\r\n",
        "[Properties]\r\nTop=32\r\nLeft=2\r\n");
    // The old value runs to the end of the line, so "1 ; old" and the trailing tab are all
    // replaced, while the blanks before it stay.
    row("replace keeps the key's spelling and the blanks before the value",
        "[properties]\n  TOP = 1 ; old\t\n", "[properties]\n  TOP = 32\n");
    // A value with its own leading blank replaces the blanks in the file as well. Keeping both
    // would give three blanks here instead of one.
    QTest::newRow("replace with a value that starts with a blank")
        << QByteArray("[Properties]\nTop =  1\n") << p << top << " 32" << true
        << QByteArray("[Properties]\nTop = 32\n");
    row("replace a quoted value", "[Properties]\nTop=\"1\"\n", "[Properties]\nTop=32\n");
    row("replace an empty value", "[Properties]\nTop=\nLeft=2\n", "[Properties]\nTop=32\nLeft=2\n");
    // Writing picks the same key that reading would find, so the new value is the one read back.
    row("replace only the first of two keys", "[Properties]\nTop=1\nTop=2\n",
        "[Properties]\nTop=32\nTop=2\n");
    row("replace only in the first matching section", "[Properties]\nTop=1\n[Properties]\nTop=2\n",
        "[Properties]\nTop=32\n[Properties]\nTop=2\n");
    row("replace on a last line without a line end", "[Properties]\nTop=1", "[Properties]\nTop=32");
    // The new line goes straight after Left=1, not at the end of the section, so the note and the
    // empty line still stand before the next header.
    row("new key after the last entry of its section",
        "[Properties]\r\nLeft=1\r\n; note\r\n\r\n[Other]\r\nTop=5\r\n",
        "[Properties]\r\nLeft=1\r\nTop=32\r\n; note\r\n\r\n[Other]\r\nTop=5\r\n");
    row("new key ignores a commented-out key", "[Properties]\n;Top=1\nLeft=1\n",
        "[Properties]\n;Top=1\nLeft=1\nTop=32\n");
    // With no entry to follow, the key goes directly under the header and ahead of the empty line.
    row("new key in a section without entries", "[Properties]\n\n[Other]\n",
        "[Properties]\nTop=32\n\n[Other]\n");
    // The last line is first given a line end; otherwise the result would be the single line
    // Left=1Top=32.
    row("new key after a last entry without a line end", "[Properties]\nLeft=1",
        "[Properties]\nLeft=1\nTop=32\n");
    // With no line end in the file to copy, CRLF is used.
    row("new key after a header without a line end, in a file without line ends", "[Properties]",
        "[Properties]\r\nTop=32\r\n");
    // In a file with mixed line ends the nearest line decides: the header ends in CR, but Left=1
    // ends in LF and so does the new line.
    row("new key takes the line end of the line it follows", "[Properties]\rLeft=1\n\n",
        "[Properties]\rLeft=1\nTop=32\n\n");
    row("new section at the end of the file", "[Other]\r\na=1\r\n",
        "[Other]\r\na=1\r\n[Properties]\r\nTop=32\r\n");
    row("new section after a last line without a line end", "[Other]\na=1",
        "[Other]\na=1\n[Properties]\nTop=32\n");
    // The new header and the new entry both take the CR already used in the file.
    row("new section with lone CR line ends", "[Other]\ra=1\r",
        "[Other]\ra=1\r[Properties]\rTop=32\r");
    row("new section in an empty file", "", "[Properties]\r\nTop=32\r\n");
    // The mark must remain the first bytes of the file, so the section is added after it. No line
    // end is put between them.
    row("new section after a byte-order mark alone", "\xEF\xBB\xBF",
        "\xEF\xBB\xBF[Properties]\r\nTop=32\r\n");
    row("an entry before the first section is no key of the section", "Top=1\n",
        "Top=1\n[Properties]\nTop=32\n");
    // The broken header is left as it is, and a proper section is added at the end.
    row("a line without ] is no section", "[Properties\nTop=1\n",
        "[Properties\nTop=1\n[Properties]\nTop=32\n");
    // Blanks and quotes are neither added nor removed on writing. By the reading rules this value
    // would come back as 1.41 without them.
    QTest::newRow("value written as it is")
        << QByteArray("[Application]\nVersion=1.40\n") << "Application"
        << "Version"
        << " \"1.41\" " << true << QByteArray("[Application]\nVersion= \"1.41\" \n");
    // An empty file receives names and value as UTF-8; the euro sign becomes the three bytes E2 82
    // AC.
    QTest::newRow("UTF-8 names and value")
        << QByteArray() << QStringLiteral("Größe") << QStringLiteral("Weiß") << QStringLiteral("€")
        << true << QByteArray("[Gr\xc3\xb6\xc3\x9f\x65]\r\nWei\xc3\x9f=\xe2\x82\xac\r\n");

    // Written as it is, this value would end after the 3 and leave a stray line holding 2.
    refused("line break in the value", p, top, "3\n2");
    refused("line break in the key", p, "To\rp", "32");
    // The line To=p=32 would be read as the key To with the value p=32.
    refused("= in the key", p, "To=p", "32");
    // This entry would turn into a comment line and could not be found again.
    refused("key starting with ;", p, ";Top", "32");
    refused("key starting with [", p, "[Top", "32");
    // Names are trimmed when read, so a key stored with a leading blank would not match its own
    // name.
    refused("blank around the key", p, " Top", "32");
    // A section name ends at the first ], so this header would open a section called Prop.
    refused("] in the section", "Prop]erties", top, "32");
    refused("blank around the section", "Properties\t", top, "32");
    refused("empty key", p, "", "32");
    refused("empty section", "", top, "32");
}

void TestProfileFile::writing()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, written);
    QFETCH(QByteArray, after);

    QVERIFY(writeFileBytes(filePath(), before));
    settings::ProfileFile profile(filePath());
    QCOMPARE(profile.writeString(section, key, value), written);
    // Compared for refused rows too, where the expected bytes are those the file had before.
    QCOMPARE(readFileBytes(filePath()), after);
}

void TestProfileFile::saveKeepsEverythingElseByteForByte()
{
    // Holds what a careless rewrite would lose: comments, empty lines, blanks around an equals
    // sign, quotes, a line without an equals sign, and a lower-case top in another section.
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
    // Only Version, Top and Left change their values. The five keys from Height on are new and
    // follow Left, ahead of the empty line that closes the section.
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
    // The order matters: a new key goes after the last entry of its section, so Height to
    // SaveOnExit end up in the file in the order of this list.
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
        // Each round starts with a new object, so the second can learn about the first only from
        // the file.
        settings::ProfileFile profile(filePath());
        for (const auto &[section, key, value] : save)
            QVERIFY(profile.writeString(section, key, value));
        // The second save finds every key and writes the same bytes again.
        QCOMPARE(readFileBytes(filePath()), expected);
    }
}

void TestProfileFile::newFileAndFolderAreCreated()
{
    // Two folder levels are missing here, so one write has to make both and then the file.
    const QString path = m_dir->filePath(QStringLiteral("config/dayglass/Dgls141.ini"));
    settings::ProfileFile profile(path);
    QVERIFY(profile.writeString(
        QStringLiteral("Application"), QStringLiteral("Version"), QStringLiteral("1.41")));
    QVERIFY(profile.writeString(
        QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("1")));
    // The second write adds its section to the file made by the first, with the CRLF that the
    // first one chose.
    QCOMPARE(readFileBytes(path),
        QByteArray("[Application]\r\nVersion=1.41\r\n[Properties]\r\nTop=1\r\n"));
    // Folders made for the file are private, as the XDG base-directory rules ask.
    for (const char *made : {"config", "config/dayglass"}) {
        struct stat status = {};
        QCOMPARE(::stat(QFile::encodeName(m_dir->filePath(made)).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, mode_t(0700));
    }
}

void TestProfileFile::readOnlyFileIsRefused()
{
    // The check is on the mode bits, so this holds when the tests run as root too.
    const QByteArray before = "[Properties]\nTop=1\n";
    QVERIFY(writeFileBytes(filePath(), before));
    QVERIFY(QFile::setPermissions(filePath(), readOnlyMode));
    // A failed QVERIFY returns early, so a scope guard restores the write bit on every way out.
    auto restore
        = qScopeGuard([&] { QFile::setPermissions(filePath(), readOnlyMode | QFile::WriteOwner); });

    settings::ProfileFile profile(filePath());
    QVERIFY(!profile.writeString(
        QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("32")));
    // Top exists and Left does not, so replacing a value and adding a key are both shown to be
    // refused.
    QVERIFY(!profile.writeString(
        QStringLiteral("Properties"), QStringLiteral("Left"), QStringLiteral("32")));
    QCOMPARE(readFileBytes(filePath()), before);
    QCOMPARE(modeBits(filePath()), readOnlyMode);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be
    // noticed.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Dgls141.ini"});
}

void TestProfileFile::unwritableFolderIsRefused_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::newRow("file in the folder") << true;
    QTest::newRow("no file yet") << false;
}

void TestProfileFile::unwritableFolderIsRefused()
{
    // The folder's mode bits are checked as well, so this holds when the tests run as root too.
    QFETCH(bool, fileExists);
    const QString folder = m_dir->filePath(QStringLiteral("dayglass"));
    const QString path = folder + QStringLiteral("/Dgls141.ini");
    const QByteArray before = "[Properties]\nTop=1\n";
    QVERIFY(QDir().mkpath(folder));
    // The file has to be written before the folder loses its write bit.
    if (fileExists)
        QVERIFY(writeFileBytes(path, before));
    QVERIFY(QFile::setPermissions(folder, folderReadOnlyMode));
    // Without the write bit back on the folder, cleanup() could not delete the file inside it
    // unless run as root.
    auto restore = qScopeGuard(
        [&] { QFile::setPermissions(folder, folderReadOnlyMode | QFile::WriteOwner); });

    settings::ProfileFile profile(path);
    QVERIFY(!profile.writeString(
        QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("32")));
    // The folder must hold exactly what it held before: the one file, or nothing at all.
    const QStringList expectedEntries = fileExists ? QStringList{"Dgls141.ini"} : QStringList{};
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), expectedEntries);
    if (fileExists)
        QCOMPARE(readFileBytes(path), before);
}

void TestProfileFile::symbolicLinkStaysALink()
{
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("real"))));
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("config"))));
    // The target has another folder and another name than the link, so a file written beside the
    // link or under its name would show up.
    const QString target = m_dir->filePath(QStringLiteral("real/settings.ini"));
    const QString link = m_dir->filePath(QStringLiteral("config/Dgls141.ini"));
    QVERIFY(writeFileBytes(target, "[Properties]\nTop=1\n"));
    QVERIFY(QFile::link(target, link));

    settings::ProfileFile profile(link);
    QVERIFY(profile.writeString(
        QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("32")));
    // Renaming a new file over the link itself would leave an ordinary file here and the old
    // contents in the target.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    QCOMPARE(readFileBytes(target), QByteArray("[Properties]\nTop=32\n"));
    // The link is the only entry in its folder, so nothing temporary was left beside it.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("config"))).entryList(QDir::Files | QDir::Hidden),
        QStringList{"Dgls141.ini"});
}

void TestProfileFile::danglingLinkCreatesItsTarget()
{
    const QString target = m_dir->filePath(QStringLiteral("real/settings.ini"));
    // The folder real does not exist yet, so the write has to follow the link and create the
    // target's folder as well as its file.
    QVERIFY(QFile::link(target, filePath()));

    settings::ProfileFile profile(filePath());
    QVERIFY(profile.writeString(
        QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("32")));
    QVERIFY(QFileInfo(filePath()).isSymLink());
    QCOMPARE(readFileBytes(target), QByteArray("[Properties]\r\nTop=32\r\n"));
}

void TestProfileFile::permissionBitsAreKept()
{
    // Mode 0640. If the save puts a new file in place of the old one, these bits have to be
    // carried over to it.
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(writeFileBytes(filePath(), "[Properties]\nTop=1\n"));
    QVERIFY(QFile::setPermissions(filePath(), mode));

    settings::ProfileFile profile(filePath());
    QVERIFY(profile.writeString(
        QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("32")));
    QCOMPARE(readFileBytes(filePath()), QByteArray("[Properties]\nTop=32\n"));
    QCOMPARE(modeBits(filePath()), mode);
}

void TestProfileFile::ownerAndGroupAreKept()
{
    // Root saving a file for another user gives it back to that user and group.
    if (::geteuid() != 0)
        QSKIP("only root may give a file to another user");
    constexpr uid_t nobody = 65534;
    QVERIFY(writeFileBytes(filePath(), "[Properties]\nTop=1\n"));
    QCOMPARE(::chown(QFile::encodeName(filePath()).constData(), nobody, nobody), 0);
    QVERIFY(QFile::setPermissions(filePath(), QFile::ReadOwner | QFile::WriteOwner));

    settings::ProfileFile profile(filePath());
    QVERIFY(profile.writeString(
        QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("32")));
    struct stat status = {};
    QCOMPARE(::stat(QFile::encodeName(filePath()).constData(), &status), 0);
    QCOMPARE(status.st_uid, nobody);
    QCOMPARE(status.st_gid, gid_t(nobody));
    // The mask 07777 takes in the set-user-ID, set-group-ID and sticky bits, so none of those may
    // appear either.
    QCOMPARE(status.st_mode & 07777, mode_t(0600));
    QCOMPARE(readFileBytes(filePath()), QByteArray("[Properties]\nTop=32\n"));
}

void TestProfileFile::refusedStepLeavesTheFileAsItWas_data()
{
    // The full disk has its own column because it is produced by a file size limit and not by an
    // InjectedFault.
    QTest::addColumn<InjectedFault>("fault");
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("full disk: the write fails (EFBIG)") << InjectedFault::None << true;
    QTest::newRow("the sync fails") << InjectedFault::FailingSync << false;
    QTest::newRow("the rename fails") << InjectedFault::FailingRename << false;
    QTest::newRow("the folder vanishes") << InjectedFault::FolderVanishes << false;
}

void TestProfileFile::refusedStepLeavesTheFileAsItWas()
{
    QFETCH(InjectedFault, fault);
    QFETCH(bool, fullDisk);
    const QString folder = m_dir->filePath(QStringLiteral("dayglass"));
    const QString path = folder + QStringLiteral("/Dgls141.ini");
    const QByteArray before = "; mine\r\n[Properties]\r\nTop=1\r\n";
    // Written before any fault is set up, so that preparing the file cannot fail because of it.
    QVERIFY(writeFileBytes(path, before));

    settings::ProfileFile profile(path);
    {
        // The inner block ends the fault and the size limit before the checks, so reading the file
        // back is not disturbed by them.
        const FaultGuard injected(fault, folder);
        // Optional, so that the limit is set only for the full-disk row and is lifted at the end
        // of the block.
        std::optional<FileSizeLimit> limit;
        if (fullDisk)
            limit.emplace(8);
        QVERIFY(!profile.writeString(
            QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("32")));
    }
    if (fault == InjectedFault::FolderVanishes) {
        // Nothing may bring back a folder, or a file in it, that someone removed.
        QVERIFY(!QFileInfo::exists(folder));
        return;
    }
    QCOMPARE(readFileBytes(path), before);
    // QDir::System adds entries such as broken links and special files, which the other filters
    // leave out.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
        QStringList{"Dgls141.ini"});
}

void TestProfileFile::utf16Reading_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");
    // The umlauts and the euro sign show that whole 16-bit units are decoded, not just their low
    // bytes.
    const QString text = QStringLiteral("; Gr\u00fc\u00dfe\r\n[Properties]\r\nTop=\u20ac32\r\n");
    QTest::newRow("UTF-16 little endian") << ("\xFF\xFE" + utf16(text, true)) << "\u20ac32";
    QTest::newRow("UTF-16 big endian") << ("\xFE\xFF" + utf16(text, false)) << "\u20ac32";
    // The byte order is not guessed from the contents. Without the mark the section is not
    // recognised and the fallback comes back.
    QTest::newRow("UTF-16 without a mark is no profile text") << utf16(text, true) << fallback;
}

void TestProfileFile::utf16Reading()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    QVERIFY(writeFileBytes(filePath(), file));
    QCOMPARE(settings::ProfileFile(filePath())
                 .readString(QStringLiteral("Properties"), QStringLiteral("Top"), fallback),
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
    // Neither mark contains a zero byte, so the conversion from a C string keeps both bytes.
    const QByteArray mark = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    const auto file = [&](const QString &text) { return mark + utf16(text, littleEndian); };
    // The emoji takes two UTF-16 units, which must come through the rewrite in order although its
    // line is not the one changed.
    const QByteArray before
        = file(QStringLiteral("; \U0001F600 kept\r\n[Properties]\r\nTop=1\r\n"));
    QVERIFY(writeFileBytes(filePath(), before));

    settings::ProfileFile profile(filePath());
    // The first write replaces a value and the second adds a key; both must keep the file's mark
    // and byte order.
    QVERIFY(profile.writeString(
        QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("\u20ac")));
    QVERIFY(profile.writeString(
        QStringLiteral("Properties"), QStringLiteral("Left"), QStringLiteral("-4")));
    QCOMPARE(readFileBytes(filePath()),
        file(QStringLiteral("; \U0001F600 kept\r\n[Properties]\r\nTop=\u20ac\r\nLeft=-4\r\n")));

    // UTF-16 that cannot come back unchanged is read as far as it goes but never rewritten.
    const QByteArray odd = before + 'x';
    // The extra byte is half a UTF-16 unit, so decoding and encoding again could not reproduce the
    // file.
    QVERIFY(writeFileBytes(filePath(), odd));
    // The same object wrote a euro sign earlier but now reads 1, so readString has to go by the
    // file's present contents and not by remembered text.
    QCOMPARE(profile.readString(QStringLiteral("Properties"), QStringLiteral("Top"), fallback),
        QStringLiteral("1"));
    QVERIFY(!profile.writeString(
        QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("2")));
    // Even the stray last byte must still be there after the refused write.
    QCOMPARE(readFileBytes(filePath()), odd);
}

QTEST_APPLESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
