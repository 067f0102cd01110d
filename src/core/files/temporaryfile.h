#pragma once

#include "core/files/descriptor.h"
#include "core/files/pathwalk.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <sys/types.h>

namespace files {

// The new content of a file, written beside it and put in its place only when complete.
//
// Where the file system allows it the new file has no name while it is written (O_TMPFILE): a
// process killed or stopped by a file-size limit at any moment leaves nothing behind. Elsewhere
// it is named "<file name>.<16 hex digits>.tmp", the file name cut short where the whole would
// be longer than NAME_MAX bytes, and locked (flock) for as long as its writer lives; the first
// TemporaryFile of a run beside a file removes such files whose lock is free, which only a dead
// writer leaves, and which show the owner that this run's own new file shows there (on a mount
// that shows every file as root's, such as an ordinary user's fusefat, that is root). An unnamed
// file gets that name too, for the moment between linking it into the folder and the rename.
class TemporaryFile
{
public:
    // Opens the new file beside `file` with `mode` (less the umask). isOpen() tells whether it
    // could be made. Every later step names files within the folder `file` holds, so a temporary
    // name longer than the file's own fits beside a path of nearly PATH_MAX bytes.
    TemporaryFile(const FileInFolder &file, mode_t mode);
    // Removes the file unless commit() put it in place.
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    bool isOpen() const { return m_fd.isOpen(); }
    int fd() const { return m_fd.get(); }
    // Gives the written and synced file its name beside the file, closes it and renames it over
    // the file; each step is checked. Where the file system refuses a rename over a file (EEXIST:
    // fusefat 0.3), the old file is first renamed to setAsideName(), then the new file to the
    // file's name, and the old one removed: at every moment one of the two is where a load finds
    // it. A failed second rename puts the old file back.
    bool commit();

private:
    bool openNamed(mode_t mode);
    // False when a sweep holds the file's lock.
    bool lock();
    bool takeName();
    bool renameOverFile();

    Descriptor m_folder;
    QByteArray m_fileName;
    Descriptor m_fd;
    // The same open file as m_fd, so the lock outlives the checked close before the rename.
    Descriptor m_lock;
    QByteArray m_name;
};

// Whether `name` is one of TemporaryFile's names for a file named `fileName` (both in the
// file-name encoding).
bool isTemporaryName(QByteArrayView name, QByteArrayView fileName);

// The name the old file has between the two renames of a replace on a file system that refuses
// a rename over a file: "<file name>.old.tmp", cut short as the temporary names are. The first
// TemporaryFile of a run removes one left beside the file (by a run that died between the second
// rename and the removal) when it shows the owner this run's new file shows there.
QByteArray setAsideName(QByteArrayView fileName);

} // namespace files
