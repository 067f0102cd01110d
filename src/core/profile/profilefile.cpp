#include "core/profile/profilefile.h"

#include "core/files/regularfile.h"
#include "core/profile/profileencoding.h"
#include "core/profile/profiletext.h"

namespace settings {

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
    if (bytes.size() > maxSettingsFileSize)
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
    const std::optional<FileInFolder> file = walkToFile(m_path, MissingFolders::NoFile);
    if (!file)
        return {};
    RegularFile read = readRegularFile(*file);
    // A save that died between the two renames of a replace left the old file aside.
    if (read.state == RegularFile::State::Missing)
        read = readSetAside(*file);
    if (read.state != RegularFile::State::Read)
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
        case ReplaceResult::Replaced:
            return true;
        case ReplaceResult::Failed:
            return false;
        case ReplaceResult::RemovedSinceRead:
            qWarning("dayglass: another program removed %s during the save, so the save is "
                     "refused",
                qPrintable(target));
            return false;
        case ReplaceResult::ChangedSinceRead:
            break;
        }
    }
    qWarning("dayglass: another program changed %s during the save and again during its second "
             "try, so the save is refused and their file left as it is",
        qPrintable(target));
    return false;
}

ReplaceResult ProfileFile::replaceOnce(const QList<ProfileEntry> &entries, QString &target) const
{
    const std::optional<FileInFolder> file = walkToFile(m_path, MissingFolders::Made);
    if (!file || !restoreSetAside(*file))
        return ReplaceResult::Failed;
    target = file->path;
    // The file as it is now, in the folder the walk reached, never through a link that appeared
    // since.
    RegularFile old = readRegularFile(*file);
    if (old.state == RegularFile::State::Refused)
        return ReplaceResult::Failed;
    const std::optional<QByteArray> bytes = savedProfile(old.bytes, entries);
    if (!bytes)
        return ReplaceResult::Failed;
    return replaceRegularFile(*file, *bytes, std::move(old));
}

} // namespace settings
