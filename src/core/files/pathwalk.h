#pragma once

#include "core/files/descriptor.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace files {

// A file named by the folder that holds it, open, and its name there. Every later step of a load
// or save (the read, the new file, the rename, the write in place) names the file within that
// folder, so a folder swapped for a link after the walk changes nothing of where they go: the
// folder whose links were checked is the folder that is read and written.
struct FileInFolder
{
    Descriptor folder; // opened with O_PATH: only to name files by
    QByteArray name; // in the file-name encoding
    QString path; // the folders as reached, links followed: for messages
};

enum class MissingFolders : std::uint8_t {
    NoFile, // a missing folder on the way means that there is no file
    Made, // missing folders are made, with mode 0700 (the XDG base-directory rule)
};

// The file that writing to `path` replaces, and that reading it reads. The path is walked one
// folder at a time (openat() with O_NOFOLLOW | O_DIRECTORY at each step), symbolic links at any
// component followed to their end, so that they stay links; a dangling link gives the file it
// names. Nothing for a path that ends in a folder, a loop of links, a link whose content is no
// valid file name (bytes that would not come back from a QString, which would name another file)
// and, as root, for a link anywhere on the way that neither root nor its folder's owner owns, or
// that another user owns and that leads to a file or folder that is not theirs (or to none).
std::optional<FileInFolder> walkToFile(const QString &path, MissingFolders missing);

} // namespace files
