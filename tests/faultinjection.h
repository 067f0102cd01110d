#pragma once

#include <QMetaType>
#include <QString>
#include <cstdint>
#include <sys/resource.h>

// Faults of a save injected into this test process. The program's file code calls rename() and
// fsync() as usual; this test's own definitions of them (faultinjection.cpp) fail on request.
enum class InjectedFault : std::uint8_t {
    None,
    FailingSync, // fsync() reports an I/O error
    FailingRename, // rename() reports an I/O error
    FolderVanishes, // the file's folder is removed just before the rename
};
Q_DECLARE_METATYPE(InjectedFault)

// Armed until the guard ends. `folder` is the one that vanishes.
class FaultGuard
{
public:
    explicit FaultGuard(InjectedFault fault, const QString &folder = {});
    ~FaultGuard();
    FaultGuard(const FaultGuard &) = delete;
    FaultGuard &operator=(const FaultGuard &) = delete;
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
