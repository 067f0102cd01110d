#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <optional>

namespace settings {

// The settings file is only ever read from, or replaced as, a regular file. A FIFO would hold the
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
};

// Opens without blocking and looks at what was opened, never at a name looked up before. A
// symbolic link at the path itself is refused (writeTarget() says where links lead).
RegularFile readRegularFile(const QString &path);

// The file that writing to `path` replaces, and that reading it reads: symbolic links at any
// component of the path followed to their end, so that they stay links; a dangling link gives
// the file it names. Nothing for a loop of links and, as root, for a link anywhere on the way
// that neither root nor its folder's owner owns, or that another user owns and that leads to a
// file or folder that is not theirs (or to none).
std::optional<QString> writeTarget(const QString &path);

// Creates the missing folders of `folder` with mode 0700 (the XDG base-directory rule).
bool makeFolders(const QString &folder);

enum class ReplaceResult : std::uint8_t {
    Replaced,
    Failed,
    // `path` is no longer the file that was read: another program changed it in the meantime.
    ChangedSinceRead,
};

// Writes `bytes` to a new file beside `path` (temporaryfile.h), syncs it and renames it over
// `path`, then syncs the folder. Each step up to the rename is checked, and so is, just before
// it, that `path` is still the file `read` says (or still nothing); on any failure no temporary
// file is left and `path` is as it was. A failed sync of the folder after the rename is said on
// standard error and the save stands. When `keep` is given (`path` exists) the new file takes
// its owner, group, permission bits and extended attributes (fileattributes.h); a save that
// cannot keep one of those that restrict access is refused, and says why on standard error.
ReplaceResult replaceRegularFile(const QString &path, const QByteArray &bytes,
    const std::optional<FileOwnership> &keep, const std::optional<FileIdentity> &read);

} // namespace settings
