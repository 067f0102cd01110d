#include "core/files/temporaryfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>

namespace settings {

namespace {
constexpr int hexDigits = 16;
constexpr QLatin1String suffix(".tmp");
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
        + suffix;
}

// A temporary file whose lock is free belongs to a writer that is gone. The name is checked to
// still be that file once it is locked, so a file that took its place in the meantime stays.
void removeIfStale(const QString &name)
{
    const QByteArray native = nativeName(name);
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

void removeStaleTemporaryFiles(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const std::unique_ptr<DIR, int (*)(DIR *)> entries(
        ::opendir(nativeName(folder).constData()), ::closedir);
    if (!entries)
        return;
    QStringList stale;
    while (const dirent *entry = ::readdir(entries.get())) {
        const QString name = QFile::decodeName(entry->d_name);
        if (isTemporaryName(name, info.fileName()))
            stale.append(folder + u'/' + name);
    }
    for (const QString &name : std::as_const(stale))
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

bool isTemporaryName(const QString &name, const QString &fileName)
{
    const qsizetype digitsAt = fileName.size() + 1;
    if (name.size() != digitsAt + hexDigits + suffix.size() || !name.startsWith(fileName)
        || name.at(fileName.size()) != u'.' || !name.endsWith(suffix))
        return false;
    for (const QChar c : QStringView(name).sliced(digitsAt, hexDigits)) {
        if (!(c >= u'0' && c <= u'9') && !(c >= u'a' && c <= u'f'))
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
