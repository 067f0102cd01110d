#include "core/files/temporaryfile.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QSet>
#include <cerrno>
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

QString temporaryNameBeside(const QString &path)
{
    const QFileInfo info(path);
    return info.absolutePath() + u'/' + info.fileName() + u'.'
        + QStringLiteral("%1").arg(
            QRandomGenerator::system()->generate64(), hexDigits, 16, QLatin1Char('0'))
        + QLatin1String(suffix);
}

// A temporary file whose lock is free belongs to a writer that is gone. The name is checked to
// still be that file once it is locked, so a file that took its place in the meantime stays.
void removeIfStale(const QByteArray &native)
{
    const Descriptor fd(::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened = {};
    struct stat named = {};
    if (!fd.isOpen() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)
        || opened.st_uid != ::geteuid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0
        || ::lstat(native.constData(), &named) != 0 || named.st_ino != opened.st_ino
        || named.st_dev != opened.st_dev)
        return;
    ::unlink(native.constData());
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

void removeStaleTemporaryFiles(const QString &path)
{
    const QFileInfo info(path);
    if (!firstSweepBeside(info.absoluteFilePath()))
        return;
    const QString folder = info.absolutePath();
    const std::unique_ptr<DIR, int (*)(DIR *)> entries(
        ::opendir(nativeName(folder).constData()), ::closedir);
    if (!entries)
        return;
    const QByteArray fileName = nativeName(info.fileName());
    QList<QByteArray> stale;
    while (const dirent *entry = ::readdir(entries.get())) {
        if (isTemporaryName(static_cast<const char *>(entry->d_name), fileName))
            stale.append(nativeName(folder) + '/' + entry->d_name);
    }
    for (const QByteArray &name : std::as_const(stale))
        removeIfStale(name);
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
    // Bytes, not QStrings: the sweep looks at every entry of the folder.
    const qsizetype digitsAt = fileName.size() + 1;
    if (name.size() != digitsAt + hexDigits + suffix.size() || !name.startsWith(fileName)
        || name.at(fileName.size()) != '.' || !name.endsWith(suffix))
        return false;
    for (const char c : name.sliced(digitsAt, hexDigits)) {
        if (!(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'f'))
            return false;
    }
    return true;
}

TemporaryFile::TemporaryFile(QString path, mode_t mode)
    : m_path(std::move(path))
{
    removeStaleTemporaryFiles(m_path);
    if (canLinkUnnamedFiles()) {
        m_fd.reset(::openat(AT_FDCWD, nativeName(QFileInfo(m_path).absolutePath()).constData(),
            O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    }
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
    const QString name = temporaryNameBeside(m_path);
    m_fd.reset(::open(
        nativeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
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
        ::unlink(nativeName(m_name).constData());
}

bool TemporaryFile::takeName()
{
    if (!m_name.isEmpty())
        return true;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const QString name = temporaryNameBeside(m_path);
        if (::linkat(AT_FDCWD, procNameOf(m_fd.get()).constData(), AT_FDCWD,
                nativeName(name).constData(), AT_SYMLINK_FOLLOW)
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
    if (::rename(nativeName(m_name).constData(), nativeName(m_path).constData()) != 0)
        return false;
    m_name.clear();
    return true;
}

} // namespace settings
