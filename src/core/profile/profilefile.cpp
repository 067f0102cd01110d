#include "core/profile/profilefile.h"

#include "core/files/regularfile.h"
#include "core/profile/profileencoding.h"
#include "core/profile/profiletext.h"

namespace profile {

std::optional<QByteArray> savedProfile(
    const QByteArray &fileBytes, const QList<ProfileEntry> &entries)
{
    const ProfileText profile = decodedProfile(fileBytes);
    if (!profile.writable)
        return std::nullopt;
    QByteArray text = profile.text;
    for (const ProfileEntry &entry : entries) {
        std::optional<QByteArray> changed
            = withProfileValue(text, entry.section, entry.key, entry.value);
        if (!changed)
            return std::nullopt;
        text = std::move(*changed);
    }
    QByteArray bytes = encodedProfile(profile, text);
    if (bytes.size() > files::maxSettingsFileSize)
        return std::nullopt;
    return bytes;
}

ProfileFile::ProfileFile(QString path)
    : m_path(std::move(path))
{ }

QByteArray ProfileFile::readText() const
{
    if (m_path.isEmpty())
        return {};
    // The file the links lead to, read without following a link that appeared since.
    const std::optional<files::FileInFolder> file
        = files::walkToFile(m_path, files::MissingFolders::NoFile);
    if (!file)
        return {};
    files::RegularFile read = files::readRegularFile(*file);
    // A save that died between the two renames of a replace left the old file aside.
    if (read.state == files::RegularFile::State::Missing)
        read = files::readSetAside(*file);
    if (read.state != files::RegularFile::State::Read)
        return {};
    return decodedProfile(read.bytes).text;
}

bool ProfileFile::writeStrings(const QList<ProfileEntry> &entries)
{
    if (m_path.isEmpty())
        return false;
    // Another program's change made while the save composed its text is not overwritten: the
    // save starts again from what is there now, once. A file that keeps changing is refused, and
    // so is one that was removed: nothing brings back a file that someone removed.
    QString target;
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (replaceOnce(entries, target)) {
        case files::ReplaceResult::Replaced:
            return true;
        case files::ReplaceResult::Failed:
            return false;
        case files::ReplaceResult::RemovedSinceRead:
            qWarning("dayglass: another program removed %s during the save, so the save is "
                     "refused",
                qPrintable(target));
            return false;
        case files::ReplaceResult::ChangedSinceRead:
            break;
        }
    }
    qWarning("dayglass: another program changed %s during the save and again during its second "
             "try, so the save is refused and their file left as it is",
        qPrintable(target));
    return false;
}

files::ReplaceResult ProfileFile::replaceOnce(
    const QList<ProfileEntry> &entries, QString &target) const
{
    const std::optional<files::FileInFolder> file
        = files::walkToFile(m_path, files::MissingFolders::Made);
    if (!file || !files::restoreSetAside(*file))
        return files::ReplaceResult::Failed;
    target = file->path;
    // The file as it is now, in the folder the walk reached, never through a link that appeared
    // since.
    files::RegularFile old = files::readRegularFile(*file);
    if (old.state == files::RegularFile::State::Refused)
        return files::ReplaceResult::Failed;
    const std::optional<QByteArray> bytes = savedProfile(old.bytes, entries);
    if (!bytes)
        return files::ReplaceResult::Failed;
    return files::replaceRegularFile(*file, *bytes, std::move(old));
}

} // namespace profile
