#include "core/files/pathwalk.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QtGlobal>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {
// As many links as the kernel follows in one path.
constexpr int maxLinkDepth = 40;

QByteArray nativeName(const QString &name)
{
    return QFile::encodeName(name);
}

int openRoot()
{
    return ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// A folder within `folder`, never through a link: one swapped in since it was looked at is
// refused here, not followed.
int openFolder(int folder, const QString &name)
{
    return ::openat(
        folder, nativeName(name).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// What the link `name` in `folder` holds, as written in it. Read directly: QFileInfo would also
// look at the target, following a loop to the kernel's limit at every step.
std::optional<QString> linkContent(int folder, const QString &name)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t size
        = ::readlinkat(folder, nativeName(name).constData(), target.data(), size_t(target.size()));
    if (size <= 0 || size >= target.size())
        return std::nullopt;
    target.resize(size);
    // A name whose bytes would not come back from a QString is refused, never another file.
    QString content = QFile::decodeName(target);
    if (QFile::encodeName(content) != target)
        return std::nullopt;
    return content;
}

// As root, a link is followed only when root or the owner of the folder it sits in owns it (the
// rule of the kernel's protected_symlinks): another user's link in a folder that is not theirs
// would let them point root at any file.
bool mayFollow(int folder, const struct stat &link)
{
    if (::geteuid() != 0 || link.st_uid == 0)
        return true;
    struct stat owner = {};
    return ::fstat(folder, &owner) == 0 && owner.st_uid == link.st_uid;
}

// One step of the walk along a path: a name to look up in the folder reached so far, or, as
// root, the end of a link that another user owns. What such a link leads to must be that user's
// own: in their own config folder their link could otherwise still point root at (or make root
// create) any file, or put any folder in place of the settings folder.
struct Step
{
    QString name;
    std::optional<uid_t> endOfLinkOwnedBy = std::nullopt;
};

QList<Step> stepsOf(const QString &path)
{
    QList<Step> steps;
    for (const QString &name : path.split(u'/', Qt::SkipEmptyParts)) {
        if (name != u'.')
            steps.append({name});
    }
    return steps;
}

// Where the walk stands: an open folder, its path, and the last name looked up in it when that
// is no link (the file, unless a later step goes into it).
struct Position
{
    Descriptor folder;
    QString path; // empty for the root folder
    std::optional<QString> leaf;

    bool enterLeaf()
    {
        if (!leaf)
            return true;
        Descriptor next(openFolder(folder.get(), *leaf));
        if (!next.isOpen())
            return false;
        folder = std::move(next);
        path += u'/' + *leaf;
        leaf.reset();
        return true;
    }
};

// A file or folder on the way that does not exist yet: `name`, then the names still to come,
// which the save creates. A link of another user's that leads there leads to none of their
// files.
std::optional<FileInFolder> missingFile(
    Position at, const QString &name, const QList<Step> &rest, MissingFolders missing)
{
    QStringList names{name};
    for (const Step &step : rest) {
        if (step.endOfLinkOwnedBy || step.name == QLatin1String(".."))
            return std::nullopt;
        names.append(step.name);
    }
    const QString file = names.takeLast();
    if (!names.isEmpty() && missing == MissingFolders::NoFile)
        return std::nullopt;
    for (const QString &folder : std::as_const(names)) {
        if (::mkdirat(at.folder.get(), nativeName(folder).constData(), 0700) != 0
            && errno != EEXIST)
            return std::nullopt;
        at.leaf = folder;
        if (!at.enterLeaf())
            return std::nullopt;
    }
    return FileInFolder{std::move(at.folder), nativeName(file), at.path + u'/' + file};
}
} // namespace

std::optional<FileInFolder> walkToFile(const QString &path, MissingFolders missing)
{
    // Each name is looked up in the folder reached so far, as the kernel looks up a path: the
    // rules apply to a link at every component (one in place of the settings folder as well as
    // one in place of the file), and ".." after a link leaves the folder it led to.
    QList<Step> steps = stepsOf(QFileInfo(path).absoluteFilePath());
    Position at{Descriptor(openRoot()), QString(), std::nullopt};
    // As root, the owner of a link of the way that root does not own.
    std::optional<uid_t> othersLink;
    int links = 0;
    while (at.folder.isOpen() && !steps.isEmpty()) {
        const Step step = steps.takeFirst();
        struct stat status = {};
        if (step.endOfLinkOwnedBy) {
            const int folder = at.folder.get();
            const int looked = at.leaf
                ? ::fstatat(folder, nativeName(*at.leaf).constData(), &status, AT_SYMLINK_NOFOLLOW)
                : ::fstat(folder, &status);
            if (looked != 0 || status.st_uid != *step.endOfLinkOwnedBy)
                return std::nullopt;
            continue;
        }
        if (!at.enterLeaf())
            return std::nullopt;
        if (step.name == QLatin1String("..")) {
            at.folder.reset(
                ::openat(at.folder.get(), "..", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            at.path.truncate(qMax(at.path.lastIndexOf(u'/'), 0));
            continue;
        }
        if (::fstatat(
                at.folder.get(), nativeName(step.name).constData(), &status, AT_SYMLINK_NOFOLLOW)
            != 0) {
            if (errno != ENOENT)
                return std::nullopt;
            return missingFile(std::move(at), step.name, steps, missing);
        }
        if (!S_ISLNK(status.st_mode)) {
            at.leaf = step.name;
            continue;
        }
        const std::optional<QString> content = linkContent(at.folder.get(), step.name);
        if (++links > maxLinkDepth || !content || !mayFollow(at.folder.get(), status)
            || (status.st_uid != 0 && othersLink && *othersLink != status.st_uid))
            return std::nullopt;
        QList<Step> followed = stepsOf(*content);
        if (status.st_uid != 0 && ::geteuid() == 0) {
            othersLink = status.st_uid;
            followed.append({QString(), status.st_uid});
        }
        if (content->startsWith(u'/')) {
            at.folder.reset(openRoot());
            at.path.clear();
        }
        steps = followed + steps;
    }
    // A path that ends in a folder names no file.
    if (!at.folder.isOpen() || !at.leaf)
        return std::nullopt;
    const QString file = *at.leaf;
    return FileInFolder{std::move(at.folder), nativeName(file), at.path + u'/' + file};
}

} // namespace files
