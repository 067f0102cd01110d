/*
 * Takes the place of C library file functions so that tests can make them fail, count them or run
 * an action just before them. Objects such as FaultGuard and OpenCounter set the shared state
 * below when created and clear it when destroyed, and the replaced functions read it at each call.
 * Without a matching fault a call goes straight to the kernel through syscall, which sets errno as
 * the library does. The state is not stacked, so keep only one object of each kind alive at a
 * time.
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
WriteCalls calls;
std::optional<std::string> countedName;
int countedOpens = 0;

// The fault's number is its bit position, so a fault numbered 2 is the mask 4, and several can be
// armed together.
bool armed(InjectedFault fault)
{
    return (armedFaults & (1U << unsigned(fault))) != 0;
}

// Whether `path` names the file an OpenCounter counts: its last part is that name.
bool isCounted(std::string_view path)
{
    if (!countedName)
        return false;
    // The character before the name must be a slash: with the name a.ini, /x/a.ini counts but
    // /x/ba.ini does not.
    const std::string_view name = *countedName;
    return path == name
        || (path.size() > name.size() && path.ends_with(name)
            && path[path.size() - name.size() - 1] == '/');
}

bool isFolder(int fd)
{
    struct stat status = {};
    return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}
} // namespace

// The action runs for one rename at most; the destructor drops it if none came.
BeforeNextRename::BeforeNextRename(std::function<void()> action)
{
    beforeRename = std::move(action);
}

BeforeNextRename::~BeforeNextRename()
{
    beforeRename = nullptr;
}

// Unlike the rename action, this one stays set and runs before each file sync until the object is
// destroyed.
BeforeFileSyncs::BeforeFileSyncs(std::function<void()> action)
{
    beforeFileSync = std::move(action);
}

BeforeFileSyncs::~BeforeFileSyncs()
{
    beforeFileSync = nullptr;
}

// The counts are never reset and include calls that were made to fail, so compare two snapshots.
WriteCalls writeCallsSoFar()
{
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
        // None lets a table row run the same test code with nothing armed.
        if (fault != InjectedFault::None)
            armedFaults |= 1U << unsigned(fault);
    }
    vanishingFolder = folder;
}

FaultGuard::~FaultGuard()
{
    // Clears every fault, not just those this guard armed.
    armedFaults = 0;
    vanishingFolder.clear();
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    // By default this signal ends the process; ignored, it lets the write past the limit fail with
    // EFBIG. It stays ignored after the destructor, which restores only the limit.
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_old);
    // Only the soft limit is lowered, because an unprivileged process could not raise the hard one
    // again.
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
    ++calls.renames;
    if (beforeRename) {
        // Cleared before it runs, so an action that renames something itself does not start again.
        const std::function<void()> action = std::exchange(beforeRename, nullptr);
        action();
    }
    if (armed(InjectedFault::FailingRename)) {
        errno = EIO;
        return -1;
    }
    // The folder goes first and the rename still reaches the kernel, so the caller gets the
    // system's own answer.
    if (armed(InjectedFault::FolderVanishes))
        QDir(vanishingFolder).removeRecursively();
    return int(syscall(SYS_renameat2, fromFolder, from, toFolder, to, 0));
}

extern "C" int fsync(int fd)
{
    ++calls.syncs;
    // Runs even when the sync is then made to fail. The action must not sync a file itself, or it
    // would be entered again without end.
    if (beforeFileSync && !isFolder(fd))
        beforeFileSync();
    // FailingSync hits files and folders alike, FailingFolderSync only folders, so a file's sync
    // can succeed and its folder's fail.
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
    // O_TMPFILE contains the O_DIRECTORY bit, so all its bits are compared; a test for any of them
    // would also match a plain folder open.
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

int openAt(int folder, const char *path, int flags, mode_t mode)
{
    // Counted before anything can fail, so unsuccessful opens are included.
    if (isCounted(path))
        ++countedOpens;
    // This is the error of a file system without unnamed files, so callers can be tested on their
    // other way of writing.
    if (armed(InjectedFault::NoUnnamedFiles) && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return int(syscall(SYS_openat, folder, path, flags, mode));
}
} // namespace

// Reading an argument that the caller did not pass is undefined, so the flags decide first;
// otherwise the mode is 0, which the kernel ignores.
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
    // With AT_FDCWD a relative path starts at the working directory, as open() requires.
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

extern "C" ssize_t llistxattr(const char *path, char *names, size_t size) noexcept
{
    if (armed(InjectedFault::FailingAttributeList) || armed(InjectedFault::NoAttributeList)) {
        // Tells a file system without attributes from a real read error; if both faults are armed,
        // ENOTSUP wins.
        errno = armed(InjectedFault::NoAttributeList) ? ENOTSUP : EIO;
        return -1;
    }
    return ssize_t(syscall(SYS_llistxattr, path, names, size));
}

extern "C" ssize_t lgetxattr(const char *path, const char *name, void *value, size_t size) noexcept
{
    // Separate from the list faults, so the names can be listed and reading a value still fail.
    if (armed(InjectedFault::FailingAttributeRead)) {
        errno = EIO;
        return -1;
    }
    return ssize_t(syscall(SYS_lgetxattr, path, name, value, size));
}
