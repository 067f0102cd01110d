#include "core/profile/profilefile.h"
#include "core/profile/singlekey.h"
#include "faultinjection.h"
#include "filebytes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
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
// and exFAT store no owner and no mode, and a bindfs mount refuses to change either.

namespace {
enum class FileSystem : std::uint8_t { TemporaryFolder, Memory, Fat, ExFat, BindFs };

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
            QDir().mkpath(image);
            return run(QStringLiteral("bindfs"),
                {"--chown-deny", "--chgrp-deny", "--chmod-deny", image, mountPoint}, m_whyNot);
        case FileSystem::TemporaryFolder:
        case FileSystem::Memory:
            break;
        }
        return false;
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
    return writeString(settings::ProfileFile(path), QStringLiteral("Properties"),
        QStringLiteral("Top"), QString::number(top));
}

// A save in a run of the program's own, as each start makes one: a child process of a test that
// saves nothing itself, so that no sweep of this run's is remembered in it. With `killed`, the
// run dies just before its rename.
bool saveInARun(const QString &path, int top, bool killed = false)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        std::optional<BeforeNextRename> kill;
        if (killed)
            kill.emplace([] { ::raise(SIGKILL); });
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
} // namespace

Q_DECLARE_METATYPE(FileSystem)

class TestMountedFileSystems : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savesHoldOnEachFileSystem_data();
    void savesHoldOnEachFileSystem();
};

void TestMountedFileSystems::savesHoldOnEachFileSystem_data()
{
    QTest::addColumn<FileSystem>("fileSystem");
    QTest::newRow("the temporary folder's own") << FileSystem::TemporaryFolder;
    QTest::newRow("tmpfs") << FileSystem::Memory;
    QTest::newRow("FAT through fusefat: no owners, no modes") << FileSystem::Fat;
    QTest::newRow("exFAT through exfat-fuse: no owners, no modes") << FileSystem::ExFat;
    QTest::newRow("bindfs refusing chown and chmod") << FileSystem::BindFs;
}

void TestMountedFileSystems::savesHoldOnEachFileSystem()
{
    // The first save creates the file, the next ones replace it; one killed just before its
    // rename leaves the file whole, and the next run's save leaves nothing else in the folder.
    // The new file never grants more than the old one did, nor changes hands. Each save is a run
    // of its own, as the leftovers of a run that died are swept by the next one.
    QFETCH(FileSystem, fileSystem);
    const MountedFolder mounted(fileSystem);
    if (mounted.folder().isEmpty())
        QSKIP(qPrintable(mounted.whyNot()));
    const QString folder = mounted.folder() + QStringLiteral("/dayglass");
    const QString path = folder + QStringLiteral("/Dgls141.ini");

    QVERIFY(saveInARun(path, 1));
    QVERIFY(readFileBytes(path).contains("Top=1"));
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
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"Dgls141.ini"});
    const struct stat last = statusOf(path);
    QCOMPARE(last.st_uid, first.st_uid);
    QCOMPARE(last.st_mode & 0777 & ~second.st_mode, mode_t(0));
}

QTEST_GUILESS_MAIN(TestMountedFileSystems)
#include "tst_mountedfilesystems.moc"
