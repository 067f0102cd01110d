#include "core/files/temporaryfile.h"

#include <QList>
#include <QRandomGenerator>
#include <QSet>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>

namespace files {

namespace {
constexpr int hexDigits = 16;
constexpr QByteArrayView suffix(".tmp");
constexpr QByteArrayView setAsideSuffix(".old.tmp");
// Names beside the file to try before giving up on a folder that refuses new files.
constexpr int attempts = 8;

// The start of a temporary name: the file's own name, cut short (at the start of a character)
// where the whole name would be longer than a folder allows.
QByteArrayView temporaryPrefix(QByteArrayView fileName)
{
    qsizetype size = qMin(fileName.size(), qsizetype(NAME_MAX) - 1 - hexDigits - suffix.size());
    while (size > 0 && size < fileName.size() && (uchar(fileName.at(size)) & 0xC0) == 0x80)
        --size;
    return fileName.first(size);
}

QByteArray temporaryNameFor(QByteArrayView fileName)
{
    QByteArray name = temporaryPrefix(fileName).toByteArray();
    name += '.';
    name += QByteArray::number(QRandomGenerator::system()->generate64(), 16)
                .rightJustified(hexDigits, '0');
    name += suffix;
    return name;
}

bool hasTemporaryForm(QByteArrayView name, QByteArrayView prefix)
{
    // Bytes, not QStrings: the sweep looks at every entry of the folder.
    const qsizetype digitsAt = prefix.size() + 1;
    if (name.size() != digitsAt + hexDigits + suffix.size() || !name.startsWith(prefix)
        || name.at(prefix.size()) != '.' || !name.endsWith(suffix))
        return false;
    for (const char c : name.sliced(digitsAt, hexDigits)) {
        if (!(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'f'))
            return false;
    }
    return true;
}

// A temporary file whose lock is free belongs to a writer that is gone. The name is checked to
// still be that file once it is locked, so a file that took its place in the meantime stays. Only
// a file that shows `owner`, as this run's own new file does there, is this user's to remove.
void removeIfStale(int folder, const QByteArray &name, uid_t owner)
{
    const Descriptor fd(
        ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened = {};
    struct stat named = {};
    if (!fd.isOpen() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)
        || opened.st_uid != owner || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0
        || ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0
        || named.st_ino != opened.st_ino || named.st_dev != opened.st_dev)
        return;
    ::unlinkat(folder, name.constData(), 0);
}

// Whether this run has yet to sweep beside `path`. Only a writer that is gone leaves a file to
// sweep, and one that dies while this run goes on leaves it to the next run: a folder of many
// entries is read once, not at every save.
bool firstSweepBeside(const QString &path)
{
    static std::mutex guard;
    static QSet<QString> swept;
    const std::scoped_lock lock(guard);
    if (swept.contains(path))
        return false;
    swept.insert(path);
    return true;
}

// The old file of a replace that died between its second rename and the removal, once the new
// file stands in its place. Between the two renames nothing is at the file's name, and it stays.
void removeStaleSetAside(int folder, const QByteArray &fileName, uid_t owner)
{
    const QByteArray aside = setAsideName(fileName);
    struct stat status = {};
    if (::fstatat(folder, fileName.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
        || ::fstatat(folder, aside.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISREG(status.st_mode) || status.st_uid != owner)
        return;
    ::unlinkat(folder, aside.constData(), 0);
}

void removeStaleTemporaryFiles(int folder, const QByteArray &fileName, uid_t owner)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    // The listing owns the descriptor from here on.
    const std::unique_ptr<DIR, int (*)(DIR *)> entries(::fdopendir(listing), ::closedir);
    if (!entries) {
        ::close(listing);
        return;
    }
    const QByteArrayView prefix = temporaryPrefix(fileName);
    QList<QByteArray> stale;
    while (const dirent *entry = ::readdir(entries.get())) {
        const auto *name = static_cast<const char *>(entry->d_name);
        if (hasTemporaryForm(name, prefix))
            stale.append(name);
    }
    for (const QByteArray &name : std::as_const(stale))
        removeIfStale(folder, name, owner);
    removeStaleSetAside(folder, fileName, owner);
}

bool canLinkUnnamedFiles()
{
    // Linking an unnamed file in goes through its /proc name: AT_EMPTY_PATH needs a privilege.
    return ::access("/proc/self/fd", X_OK) == 0;
}

QByteArray procNameOf(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}
} // namespace

bool isTemporaryName(QByteArrayView name, QByteArrayView fileName)
{
    return hasTemporaryForm(name, temporaryPrefix(fileName));
}

QByteArray setAsideName(QByteArrayView fileName)
{
    QByteArray name = temporaryPrefix(fileName).toByteArray();
    name += setAsideSuffix;
    return name;
}

TemporaryFile::TemporaryFile(const FileInFolder &file, mode_t mode)
    : m_folder(::fcntl(file.folder.get(), F_DUPFD_CLOEXEC, 0))
    , m_fileName(file.name)
{
    if (!m_folder.isOpen())
        return;
    if (canLinkUnnamedFiles())
        m_fd.reset(::openat(m_folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (m_fd.isOpen()) {
        lock();
    } else {
        // The file system has no unnamed files (or there is no /proc): a named one.
        for (int attempt = 0; attempt < attempts && !m_fd.isOpen(); ++attempt) {
            if (!openNamed(mode) && errno != EEXIST)
                return;
        }
        if (!m_fd.isOpen())
            return;
    }
    // Swept once the new file is there, as its owner is the one that this user's files show.
    struct stat created = {};
    if (firstSweepBeside(file.path) && ::fstat(m_fd.get(), &created) == 0)
        removeStaleTemporaryFiles(m_folder.get(), m_fileName, created.st_uid);
}

bool TemporaryFile::lock()
{
    // A file system without locks (NFS without its lock service) gets no sweep, not no save:
    // the sweep removes only a file it could lock. Only a sweep holding the lock refuses it.
    m_lock.reset(::fcntl(m_fd.get(), F_DUPFD_CLOEXEC, 0));
    return !m_lock.isOpen() || ::flock(m_lock.get(), LOCK_EX | LOCK_NB) == 0
        || errno != EWOULDBLOCK;
}

bool TemporaryFile::openNamed(mode_t mode)
{
    const QByteArray name = temporaryNameFor(m_fileName);
    m_fd.reset(::openat(m_folder.get(), name.constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!m_fd.isOpen())
        return false;
    struct stat status = {};
    if (lock() && ::fstat(m_fd.get(), &status) == 0 && status.st_nlink > 0) {
        m_name = name;
        return true;
    }
    // Another save's sweep took the file between its creation and the lock, and removes it.
    m_fd.reset(-1);
    m_lock.reset(-1);
    errno = EEXIST;
    return false;
}

TemporaryFile::~TemporaryFile()
{
    if (!m_name.isEmpty())
        ::unlinkat(m_folder.get(), m_name.constData(), 0);
}

bool TemporaryFile::takeName()
{
    if (!m_name.isEmpty())
        return true;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const QByteArray name = temporaryNameFor(m_fileName);
        if (::linkat(AT_FDCWD, procNameOf(m_fd.get()).constData(), m_folder.get(), name.constData(),
                AT_SYMLINK_FOLLOW)
            == 0) {
            m_name = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool TemporaryFile::commit()
{
    if (!takeName() || !m_fd.close())
        return false;
    if (::renameat(m_folder.get(), m_name.constData(), m_folder.get(), m_fileName.constData()) != 0
        && (errno != EEXIST || !renameOverFile()))
        return false;
    m_name.clear();
    return true;
}

bool TemporaryFile::renameOverFile()
{
    const QByteArray aside = setAsideName(m_fileName);
    const int folder = m_folder.get();
    if (::renameat(folder, m_fileName.constData(), folder, aside.constData()) != 0)
        return false;
    if (::renameat(folder, m_name.constData(), folder, m_fileName.constData()) != 0) {
        const int error = errno;
        ::renameat(folder, aside.constData(), folder, m_fileName.constData());
        errno = error;
        return false;
    }
    // Left behind, it is removed by the next run's first save; the load reads the new file.
    ::unlinkat(folder, aside.constData(), 0);
    return true;
}

} // namespace files
