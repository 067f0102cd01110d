/*
 * Replaces several of the C library's file calls for the whole process, so that a test can make
 * them fail, run an action just before them or count them. Most guards set the variables below,
 * which the replaced functions read at each call before entering the kernel; FileSizeLimit works
 * through the process's own resource limit instead. The kernel is reached through syscall(),
 * because calling a replaced function by name would come back here. Each kind of action has a
 * single slot without locking, so two guards of one kind must not overlap.
 */
#include "faultinjection.h"

#include <QDir>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace {
// One bit per armed fault.
unsigned armedFaults = 0;
QString vanishingFolder;
std::function<void()> beforeRename;
std::function<void()> beforeFileSync;
std::function<void()> beforeWriteInPlace;
std::optional<std::string> openedName;
std::function<void()> beforeOpen;
WriteCalls calls;
std::optional<std::string> countedName;
int countedOpens = 0;

bool armed(InjectedFault fault)
{
    // The enumerator's value is the bit number: FailingFolderSync is 2, so its bit is 1 << 2 = 4.
    // A 32-bit unsigned has room for values up to 31.
    return (armedFaults & (1U << unsigned(fault))) != 0;
}

// Whether the last part of `path` is `name`.
bool names(std::string_view path, const std::optional<std::string> &name)
{
    if (!name)
        return false;
    const std::string_view last = *name;
    // The character before the name must be a slash: for a.ini, /tmp/a.ini has one at index 10 - 5
    // - 1 = 4, while /tmp/ba.ini has a b in that place and does not match.
    return path == last
        || (path.size() > last.size() && path.ends_with(last)
            && path[path.size() - last.size() - 1] == '/');
}

bool isFolder(int fd)
{
    // This reaches the fstat() defined below; ShrunkenSize changes only the size there, so the
    // file type stays true. A descriptor that cannot be examined counts as no folder.
    struct stat status = {};
    return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}
} // namespace

BeforeNextRename::BeforeNextRename(std::function<void()> action)
{
    beforeRename = std::move(action);
}

BeforeNextRename::~BeforeNextRename()
{
    // An action that never ran is dropped here, so it cannot go off in a later test.
    beforeRename = nullptr;
}

BeforeNextWriteInPlace::BeforeNextWriteInPlace(std::function<void()> action)
{
    beforeWriteInPlace = std::move(action);
}

BeforeNextWriteInPlace::~BeforeNextWriteInPlace()
{
    beforeWriteInPlace = nullptr;
}

BeforeNextOpenOf::BeforeNextOpenOf(const char *fileName, std::function<void()> action)
{
    openedName = fileName;
    beforeOpen = std::move(action);
}

BeforeNextOpenOf::~BeforeNextOpenOf()
{
    openedName.reset();
    beforeOpen = nullptr;
}

BeforeFileSyncs::BeforeFileSyncs(std::function<void()> action)
{
    beforeFileSync = std::move(action);
}

BeforeFileSyncs::~BeforeFileSyncs()
{
    beforeFileSync = nullptr;
}

WriteCalls writeCallsSoFar()
{
    // The counts run from the start of the process and nothing resets them, so a caller needs the
    // difference between two of these copies.
    return calls;
}

OpenCounter::OpenCounter(const char *fileName)
{
    countedName = fileName;
    countedOpens = 0;
}

OpenCounter::~OpenCounter()
{
    countedName.reset();
}

int OpenCounter::opens() const
{
    return countedOpens;
}

FaultGuard::FaultGuard(InjectedFault fault, const QString &folder)
    : FaultGuard({fault}, folder)
{ }

FaultGuard::FaultGuard(std::initializer_list<InjectedFault> faults, const QString &folder)
{
    for (const InjectedFault fault : faults) {
        if (fault != InjectedFault::None)
            armedFaults |= 1U << unsigned(fault);
    }
    vanishingFolder = folder;
}

FaultGuard::~FaultGuard()
{
    // This disarms every fault, not just this guard's own, so faults wanted together belong in one
    // guard's list.
    armedFaults = 0;
    vanishingFolder.clear();
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_old);
    // Only the soft limit is lowered; keeping the hard one lets the destructor raise the soft
    // limit again without root.
    const rlimit limit = {bytes, m_old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_old);
}

// These replace the C library's functions for the whole test process; unarmed they do what the
// system calls do.
extern "C" int renameat(int fromFolder, const char *from, int toFolder, const char *to) noexcept
{
    // Counted before any fault, so a rename made to fail counts as well.
    ++calls.renames;
    if (beforeRename) {
        // Emptied before it runs, so a rename made by the action itself goes past this block
        // instead of running it again.
        const std::function<void()> action = std::exchange(beforeRename, nullptr);
        action();
    }
    if (armed(InjectedFault::FailingRename)) {
        errno = EIO;
        return -1;
    }
    if (armed(InjectedFault::FolderVanishes))
        QDir(vanishingFolder).removeRecursively();
    // The target is looked up without following links, so a symbolic link counts as existing even
    // when what it points to is gone.
    struct stat target = {};
    if (armed(InjectedFault::NoRenameOver)
        && syscall(SYS_newfstatat, toFolder, to, &target, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return int(syscall(SYS_renameat2, fromFolder, from, toFolder, to, 0));
}

extern "C" int fsync(int fd)
{
    ++calls.syncs;
    // Unlike the one-time actions this one stays in place, so an action that syncs a file itself
    // would call itself without end.
    if (beforeFileSync && !isFolder(fd))
        beforeFileSync();
    if (armed(InjectedFault::FailingSync)
        || (armed(InjectedFault::FailingFolderSync) && isFolder(fd))) {
        errno = EIO;
        return -1;
    }
    return int(syscall(SYS_fsync, fd));
}

namespace {
// open() and openat() take a mode only when they may create a file.
bool takesMode(int flags)
{
    // O_TMPFILE contains the bit of O_DIRECTORY, so all its bits are compared; testing for any one
    // of them would mistake the opening of a folder for it.
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

int openAt(int folder, const char *path, int flags, mode_t mode)
{
    if (names(path, countedName))
        ++countedOpens;
    if (beforeOpen && names(path, openedName)) {
        const std::function<void()> action = std::exchange(beforeOpen, nullptr);
        action();
    }
    if (armed(InjectedFault::NoUnnamedFiles) && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // Flags that may create a file are let through: O_RDWR alone fails here, O_RDWR with O_CREAT
    // does not.
    if (armed(InjectedFault::FailingWriteOpen) && (flags & O_ACCMODE) != O_RDONLY
        && !takesMode(flags)) {
        errno = EACCES;
        return -1;
    }
    return int(syscall(SYS_openat, folder, path, flags, mode));
}
} // namespace

// Reads the mode only where the caller had to pass one, since fetching an argument that was not
// passed is undefined.
mode_t modeArgument(int flags, va_list arguments)
{
    // A false report: the analyzer misses the caller's va_start for these C library names.
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
    return takesMode(flags) ? va_arg(arguments, mode_t) : 0;
}

// Both names of each: which one a call reaches depends on its file-offset flags.
extern "C" int open(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openAt(AT_FDCWD, path, flags, mode);
}

extern "C" int open64(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openAt(AT_FDCWD, path, flags, mode);
}

extern "C" int openat(int folder, const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openAt(folder, path, flags, mode);
}

extern "C" int openat64(int folder, const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openAt(folder, path, flags, mode);
}

extern "C" int fsetxattr(
    int fd, const char *name, const void *value, size_t size, int flags) noexcept
{
    if (armed(InjectedFault::FailingAttributeCopy)) {
        errno = EPERM;
        return -1;
    }
    return int(syscall(SYS_fsetxattr, fd, name, value, size, flags));
}

extern "C" int ftruncate(int fd, off_t size) noexcept
{
    if (armed(InjectedFault::FailingTruncation)) {
        errno = EIO;
        return -1;
    }
    return int(syscall(SYS_ftruncate, fd, size));
}

extern "C" int ftruncate64(int fd, off64_t size) noexcept
{
    return ftruncate(fd, off_t(size));
}

extern "C" int fchown(int fd, uid_t owner, gid_t group) noexcept
{
    if (armed(InjectedFault::FailingOwnerChange)) {
        errno = EPERM;
        return -1;
    }
    return int(syscall(SYS_fchown, fd, owner, group));
}

extern "C" int fchmod(int fd, mode_t mode) noexcept
{
    if (armed(InjectedFault::FailingModeChange)) {
        errno = ENOSYS;
        return -1;
    }
    return int(syscall(SYS_fchmod, fd, mode));
}

extern "C" ssize_t flistxattr(int fd, char *list, size_t size) noexcept
{
    if (armed(InjectedFault::FailingAttributeList) || armed(InjectedFault::NoAttributeList)) {
        errno = armed(InjectedFault::NoAttributeList) ? ENOTSUP : EIO;
        return -1;
    }
    return ssize_t(syscall(SYS_flistxattr, fd, list, size));
}

extern "C" ssize_t fgetxattr(int fd, const char *name, void *value, size_t size) noexcept
{
    if (armed(InjectedFault::FailingAttributeRead)) {
        errno = EIO;
        return -1;
    }
    return ssize_t(syscall(SYS_fgetxattr, fd, name, value, size));
}

namespace {
int statusOf(int fd, struct stat *status)
{
    const int result = int(syscall(SYS_fstat, fd, status));
    // Only the reported size changes, after the real call succeeded: a file of 300 bytes reads as
    // 1 but still holds 300, and an empty one stays 0.
    if (result == 0 && armed(InjectedFault::ShrunkenSize) && S_ISREG(status->st_mode)
        && status->st_size > 1)
        status->st_size = 1;
    return result;
}
} // namespace

// Both names, as for open(). On this system struct stat64 is struct stat.
extern "C" int fstat(int fd, struct stat *status) noexcept
{
    return statusOf(fd, status);
}

extern "C" int fstat64(int fd, struct stat64 *status) noexcept
{
    static_assert(sizeof(struct stat64) == sizeof(struct stat));
    return statusOf(fd, reinterpret_cast<struct stat *>(status));
}

// Both names, as for open().
extern "C" ssize_t pwrite(int fd, const void *bytes, size_t size, off_t offset)
{
    if (beforeWriteInPlace) {
        const std::function<void()> action = std::exchange(beforeWriteInPlace, nullptr);
        action();
    }
    return ssize_t(syscall(SYS_pwrite64, fd, bytes, size, offset));
}

extern "C" ssize_t pwrite64(int fd, const void *bytes, size_t size, off64_t offset)
{
    // Forwarded, so a waiting action runs once, whichever of the two names is called first.
    return pwrite(fd, bytes, size, off_t(offset));
}
