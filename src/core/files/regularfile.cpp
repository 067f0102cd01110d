#include "core/files/regularfile.h"

#include "core/files/descriptor.h"
#include "core/files/fileattributes.h"
#include "core/files/temporaryfile.h"

#include <QStringList>
#include <QtGlobal>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {
constexpr int readFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;

// Reads to the end, `expected` bytes or however many the file holds by now, but never more than
// `limit`.
bool readAll(int fd, qsizetype expected, qsizetype limit, QByteArray &bytes)
{
    // One byte more than expected sees the end, or a file that grew since fstat.
    bytes.resize(qMin(expected, limit) + 1);
    qsizetype total = 0;
    for (;;) {
        if (total == bytes.size()) {
            if (total > limit)
                return false;
            bytes.resize(qMin(2 * total, limit + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + total, size_t(bytes.size() - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        total += got;
    }
    bytes.resize(total);
    return true;
}

// Puts all of `bytes` through `put`, which is given where in them to go on and answers as write()
// does.
template <typename Put> bool putAll(const QByteArray &bytes, Put put)
{
    qsizetype total = 0;
    while (total < bytes.size()) {
        const ssize_t done = put(bytes.constData() + total, size_t(bytes.size() - total), total);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        total += done;
    }
    return true;
}

// At the file's offset: a new file, written once.
bool writeAll(int fd, const QByteArray &bytes)
{
    return putAll(
        bytes, [fd](const char *from, size_t size, qsizetype) { return ::write(fd, from, size); });
}

// From the start of the file, whatever its offset: the old file, written in place.
bool writeAllFromStart(int fd, const QByteArray &bytes)
{
    return putAll(bytes, [fd](const char *from, size_t size, qsizetype at) {
        return ::pwrite(fd, from, size, off_t(at));
    });
}

FileIdentity identityOf(const struct stat &status)
{
    const auto nanoseconds
        = [](const timespec &time) { return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec; };
    return {status.st_dev, status.st_ino, status.st_size, nanoseconds(status.st_mtim),
        nanoseconds(status.st_ctim)};
}

RegularFile readFile(int folder, const QByteArray &name)
{
    RegularFile file;
    file.descriptor.reset(::openat(folder, name.constData(), readFlags));
    if (!file.descriptor.isOpen()) {
        file.state = errno == ENOENT ? RegularFile::State::Missing : RegularFile::State::Refused;
        return file;
    }
    const int fd = file.descriptor.get();
    struct stat status = {};
    file.state = RegularFile::State::Refused;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)
        || status.st_size > maxSettingsFileSize
        || !readAll(fd, status.st_size, maxSettingsFileSize, file.bytes))
        return file;
    // Taken again once the whole is read: a file system that told an older size before (FUSE
    // within its attribute cache) tells the size it read to by now.
    if (::fstat(fd, &status) != 0)
        return file;
    file.state = RegularFile::State::Read;
    file.ownership = {status.st_uid, status.st_gid, status.st_mode};
    file.identity = identityOf(status);
    return file;
}

// Whether the open file `fd` is still what `old` read: the same file, size and times, and the
// same bytes. The bytes are compared as well, for a change can leave every time as it was (a
// store through a shared mapping of a page already dirty, a change made beside a FUSE mount
// while it still shows the attributes it had).
bool holdsWhatWasRead(int fd, const RegularFile &old)
{
    struct stat status = {};
    QByteArray now;
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && old.identity
        && identityOf(status) == *old.identity
        && readAll(fd, status.st_size, maxSettingsFileSize, now) && now == old.bytes;
}

// Whether the name that `file` replaces still holds what `old` read, or is still missing. A rename
// cannot compare and swap: what another program does between this look and the rename is still
// lost, but that is microseconds, not the whole save.
ReplaceResult changeSinceRead(const FileInFolder &file, const RegularFile &old)
{
    const Descriptor now(::openat(file.folder.get(), file.name.constData(), readFlags));
    const bool existed = old.state == RegularFile::State::Read;
    if (!now.isOpen() && errno == ENOENT)
        return existed ? ReplaceResult::RemovedSinceRead : ReplaceResult::Replaced;
    return now.isOpen() && existed && holdsWhatWasRead(now.get(), old)
        ? ReplaceResult::Replaced
        : ReplaceResult::ChangedSinceRead;
}

// Root may write anything, so the permission bits decide too: a file or folder that nobody may
// write is a refused write for root as well, as a read-only file is on Windows.
bool allowsWriting(int folder, const char *name)
{
    struct stat status = {};
    return ::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0
        && (status.st_mode & 0222) != 0
        && ::faccessat(folder, name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

// The file named by `fd` takes the kept owner, group and permission bits. A file system that
// cannot store one of them (FAT has no owners or modes of its own) refuses to set it but shows
// the new file as it showed the old: nothing is lost. Another owner or group, or bits that grant
// more than the old ones, would lose a restriction (another user's file taken over by the saver,
// on NFS by root squashed to nobody; a file others may read): `notKept.restriction` says so. Bits
// that only grant less, where the file system keeps the private ones the file was made with, go
// into `notKept.said`. False when the new file cannot even be looked at.
bool takeOwnership(int fd, const FileOwnership &keep, const QString &path, NotKept &notKept)
{
    struct stat created = {};
    if (::fstat(fd, &created) != 0)
        return false;
    int error = 0;
    if ((created.st_uid != keep.owner || created.st_gid != keep.group)
        && ::fchown(fd, keep.owner, keep.group) != 0)
        error = errno;
    // After fchown, which clears set-id bits. Only the permission bits: set-id bits on a settings
    // file mean nothing, and must not come back on a file that now belongs to someone else.
    const mode_t mode = keep.mode & 0777;
    if (::fchmod(fd, mode) != 0)
        error = errno;
    struct stat taken = {};
    if (::fstat(fd, &taken) != 0)
        return false;
    const mode_t shown = taken.st_mode & 0777;
    const char *lost = taken.st_uid != keep.owner ? "the owner"
        : taken.st_gid != keep.group              ? "the group"
        : (shown & ~mode) != 0                    ? "the permission bits"
                                                  : nullptr;
    // A call can also succeed and change nothing (a mount that ignores chown or chmod).
    const QString reason = error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                                      : QStringLiteral("the file system ignored the change");
    if (lost) {
        notKept.restriction
            = QStringLiteral("a new file could not keep %1: %2").arg(QLatin1String(lost), reason);
    } else if (shown != mode) {
        const QString line = QStringLiteral("dayglass: the permission bits of %1 were not kept "
                                            "by the save (%2 for %3): %4")
                                 .arg(path)
                                 .arg(shown, 3, 8, QLatin1Char('0'))
                                 .arg(mode, 3, 8, QLatin1Char('0'))
                                 .arg(reason);
        notKept.said.append(line);
    }
    return true;
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash > 0 ? path.first(slash) : QStringLiteral("/");
}

void syncFolder(const FileInFolder &file)
{
    // Makes the rename itself durable. The file is already replaced, and every reader sees the
    // new content: reporting a refused save would be false, and saving again changes nothing.
    // The failure is said on standard error instead.
    const Descriptor fd(::openat(file.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen() || ::fsync(fd.get()) != 0)
        qWarning("dayglass: the folder %s was not synced after the save: %s",
            qPrintable(folderOf(file.path)), std::strerror(errno));
}

// The old file rewritten: the same file, so it keeps whatever it carries, seen or not. The whole
// content is composed before the file is opened for it, and written at once; the file is cut
// only where it was longer, and only then (fusefat refuses a truncation to the size a file has).
// It is written through a descriptor that has read nothing: fusefat drops, without a word, what
// is written through one that has.
ReplaceResult writeInPlace(
    const FileInFolder &file, const QByteArray &bytes, const RegularFile &old, const QString &why)
{
    const auto failed = [&](const char *step) {
        qWarning("dayglass: %s could not be replaced, as %s, nor written in place: %s failed: %s",
            qPrintable(file.path), qPrintable(why), step, std::strerror(errno));
        return ReplaceResult::Failed;
    };
    Descriptor fd(::openat(file.folder.get(), file.name.constData(),
        O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    if (!fd.isOpen())
        return errno == ENOENT ? ReplaceResult::RemovedSinceRead : failed("the open");
    const Descriptor now(::openat(file.folder.get(), file.name.constData(), readFlags));
    struct stat written = {};
    struct stat read = {};
    if (!now.isOpen() || ::fstat(fd.get(), &written) != 0 || ::fstat(now.get(), &read) != 0
        || written.st_dev != read.st_dev || written.st_ino != read.st_ino
        || !holdsWhatWasRead(now.get(), old))
        return ReplaceResult::ChangedSinceRead;
    if (!writeAllFromStart(fd.get(), bytes))
        return failed("the write");
    if (written.st_size > bytes.size() && ::ftruncate(fd.get(), off_t(bytes.size())) != 0)
        return failed("the truncation");
    if (::fsync(fd.get()) != 0)
        return failed("the sync");
    if (!fd.close())
        return failed("the close");
    qWarning("dayglass: %s was written in place, as %s", qPrintable(file.path), qPrintable(why));
    return ReplaceResult::Replaced;
}

// The replace itself. `whyNot` is set instead where it cannot keep what the old file has, for the
// caller to write it in place.
ReplaceResult replaceWhole(
    const FileInFolder &file, const QByteArray &bytes, RegularFile &old, QString &whyNot)
{
    const bool exists = old.state == RegularFile::State::Read;
    if (!allowsWriting(file.folder.get(), ".")) {
        if (exists)
            whyNot = QStringLiteral("its folder cannot be written");
        return ReplaceResult::Failed;
    }
    // A new file gets the mode the user's umask gives, as any program's new file does; a
    // replacement starts private and then takes the old file's bits.
    TemporaryFile temporary(file, exists ? 0600 : 0666);
    if (!temporary.isOpen())
        return ReplaceResult::Failed;
    NotKept notKept;
    if (exists) {
        if (!takeOwnership(temporary.fd(), old.ownership, file.path, notKept))
            return ReplaceResult::Failed;
        if (notKept.restriction.isEmpty())
            copyExtendedAttributes(old.descriptor.get(), temporary.fd(), file.path, notKept);
        if (!notKept.restriction.isEmpty()) {
            whyNot = notKept.restriction;
            return ReplaceResult::Failed;
        }
    }
    // Closed long before the rename: a FUSE file system of libfuse's high-level kind renames a
    // file that is still open over there aside (.fuse_hidden...) rather than removing it.
    old.descriptor.reset(-1);
    if (!writeAll(temporary.fd(), bytes) || ::fsync(temporary.fd()) != 0)
        return ReplaceResult::Failed;
    const ReplaceResult change = changeSinceRead(file, old);
    if (change != ReplaceResult::Replaced)
        return change;
    if (!temporary.commit())
        return ReplaceResult::Failed;
    for (const QString &line : std::as_const(notKept.said))
        qWarning("%s", qPrintable(line));
    syncFolder(file);
    return ReplaceResult::Replaced;
}
} // namespace

RegularFile readRegularFile(const FileInFolder &file)
{
    return readFile(file.folder.get(), file.name);
}

RegularFile readSetAside(const FileInFolder &file)
{
    return readFile(file.folder.get(), setAsideName(file.name));
}

bool restoreSetAside(const FileInFolder &file)
{
    struct stat status = {};
    const QByteArray aside = setAsideName(file.name);
    if (::fstatat(file.folder.get(), file.name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
        || errno != ENOENT
        || ::fstatat(file.folder.get(), aside.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISREG(status.st_mode))
        return true;
    // Nothing is at the name, so no file system refuses this rename.
    return ::renameat(
               file.folder.get(), aside.constData(), file.folder.get(), file.name.constData())
        == 0;
}

ReplaceResult replaceRegularFile(const FileInFolder &file, const QByteArray &bytes, RegularFile old)
{
    const bool exists = old.state == RegularFile::State::Read;
    if (exists && !allowsWriting(file.folder.get(), file.name.constData()))
        return ReplaceResult::Failed;
    QString whyNot;
    const ReplaceResult replaced = replaceWhole(file, bytes, old, whyNot);
    if (whyNot.isEmpty())
        return replaced;
    return writeInPlace(file, bytes, old, whyNot);
}

} // namespace files
