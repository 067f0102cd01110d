#pragma once

#include "core/files/descriptor.h"
#include "core/files/pathwalk.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <optional>

namespace files {

// The settings file is only ever read from, or written as, a regular file. A FIFO would hold the
// start forever, a device would read without end, and replacing either would put a regular file
// where the system expects the node.

// Far beyond any settings file (the program's own is under 200 bytes), small enough to read
// whole. A larger file reads as missing and is never rewritten, so nothing of it is lost.
inline constexpr qsizetype maxSettingsFileSize = qsizetype(4) * 1024 * 1024;

// Who a replaced file belongs to and its permission bits, kept for the file that replaces it.
struct FileOwnership
{
    quint32 owner = 0;
    quint32 group = 0;
    quint32 mode = 0;
};

// What tells a file from the one that was read: another program's replace gives it another
// inode, an edit in place another size, modification or status-change time.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 changedNanoseconds = 0;
    bool operator==(const FileIdentity &) const = default;
};

struct RegularFile
{
    enum class State : std::uint8_t {
        Missing, // nothing at the path (or a dangling link, when following links)
        Read, // a regular file of at most maxSettingsFileSize bytes, read whole
        Refused, // anything else: another kind of node, too large, unreadable, a link loop
    };
    State state = State::Missing;
    QByteArray bytes;
    FileOwnership ownership;
    // The file that was read, or nothing when it was missing.
    std::optional<FileIdentity> identity;
    // The file as it was read, open: what it carries is read from it, never from a name that
    // another file may have taken since.
    Descriptor descriptor;
};

// Reads `file`, opening it without blocking and looking at what was opened, never at a name
// looked up before. A symbolic link there is refused (walkToFile() says where links lead). The
// read goes on to the end, whatever size the file was said to have: a file that grew past
// maxSettingsFileSize while it was read is refused as well, never read as its first bytes.
RegularFile readRegularFile(const FileInFolder &file);

// Where a file system refuses a rename over the old file, a replace puts the old file aside
// first (temporaryfile.h): a save that died between the two renames leaves it there, and the
// load reads it from there. readSetAside() reads it; restoreSetAside() puts it back in place when
// nothing is there (false when that rename fails), before a save reads the file.
RegularFile readSetAside(const FileInFolder &file);
bool restoreSetAside(const FileInFolder &file);

enum class ReplaceResult : std::uint8_t {
    Replaced, // replaced, or written in place
    Failed,
    // The file is no longer the one that was read, byte for byte: another program changed it in
    // the meantime.
    ChangedSinceRead,
    // The file that was read is no longer there: another program removed it in the meantime.
    RemovedSinceRead,
};

// Writes `bytes` to a new file beside `file` (temporaryfile.h), syncs it and renames it over
// `file`, then syncs the folder. Each step up to the rename is checked, and so is, just before
// it, that `file` still holds what `old` read, byte for byte (or is still missing); on any failure
// no temporary file is left and `file` is as it was. A failed sync of the folder after the rename
// is said on standard error and the save stands. An existing file's owner, group, permission bits
// and extended attributes are given to the new file (fileattributes.h); where one of those that
// restrict access cannot be kept, or the folder cannot be written, the old file is written in
// place instead, after the same check: the whole content at once, then the truncation and the
// sync, each checked. A write in place is said on standard error, with the reason.
ReplaceResult replaceRegularFile(
    const FileInFolder &file, const QByteArray &bytes, RegularFile old);

} // namespace files
