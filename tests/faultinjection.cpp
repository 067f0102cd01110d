#include "faultinjection.h"

#include <QDir>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
InjectedFault armed = InjectedFault::None;
QString vanishingFolder;
} // namespace

FaultGuard::FaultGuard(InjectedFault fault, const QString &folder)
{
    armed = fault;
    vanishingFolder = folder;
}

FaultGuard::~FaultGuard()
{
    armed = InjectedFault::None;
    vanishingFolder.clear();
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_old);
    const rlimit limit = {bytes, m_old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_old);
}

// These replace the C library's functions for the whole test process; unarmed they do what the
// system calls do.
extern "C" int rename(const char *from, const char *to) noexcept
{
    if (armed == InjectedFault::FailingRename) {
        errno = EIO;
        return -1;
    }
    if (armed == InjectedFault::FolderVanishes)
        QDir(vanishingFolder).removeRecursively();
    return renameat(AT_FDCWD, from, AT_FDCWD, to);
}

extern "C" int fsync(int fd)
{
    if (armed == InjectedFault::FailingSync) {
        errno = EIO;
        return -1;
    }
    return int(syscall(SYS_fsync, fd));
}
