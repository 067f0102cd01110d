#pragma once

#include <QMetaType>
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <sys/resource.h>

// Faults of a save injected into this test process. The program's file code calls renameat(),
// fsync(), openat(), fchown(), fchmod(), llistxattr(), lgetxattr() and fsetxattr() as usual; this
// test's own definitions of them (faultinjection.cpp) fail on request, and count the syncs and
// renames.
enum class InjectedFault : std::uint8_t {
    None,
    FailingSync, // fsync() reports an I/O error
    FailingFolderSync, // fsync() of a folder reports an I/O error, that of a file works
    FailingRename, // renameat() reports an I/O error
    FolderVanishes, // the file's folder is removed just before the rename
    NoUnnamedFiles, // the file system has no O_TMPFILE (openat() reports EOPNOTSUPP)
    FailingAttributeCopy, // fsetxattr() reports that the attribute is not allowed
    FailingOwnerChange, // fchown() is not permitted (NFS with root squash, FAT through FUSE)
    FailingModeChange, // fchmod() is not implemented (FAT through FUSE)
    FailingAttributeList, // llistxattr() reports an I/O error
    FailingAttributeRead, // lgetxattr() reports an I/O error
    NoAttributeList, // the file system has no extended attributes (llistxattr(): ENOTSUP)
};
Q_DECLARE_METATYPE(InjectedFault)

// Armed until the guard ends. `folder` is the one that vanishes.
class FaultGuard
{
public:
    explicit FaultGuard(InjectedFault fault, const QString &folder = {});
    // Several at once, such as a failing step on a file system without O_TMPFILE.
    explicit FaultGuard(std::initializer_list<InjectedFault> faults, const QString &folder = {});
    ~FaultGuard();
    FaultGuard(const FaultGuard &) = delete;
    FaultGuard &operator=(const FaultGuard &) = delete;
};

// Runs `action` once, at the next renameat(), just before it: another program's save in between.
class BeforeNextRename
{
public:
    explicit BeforeNextRename(std::function<void()> action);
    ~BeforeNextRename();
    BeforeNextRename(const BeforeNextRename &) = delete;
    BeforeNextRename &operator=(const BeforeNextRename &) = delete;
};

// Runs `action` before every fsync() of a file (not of a folder) while it lives: another
// program at work while a save writes its new file.
class BeforeFileSyncs
{
public:
    explicit BeforeFileSyncs(std::function<void()> action);
    ~BeforeFileSyncs();
    BeforeFileSyncs(const BeforeFileSyncs &) = delete;
    BeforeFileSyncs &operator=(const BeforeFileSyncs &) = delete;
};

// How many fsync() and renameat() calls this process made so far.
struct WriteCalls
{
    int syncs = 0;
    int renames = 0;
};
WriteCalls writeCallsSoFar();

// Counts, while it lives, the files named `fileName` (the last part of the path) that this process
// opens through open() or openat().
class OpenCounter
{
public:
    explicit OpenCounter(const char *fileName);
    ~OpenCounter();
    OpenCounter(const OpenCounter &) = delete;
    OpenCounter &operator=(const OpenCounter &) = delete;

    int opens() const;
};

// A full disk without root: files of this process cannot grow past `bytes` (EFBIG), and the
// SIGXFSZ that would end the process is ignored.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old = {};
};
