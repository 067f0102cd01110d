#include "core/files/temporaryfile.h"

#include <QFile>
#include <QFileInfo>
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

namespace settings {

namespace {
constexpr int hexDigits = 16;
constexpr QByteArrayView suffix(".tmp");
// Names beside the file to try before giving up on a folder that refuses new files.
constexpr int attempts = 8;

QByteArray nativeName(const QString &path)
{
    return QFile::encodeName(path);
}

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
// still be that file once it is locked, so a file that took its place in the meantime stays.
void removeIfStale(int folder, const QByteArray &name)
{
    const Descriptor fd(
        ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened = {};
    struct stat named = {};
    if (!fd.isOpen() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)
        || opened.st_uid != ::geteuid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0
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

void removeStaleTemporaryFiles(int folder, QByteArrayView fileName)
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
        removeIfStale(folder, name);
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
// The folder of the new file, opened only to name it by.
int openFolder(const QString &folder)
{
    return ::open(nativeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}
} // namespace

bool isTemporaryName(QByteArrayView name, QByteArrayView fileName)
{
    return hasTemporaryForm(name, temporaryPrefix(fileName));
}

TemporaryFile::TemporaryFile(const QString &path, mode_t mode)
    : m_folder(openFolder(QFileInfo(path).absolutePath()))
    , m_fileName(nativeName(QFileInfo(path).fileName()))
{
    if (!m_folder.isOpen())
        return;
    if (firstSweepBeside(QFileInfo(path).absoluteFilePath()))
        removeStaleTemporaryFiles(m_folder.get(), m_fileName);
    if (canLinkUnnamedFiles())
        m_fd.reset(::openat(m_folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (m_fd.isOpen()) {
        lock();
        return;
    }
    // The file system has no unnamed files (or there is no /proc): a named one.
    for (int attempt = 0; attempt < attempts && !m_fd.isOpen(); ++attempt) {
        if (!openNamed(mode) && errno != EEXIST)
            return;
    }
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
    if (::renameat(m_folder.get(), m_name.constData(), m_folder.get(), m_fileName.constData()) != 0)
        return false;
    m_name.clear();
    return true;
}

} // namespace settings
