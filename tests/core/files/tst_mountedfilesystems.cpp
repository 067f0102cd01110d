#include "core/files/extendedattributes.h"
#include "core/profile/profilefile.h"
#include "core/profile/singlekey.h"
#include "faultinjection.h"
#include "filebytes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <linux/magic.h>
#include <optional>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

// Saves on the file systems that settings folders live on, those through FUSE among them: FAT
// and exFAT store no owner and no mode and show no attributes, a bindfs mount refuses to change
// owners and modes, or shows attributes read-only, or hides them. Every FUSE file system is
// mounted by the user who runs the tests, without allow_other (the program runs as the mount's
// owner), so the rows run for an ordinary user as for root.

namespace {
enum class FileSystem : std::uint8_t {
    TemporaryFolder,
    Memory,
    Fat,
    ExFat,
    BindFs, // refusing chown and chmod
    BindFsShowingAttributes,
    BindFsWithReadOnlyAttributes,
    BindFsHidingAttributes,
};

// Whether fusermount lets an ordinary user mount with allow_other.
bool usersMayAllowOthers()
{
    QFile config(QStringLiteral("/etc/fuse.conf"));
    if (!config.open(QIODevice::ReadOnly))
        return false;
    while (!config.atEnd()) {
        if (config.readLine().trimmed() == "user_allow_other")
            return true;
    }
    return false;
}

std::optional<QString> program(const QString &name)
{
    QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty())
        return found;
    const QString system = QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin"});
    return system.isEmpty() ? std::nullopt : std::optional(system);
}

// A program's run, its output kept for the reason of a failure.
bool run(const QString &name, const QStringList &arguments, QString &output)
{
    const std::optional<QString> path = program(name);
    if (!path) {
        output = name + QStringLiteral(" is not installed (tools/install-deps.sh test)");
        return false;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(*path, arguments);
    const bool done = process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    output = name + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll()).trimmed();
    return done;
}

// A folder on `fileSystem`, unmounted at the end. folder() is empty, and whyNot() says why,
// where this machine cannot mount it.
class MountedFolder
{
public:
    explicit MountedFolder(FileSystem fileSystem)
    {
        if (fileSystem == FileSystem::TemporaryFolder) {
            m_folder = m_scratch.path();
            return;
        }
        if (fileSystem == FileSystem::Memory) {
            struct statfs system = {};
            if (::statfs("/dev/shm", &system) != 0 || system.f_type != TMPFS_MAGIC) {
                m_whyNot = QStringLiteral("/dev/shm is no tmpfs here");
                return;
            }
            m_memory.emplace(QStringLiteral("/dev/shm/dayglass-test-XXXXXX"));
            m_folder = m_memory->path();
            return;
        }
        if (!QFile::exists(QStringLiteral("/dev/fuse"))) {
            m_whyNot = QStringLiteral("there is no /dev/fuse for FUSE file systems here");
            return;
        }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            m_whyNot = QStringLiteral("this user may not open /dev/fuse here");
            return;
        }
        const QString mountPoint = m_scratch.filePath(QStringLiteral("mounted"));
        const QString image = m_scratch.filePath(QStringLiteral("image"));
        QDir().mkpath(mountPoint);
        if (mount(fileSystem, image, mountPoint)) {
            m_mountPoint = mountPoint;
            m_folder = mountPoint;
        }
    }
    ~MountedFolder()
    {
        QString output;
        if (!m_mountPoint.isEmpty()
            && !run(QStringLiteral("fusermount3"), {"-u", m_mountPoint}, output))
            run(QStringLiteral("umount"), {"-l", m_mountPoint}, output);
        if (!m_loopDevice.isEmpty())
            run(QStringLiteral("losetup"), {"-d", m_loopDevice}, output);
    }
    MountedFolder(const MountedFolder &) = delete;
    MountedFolder &operator=(const MountedFolder &) = delete;

    const QString &folder() const { return m_folder; }
    // The folder a bindfs mount shows.
    QString underlying() const { return m_scratch.filePath(QStringLiteral("image")); }
    const QString &whyNot() const { return m_whyNot; }

private:
    bool mount(FileSystem fileSystem, const QString &image, const QString &mountPoint)
    {
        switch (fileSystem) {
        case FileSystem::Fat:
            return run(QStringLiteral("mkfs.vfat"), {"-C", image, "4096"}, m_whyNot)
                && run(QStringLiteral("fusefat"), {"-o", "rw+", image, mountPoint}, m_whyNot);
        case FileSystem::ExFat: {
            QFile file(image);
            if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(8) * 1024 * 1024)) {
                m_whyNot = QStringLiteral("no room for the image");
                return false;
            }
            file.close();
            if (!run(QStringLiteral("mkfs.exfat"), {image}, m_whyNot))
                return false;
            if (::geteuid() != 0 && !usersMayAllowOthers()) {
                m_whyNot = QStringLiteral("exfat-fuse always mounts with allow_other, which "
                                          "fusermount grants an ordinary user only with "
                                          "user_allow_other in /etc/fuse.conf");
                return false;
            }
            // As root exfat-fuse mounts only a block device.
            QString device = image;
            if (::geteuid() == 0) {
                QString output;
                if (!run(QStringLiteral("losetup"), {"--find", "--show", image}, output)) {
                    m_whyNot = QStringLiteral("no loop device for the exFAT image: ") + output;
                    return false;
                }
                m_loopDevice = output.section(u' ', 1).trimmed();
                device = m_loopDevice;
            }
            return run(QStringLiteral("mount.exfat-fuse"), {device, mountPoint}, m_whyNot);
        }
        case FileSystem::BindFs:
            return bind({"--chown-deny", "--chgrp-deny", "--chmod-deny"}, image, mountPoint);
        case FileSystem::BindFsShowingAttributes:
            return bind({}, image, mountPoint);
        case FileSystem::BindFsWithReadOnlyAttributes:
            return bind({"--xattr-ro"}, image, mountPoint);
        case FileSystem::BindFsHidingAttributes:
            return bind({"--xattr-none"}, image, mountPoint);
        case FileSystem::TemporaryFolder:
        case FileSystem::Memory:
            break;
        }
        return false;
    }

    bool bind(QStringList options, const QString &image, const QString &mountPoint)
    {
        QDir().mkpath(image);
        options << QStringLiteral("--no-allow-other") << image << mountPoint;
        return run(QStringLiteral("bindfs"), options, m_whyNot);
    }

    QTemporaryDir m_scratch;
    std::optional<QTemporaryDir> m_memory;
    QString m_folder;
    QString m_mountPoint;
    QString m_loopDevice;
    QString m_whyNot;
};

bool setTop(const QString &path, int top)
{
    return writeString(profile::ProfileFile(path), QStringLiteral("Properties"),
        QStringLiteral("Top"), QString::number(top));
}

// A save in a run of the program's own, as each start makes one: a child process of a test that
// saves nothing itself, so that no sweep of this run's is remembered in it. With `killed`, the
// run dies just before its rename, or, where it writes the file in place, just before that.
bool saveInARun(const QString &path, int top, bool killed = false)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        std::optional<BeforeNextRename> killAtRename;
        std::optional<BeforeNextWriteInPlace> killAtWrite;
        if (killed) {
            killAtRename.emplace([] { ::raise(SIGKILL); });
            killAtWrite.emplace([] { ::raise(SIGKILL); });
        }
        ::_exit(setTop(path, top) ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return false;
    return killed ? WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL
                  : WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct stat statusOf(const QString &path)
{
    struct stat status = {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

const QString fileName = QStringLiteral("Dgls141.ini");
} // namespace

Q_DECLARE_METATYPE(FileSystem)

class TestMountedFileSystems : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savesHoldOnEachFileSystem_data();
    void savesHoldOnEachFileSystem();
    void aclBehindAMountIsKept_data();
    void aclBehindAMountIsKept();
    void changeBesideAMountIsKept();
};

void TestMountedFileSystems::savesHoldOnEachFileSystem_data()
{
    QTest::addColumn<FileSystem>("fileSystem");
    QTest::newRow("the temporary folder's own") << FileSystem::TemporaryFolder;
    QTest::newRow("tmpfs") << FileSystem::Memory;
    QTest::newRow("FAT through fusefat: no owners, no modes") << FileSystem::Fat;
    QTest::newRow("exFAT through exfat-fuse: no owners, no modes") << FileSystem::ExFat;
    QTest::newRow("bindfs refusing chown and chmod") << FileSystem::BindFs;
    QTest::newRow("bindfs hiding attributes") << FileSystem::BindFsHidingAttributes;
}

void TestMountedFileSystems::savesHoldOnEachFileSystem()
{
    // The first save creates the file, the next ones replace it or write it in place; one killed
    // just before its rename or its write leaves the file whole, and the next run's save leaves
    // nothing else in the folder. The new file never grants more than the old one did, nor
    // changes hands. Each save is a run of its own, as the leftovers of a run that died are swept
    // by the next one: a first save killed before its rename leaves its temporary file where
    // there are no unnamed files (FUSE), and the next save removes it, also where the mount shows
    // every file as root's (an ordinary user's fusefat).
    QFETCH(FileSystem, fileSystem);
    const MountedFolder mounted(fileSystem);
    if (mounted.folder().isEmpty())
        QSKIP(qPrintable(mounted.whyNot()));
    const QString folder = mounted.folder() + QStringLiteral("/dayglass");
    const QString path = folder + QStringLiteral("/Dgls141.ini");

    QVERIFY(saveInARun(path, 0, true));
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(saveInARun(path, 1));
    QVERIFY(readFileBytes(path).contains("Top=1"));
    QCOMPARE(entriesOf(folder), QStringList{fileName});
    const struct stat first = statusOf(path);
    QVERIFY(saveInARun(path, 2));
    QVERIFY(readFileBytes(path).contains("Top=2"));
    const struct stat second = statusOf(path);
    QCOMPARE(second.st_uid, first.st_uid);
    QCOMPARE(second.st_gid, first.st_gid);
    QCOMPARE(second.st_mode & 0777 & ~first.st_mode, mode_t(0));

    QVERIFY(saveInARun(path, 3, true));
    QVERIFY(readFileBytes(path).contains("Top=2"));

    QVERIFY(saveInARun(path, 4));
    QVERIFY(readFileBytes(path).contains("Top=4"));
    QCOMPARE(entriesOf(folder), QStringList{fileName});
    const struct stat last = statusOf(path);
    QCOMPARE(last.st_uid, first.st_uid);
    QCOMPARE(last.st_mode & 0777 & ~second.st_mode, mode_t(0));
}

void TestMountedFileSystems::aclBehindAMountIsKept_data()
{
    QTest::addColumn<FileSystem>("fileSystem");
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<QString>("said");
    const QString inPlace = QStringLiteral("^dayglass: .*/Dgls141.ini was written in place, as a "
                                           "new file could not keep %1$");
    QTest::newRow("bindfs showing attributes: replaced, the ACL copied")
        << FileSystem::BindFsShowingAttributes << false << QString();
    QTest::newRow("bindfs --xattr-ro: written in place")
        << FileSystem::BindFsWithReadOnlyAttributes << true
        << inPlace.arg(QStringLiteral("system.posix_acl_access: .*"));
    QTest::newRow("bindfs --xattr-none: written in place, never dropped unseen")
        << FileSystem::BindFsHidingAttributes << true
        << inPlace.arg(QStringLiteral("the extended attributes, which cannot be listed: "
                                      "Operation not supported"));
}

void TestMountedFileSystems::aclBehindAMountIsKept()
{
    // The file behind the mount carries an ACL that denies user 1001 what its group bits give
    // the group: a save through the mount that dropped it would let them read the file.
    QFETCH(FileSystem, fileSystem);
    QFETCH(bool, inPlace);
    QFETCH(QString, said);
    const MountedFolder mounted(fileSystem);
    if (mounted.folder().isEmpty())
        QSKIP(qPrintable(mounted.whyNot()));
    const QString behind = mounted.underlying() + u'/' + fileName;
    QVERIFY(writeFileBytes(behind, "[Properties]\r\nTop=1\r\n"));
    const QByteArray acl = accessAcl(1001, 0);
    if (!setAttribute(behind, "system.posix_acl_access", acl))
        QSKIP("the folder behind the mount takes no ACL here");
    const ino_t inode = statusOf(behind).st_ino;
    if (said.isEmpty())
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^dayglass: ")));
    else
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(said));

    QVERIFY(setTop(mounted.folder() + u'/' + fileName, 32));
    QCOMPARE(readFileBytes(behind), QByteArray("[Properties]\r\nTop=32\r\n"));
    QCOMPARE(attribute(behind, "system.posix_acl_access"), acl);
    QCOMPARE(statusOf(behind).st_ino == inode, inPlace);
    QCOMPARE(entriesOf(mounted.underlying()), QStringList{fileName});
}

void TestMountedFileSystems::changeBesideAMountIsKept()
{
    // Another program rewrites the file behind the mount while a save through it is under way,
    // within the second for which the mount still shows the old size and times: the save sees
    // the change by the bytes, and starts again from their file.
    const MountedFolder mounted(FileSystem::BindFsShowingAttributes);
    if (mounted.folder().isEmpty())
        QSKIP(qPrintable(mounted.whyNot()));
    const QString behind = mounted.underlying() + u'/' + fileName;
    const QString path = mounted.folder() + u'/' + fileName;
    QVERIFY(writeFileBytes(behind, "[Properties]\r\nTop=1\r\nLeft=5\r\n"));
    // Of the same size, so that nothing but the bytes differs once the times are cached.
    const QByteArray theirs = "[Properties]\r\nTop=1\r\nLeft=7\r\n";
    bool changed = false;
    {
        const BeforeFileSyncs meanwhile([&] {
            if (!std::exchange(changed, true))
                QVERIFY(writeFileBytes(behind, theirs));
        });
        QVERIFY(setTop(path, 32));
    }
    QVERIFY(changed);
    QCOMPARE(readFileBytes(behind), QByteArray("[Properties]\r\nTop=32\r\nLeft=7\r\n"));
}

QTEST_GUILESS_MAIN(TestMountedFileSystems)
#include "tst_mountedfilesystems.moc"
