#include "core/files/regularfile.h"

#include "core/files/descriptor.h"
#include "core/files/fileattributes.h"
#include "core/files/temporaryfile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QtGlobal>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings {

namespace {
// As many links as the kernel follows in one path.
constexpr int maxLinkDepth = 40;

QByteArray nativeName(const QString &path)
{
    return QFile::encodeName(path);
}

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

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype total = 0;
    while (total < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.constData() + total, size_t(bytes.size() - total));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        total += put;
    }
    return true;
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// The file named by `fd` takes the kept owner, group and permission bits. A file system that
// cannot store one of them (FAT has no owners or modes of its own) refuses to set it but shows
// the new file as it showed the old: nothing is lost. Another owner or group, or bits that grant
// more than the old ones, would lose a restriction (another user's file taken over by the saver,
// on NFS by root squashed to nobody; a file others may read), and the save is refused. Bits that
// only grant less, where the file system keeps the private ones the file was made with, are said
// on standard error and the save goes on.
bool takeOwnership(int fd, const FileOwnership &keep, const QString &path)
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
    const char *reason = error != 0 ? std::strerror(error) : "the file system ignored the change";
    if (lost) {
        qWarning("dayglass: %s of %s could not be kept, so the save is refused: %s", lost,
            qPrintable(path), reason);
    } else if (shown != mode) {
        qWarning(
            "dayglass: the permission bits of %s were not kept by the save (%03o for %03o): %s",
            qPrintable(path), shown, mode, reason);
    }
    return !lost;
}

FileIdentity identityOf(const struct stat &status)
{
    const auto nanoseconds
        = [](const timespec &time) { return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec; };
    return {status.st_dev, status.st_ino, status.st_size, nanoseconds(status.st_mtim),
        nanoseconds(status.st_ctim)};
}

// Whether the name that `file` replaces is still the file that was read, or still nothing. A
// rename cannot compare and swap: what another program does between this look and the rename is
// still lost, but that is microseconds, not the whole save.
bool isUnchanged(const TemporaryFile &file, const std::optional<FileIdentity> &read)
{
    struct stat status = {};
    if (::fstatat(file.folder(), file.replacedName().constData(), &status, AT_SYMLINK_NOFOLLOW)
        != 0)
        return errno == ENOENT && !read;
    return read && identityOf(status) == *read;
}

void syncFolder(const QString &folder)
{
    // Makes the rename itself durable. The file is already replaced, and every reader sees the
    // new content: reporting a refused save would be false, and saving again changes nothing.
    // The failure is said on standard error instead.
    const Descriptor fd(::open(nativeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen() || ::fsync(fd.get()) != 0)
        qWarning("dayglass: the folder %s was not synced after the save: %s", qPrintable(folder),
            std::strerror(errno));
}

// What the link at `link` holds, as written in it. Read directly: QFileInfo would also look at
// the target, following a loop to the kernel's limit at every step.
std::optional<QString> linkContent(const QString &link)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t size
        = ::readlink(nativeName(link).constData(), target.data(), size_t(target.size()));
    if (size <= 0 || size >= target.size())
        return std::nullopt;
    target.resize(size);
    // A name whose bytes would not come back from a QString is refused, never another file.
    QString name = QFile::decodeName(target);
    if (QFile::encodeName(name) != target)
        return std::nullopt;
    return name;
}

QString orRoot(const QString &folder)
{
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}

// As root, a link is followed only when root or the owner of the folder it sits in owns it (the
// rule of the kernel's protected_symlinks): another user's link in a folder that is not theirs
// would let them point root at any file.
bool mayFollow(const QString &folder, const struct stat &status)
{
    if (::geteuid() != 0 || status.st_uid == 0)
        return true;
    struct stat owner = {};
    return ::stat(nativeName(orRoot(folder)).constData(), &owner) == 0
        && owner.st_uid == status.st_uid;
}

// One step of the walk along a path: a name to look up in the folder reached so far, or, as
// root, the end of a link that another user owns. What such a link leads to must be that user's
// own: in their own config folder their link could otherwise still point root at (or make root
// create) any file, or put any folder in place of the settings folder.
struct Step
{
    QString name;
    std::optional<uid_t> endOfLinkOwnedBy = std::nullopt;
};

QList<Step> stepsOf(const QString &path)
{
    QList<Step> steps;
    for (const QString &name : path.split(u'/', Qt::SkipEmptyParts)) {
        if (name != u'.')
            steps.append({name});
    }
    return steps;
}

// The path of a file or folder that does not exist yet: the names still to come, which the save
// creates. A link of another user's that leads there leads to none of their files.
std::optional<QString> missingPath(QString path, const QList<Step> &rest)
{
    for (const Step &step : rest) {
        if (step.endOfLinkOwnedBy || step.name == QLatin1String(".."))
            return std::nullopt;
        path += u'/' + step.name;
    }
    return path;
}
} // namespace

RegularFile readRegularFile(const QString &path)
{
    RegularFile file;
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
    const Descriptor fd(::open(nativeName(path).constData(), flags));
    if (!fd.isOpen()) {
        file.state = errno == ENOENT ? RegularFile::State::Missing : RegularFile::State::Refused;
        return file;
    }
    struct stat status = {};
    file.state = RegularFile::State::Refused;
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)
        || status.st_size > maxSettingsFileSize
        || !readAll(fd.get(), status.st_size, maxSettingsFileSize, file.bytes))
        return file;
    file.state = RegularFile::State::Read;
    file.ownership = {status.st_uid, status.st_gid, status.st_mode};
    file.identity = identityOf(status);
    return file;
}

std::optional<QString> writeTarget(const QString &path)
{
    // Each name is looked up in the folder reached so far, as the kernel looks up a path: the
    // rules apply to a link at every component (one in place of the settings folder as well as
    // one in place of the file), and ".." after a link leaves the folder it led to.
    QList<Step> steps = stepsOf(QFileInfo(path).absoluteFilePath());
    QString reached; // empty for the root folder
    // As root, the owner of a link of the way that root does not own.
    std::optional<uid_t> othersLink;
    int links = 0;
    while (!steps.isEmpty()) {
        const Step step = steps.takeFirst();
        struct stat status = {};
        if (step.endOfLinkOwnedBy) {
            if (::lstat(nativeName(orRoot(reached)).constData(), &status) != 0
                || status.st_uid != *step.endOfLinkOwnedBy)
                return std::nullopt;
            continue;
        }
        if (step.name == QLatin1String("..")) {
            reached.truncate(qMax(reached.lastIndexOf(u'/'), 0));
            continue;
        }
        const QString next = reached + u'/' + step.name;
        if (::lstat(nativeName(next).constData(), &status) != 0)
            return errno == ENOENT ? missingPath(next, steps) : std::nullopt;
        if (!S_ISLNK(status.st_mode)) {
            reached = next;
            continue;
        }
        const std::optional<QString> content = linkContent(next);
        if (++links > maxLinkDepth || !content || !mayFollow(reached, status)
            || (status.st_uid != 0 && othersLink && *othersLink != status.st_uid))
            return std::nullopt;
        QList<Step> followed = stepsOf(*content);
        if (status.st_uid != 0 && ::geteuid() == 0) {
            othersLink = status.st_uid;
            followed.append({QString(), status.st_uid});
        }
        if (content->startsWith(u'/'))
            reached.clear();
        steps = followed + steps;
    }
    return orRoot(reached);
}

bool makeFolders(const QString &folder)
{
    struct stat status = {};
    if (::stat(nativeName(folder).constData(), &status) == 0)
        return S_ISDIR(status.st_mode);
    const QString parent = folderOf(folder);
    if (parent != folder && !makeFolders(parent))
        return false;
    return ::mkdir(nativeName(folder).constData(), 0700) == 0 || errno == EEXIST;
}

ReplaceResult replaceRegularFile(const QString &path, const QByteArray &bytes,
    const std::optional<FileOwnership> &keep, const std::optional<FileIdentity> &read)
{
    // A new file gets the mode the user's umask gives, as any program's new file does; a
    // replacement starts private and then takes the old file's bits.
    TemporaryFile file(path, keep ? 0600 : 0666);
    if (!file.isOpen())
        return ReplaceResult::Failed;
    if (keep) {
        if (!takeOwnership(file.fd(), *keep, path) || !copyExtendedAttributes(path, file.fd()))
            return ReplaceResult::Failed;
    }
    if (!writeAll(file.fd(), bytes) || ::fsync(file.fd()) != 0)
        return ReplaceResult::Failed;
    if (!isUnchanged(file, read))
        return ReplaceResult::ChangedSinceRead;
    if (!file.commit())
        return ReplaceResult::Failed;
    syncFolder(folderOf(path));
    return ReplaceResult::Replaced;
}

} // namespace settings
