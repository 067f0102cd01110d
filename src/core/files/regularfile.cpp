#include "core/files/regularfile.h"

#include "core/files/descriptor.h"
#include "core/files/fileattributes.h"
#include "core/files/temporaryfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// Where the link at `link` points, as an absolute path. Read directly: QFileInfo would also look
// at the target, following a loop to the kernel's limit at every step.
std::optional<QString> linkTarget(const QString &link)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t size
        = ::readlink(nativeName(link).constData(), target.data(), size_t(target.size()));
    if (size <= 0 || size >= target.size())
        return std::nullopt;
    target.resize(size);
    // A name whose bytes would not come back from a QString is refused, never another file.
    const QString name = QFile::decodeName(target);
    if (QFile::encodeName(name) != target)
        return std::nullopt;
    return QDir::cleanPath(name.startsWith(u'/') ? name : folderOf(link) + u'/' + name);
}

// As root, a link is followed only when root or the owner of the folder it sits in owns it (the
// rule of the kernel's protected_symlinks): another user's link in a folder that is not theirs
// would let them point root at any file.
bool mayFollow(const QString &link, const struct stat &status)
{
    if (::geteuid() != 0 || status.st_uid == 0)
        return true;
    struct stat folder = {};
    return ::stat(nativeName(folderOf(link)).constData(), &folder) == 0
        && folder.st_uid == status.st_uid;
}

// The owner of a link that root follows without owning it must also own the file the links lead
// to: in a user's own config folder that user's link could otherwise still point root at
// (or make root create) any file.
bool leadsToOwnFile(const std::optional<uid_t> &linkOwner, const QString &target)
{
    if (!linkOwner)
        return true;
    struct stat status = {};
    return ::lstat(nativeName(target).constData(), &status) == 0 && status.st_uid == *linkOwner;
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
    return file;
}

std::optional<QString> writeTarget(const QString &path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    // As root, the owner of a link of the way that root does not own.
    std::optional<uid_t> othersLink;
    for (int depth = 0; depth <= maxLinkDepth; ++depth) {
        struct stat status = {};
        if (::lstat(nativeName(current).constData(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            if (!leadsToOwnFile(othersLink, current))
                return std::nullopt;
            return current;
        }
        const std::optional<QString> next = linkTarget(current);
        if (!next || !mayFollow(current, status)
            || (status.st_uid != 0 && othersLink && *othersLink != status.st_uid))
            return std::nullopt;
        if (status.st_uid != 0 && ::geteuid() == 0)
            othersLink = status.st_uid;
        current = *next;
    }
    return std::nullopt;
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

bool replaceRegularFile(
    const QString &path, const QByteArray &bytes, const std::optional<FileOwnership> &keep)
{
    // A new file gets the mode the user's umask gives, as any program's new file does; a
    // replacement starts private and then takes the old file's bits.
    TemporaryFile file(path, keep ? 0600 : 0666);
    if (!file.isOpen())
        return false;
    if (keep) {
        if (!takeOwnership(file.fd(), *keep, path) || !copyExtendedAttributes(path, file.fd()))
            return false;
    }
    if (!writeAll(file.fd(), bytes) || ::fsync(file.fd()) != 0 || !file.commit())
        return false;
    syncFolder(folderOf(path));
    return true;
}

} // namespace settings
