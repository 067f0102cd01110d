#include "core/profile/profilefile.h"

#include "core/files/regularfile.h"
#include "core/profile/profileencoding.h"
#include "core/profile/profiletext.h"

#include <QFileInfo>

namespace settings {

namespace {
// Root may write anything, so the permission bits decide too: a file or folder that nobody may
// write is a refused write for root as well, as a read-only file is on Windows.
bool allowsWriting(const QFileInfo &info)
{
    return info.isWritable()
        && info.permissions().testAnyFlags(
            QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther);
}
} // namespace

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
    const std::optional<QString> target = writeTarget(m_path);
    if (!target)
        return {};
    const RegularFile file = readRegularFile(*target);
    if (file.state != RegularFile::State::Read)
        return {};
    return decodedProfile(file.bytes).text;
}

bool ProfileFile::writeStrings(const QList<ProfileEntry> &entries)
{
    if (m_path.isEmpty())
        return false;
    // Another program's change made while the save composed its text is not overwritten: the
    // save starts again from what is there now, once. A file that keeps changing is refused.
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (replaceOnce(entries)) {
        case ReplaceResult::Replaced:
            return true;
        case ReplaceResult::Failed:
            return false;
        case ReplaceResult::ChangedSinceRead:
            break;
        }
    }
    return false;
}

ReplaceResult ProfileFile::replaceOnce(const QList<ProfileEntry> &entries) const
{
    const std::optional<QString> target = writeTarget(m_path);
    if (!target)
        return ReplaceResult::Failed;
    const QString folder = QFileInfo(*target).absolutePath();
    if (!makeFolders(folder) || !allowsWriting(QFileInfo(folder)))
        return ReplaceResult::Failed;

    // The target as it is now, never through a link that appeared since writeTarget().
    const RegularFile old = readRegularFile(*target);
    if (old.state == RegularFile::State::Refused)
        return ReplaceResult::Failed;
    const bool exists = old.state == RegularFile::State::Read;
    if (exists && !allowsWriting(QFileInfo(*target)))
        return ReplaceResult::Failed;
    const std::optional<QByteArray> bytes = savedProfile(old.bytes, entries);
    if (!bytes)
        return ReplaceResult::Failed;
    return replaceRegularFile(
        *target, *bytes, exists ? std::optional(old.ownership) : std::nullopt, old.identity);
}

} // namespace settings
