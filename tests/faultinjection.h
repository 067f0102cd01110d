#pragma once

#include <QMetaType>
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <sys/resource.h>

// Faults of a save injected into this test process. The program's file code calls renameat(),
// fsync(), openat(), fstat(), pwrite(), ftruncate(), fchown(), fchmod(), flistxattr(), fgetxattr()
// and fsetxattr() as usual; this test's own definitions of them (faultinjection.cpp) fail on
// request, and count the syncs and renames.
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
    FailingAttributeList, // flistxattr() reports an I/O error
    FailingAttributeRead, // fgetxattr() reports an I/O error
    // The file system shows no extended attributes (flistxattr(): ENOTSUP), as FAT through FUSE
    // and a mount that hides them (bindfs --xattr-none) do
    NoAttributeList,
    NoRenameOver, // renameat() over an existing file reports EEXIST (fusefat 0.3)
    // fstat() tells a regular file's size as 1 byte: a file that grew since, or a file system
    // that reports less than the file holds
    ShrunkenSize,
    FailingWriteOpen, // opening an existing file for writing is not permitted (EACCES)
    FailingTruncation, // ftruncate() reports an I/O error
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

// Runs `action` once, at the next pwrite(), just before it: the file code writes in place through
// pwrite() alone.
class BeforeNextWriteInPlace
{
public:
    explicit BeforeNextWriteInPlace(std::function<void()> action);
    ~BeforeNextWriteInPlace();
    BeforeNextWriteInPlace(const BeforeNextWriteInPlace &) = delete;
    BeforeNextWriteInPlace &operator=(const BeforeNextWriteInPlace &) = delete;
};

// Runs `action` once, just before the next open() or openat() of a file named `fileName` (the
// last part of the path): another program at work between a save's look at the path and its use.
class BeforeNextOpenOf
{
public:
    BeforeNextOpenOf(const char *fileName, std::function<void()> action);
    ~BeforeNextOpenOf();
    BeforeNextOpenOf(const BeforeNextOpenOf &) = delete;
    BeforeNextOpenOf &operator=(const BeforeNextOpenOf &) = delete;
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
