#pragma once

#include "core/files/descriptor.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <sys/types.h>

namespace settings {

// The new content of a file, written beside it and put in its place only when complete.
//
// Where the file system allows it the new file has no name while it is written (O_TMPFILE): a
// process killed or stopped by a file-size limit at any moment leaves nothing behind. Elsewhere
// it is named "<file name>.<16 hex digits>.tmp", the file name cut short where the whole would
// be longer than NAME_MAX bytes, and locked (flock) for as long as its writer lives; the first
// TemporaryFile of a run beside a file removes such files whose lock is free, which only a dead
// writer leaves. An unnamed file gets that name too, for the moment between linking it into the
// folder and the rename.
class TemporaryFile
{
public:
    // Opens the new file beside `path` with `mode` (less the umask). isOpen() tells whether it
    // could be made. Every later step names files within the folder opened here, so a temporary
    // name longer than the file's own fits beside a path of nearly PATH_MAX bytes.
    TemporaryFile(const QString &path, mode_t mode);
    // Removes the file unless commit() put it in place.
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    bool isOpen() const { return m_fd.isOpen(); }
    int fd() const { return m_fd.get(); }
    // The folder the file is made in, and the name within it that commit() replaces.
    int folder() const { return m_folder.get(); }
    const QByteArray &replacedName() const { return m_fileName; }
    // Gives the written and synced file its name beside `path`, closes it and renames it over
    // `path`; each step is checked.
    bool commit();

private:
    bool openNamed(mode_t mode);
    // False when a sweep holds the file's lock.
    bool lock();
    bool takeName();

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

} // namespace settings
