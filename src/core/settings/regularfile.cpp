#include "core/settings/regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings {

namespace {
// As many links as the kernel follows in one path.
constexpr int maxLinkDepth = 40;

// A descriptor closed at the end of its scope.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Closing reports what the last writes did on some file systems (NFS), so it is checked.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd = -1;
};

QByteArray nativeName(const QString &path)
{
    return QFile::encodeName(path);
}

bool readAll(int fd, qsizetype limit, QByteArray &bytes)
{
    // One byte more than the limit tells a file that grew past it since fstat.
    bytes.resize(limit + 1);
    qsizetype total = 0;
    while (total <= limit) {
        const ssize_t got = ::read(fd, bytes.data() + total, size_t(limit + 1 - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        total += got;
    }
    if (total > limit)
        return false;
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

// A name beside `path` that nothing uses yet; the caller creates it exclusively.
QString temporaryNameBeside(const QString &path)
{
    const QFileInfo info(path);
    return info.absolutePath() + u'/' + info.fileName() + u'.'
        + QString::number(QRandomGenerator::system()->generate64(), 36);
}

// The file named by `fd` takes the kept owner, group and permission bits. Another user's file is
// taken over by whoever saves it when the system does not allow giving it back (only root may);
// the group is kept where the saving user belongs to it.
bool takeOwnership(int fd, const FileOwnership &keep)
{
    struct stat created = {};
    if (::fstat(fd, &created) != 0)
        return false;
    if (created.st_uid != keep.owner || created.st_gid != keep.group) {
        if (::fchown(fd, keep.owner, keep.group) != 0)
            (void)::fchown(fd, uid_t(-1), keep.group);
    }
    // After fchown, which clears set-id bits. Only the permission bits: set-id bits on a settings
    // file mean nothing, and must not come back on a file that now belongs to someone else.
    return ::fchmod(fd, mode_t(keep.mode & 0777)) == 0;
}

void syncFolder(const QString &folder)
{
    // Makes the rename itself durable. The file is already replaced, so a failure here changes
    // nothing that could still be reported as a refused write.
    const Descriptor fd(::open(nativeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.isOpen())
        (void)::fsync(fd.get());
}
} // namespace

RegularFile readRegularFile(const QString &path, bool followLinks)
{
    RegularFile file;
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW);
    const Descriptor fd(::open(nativeName(path).constData(), flags));
    if (!fd.isOpen()) {
        file.state = errno == ENOENT ? RegularFile::State::Missing : RegularFile::State::Refused;
        return file;
    }
    struct stat status = {};
    file.state = RegularFile::State::Refused;
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)
        || status.st_size > maxSettingsFileSize
        || !readAll(fd.get(), maxSettingsFileSize, file.bytes))
        return file;
    file.state = RegularFile::State::Read;
    file.ownership = {status.st_uid, status.st_gid, status.st_mode};
    return file;
}

std::optional<QString> writeTarget(const QString &path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int depth = 0; depth <= maxLinkDepth; ++depth) {
        struct stat status = {};
        if (::lstat(nativeName(current).constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            return current;
        const QFileInfo link(current);
        const QString next = link.symLinkTarget();
        if (next.isEmpty())
            return std::nullopt;
        current = next;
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
    const mode_t createMode = keep ? 0600 : 0666;
    QString temporary;
    int created = -1;
    for (int attempt = 0; attempt < 8; ++attempt) {
        temporary = temporaryNameBeside(path);
        created = ::open(nativeName(temporary).constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
        if (created >= 0 || errno != EEXIST)
            break;
    }
    if (created < 0)
        return false;
    Descriptor fd(created);

    const bool written = (!keep || takeOwnership(fd.get(), *keep)) && writeAll(fd.get(), bytes)
        && ::fsync(fd.get()) == 0 && fd.close()
        && ::rename(nativeName(temporary).constData(), nativeName(path).constData()) == 0;
    if (!written) {
        ::unlink(nativeName(temporary).constData());
        return false;
    }
    syncFolder(folderOf(path));
    return true;
}

} // namespace settings
