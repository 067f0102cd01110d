#include "core/settings/profilefile.h"

#include "core/settings/profileencoding.h"
#include "core/settings/profiletext.h"
#include "core/settings/regularfile.h"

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

ProfileFile::ProfileFile(QString path)
    : m_path(std::move(path))
{ }

QString ProfileFile::readString(
    const QString &section, const QString &key, const QString &fallback) const
{
    const RegularFile file = readRegularFile(m_path, true);
    if (file.state != RegularFile::State::Read)
        return fallback;
    return profileValue(decodedProfile(file.bytes).text, section, key, fallback);
}

bool ProfileFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const std::optional<QString> target = writeTarget(m_path);
    if (!target)
        return false;
    const QString folder = QFileInfo(*target).absolutePath();
    if (!makeFolders(folder) || !allowsWriting(QFileInfo(folder)))
        return false;

    // The target as it is now, never through a link that appeared since writeTarget().
    const RegularFile old = readRegularFile(*target, false);
    if (old.state == RegularFile::State::Refused)
        return false;
    const bool exists = old.state == RegularFile::State::Read;
    if (exists && !allowsWriting(QFileInfo(*target)))
        return false;
    const ProfileText profile = decodedProfile(old.bytes);
    if (!profile.writable)
        return false;
    const std::optional<QByteArray> changed = withProfileValue(profile.text, section, key, value);
    if (!changed)
        return false;
    const QByteArray bytes = encodedProfile(profile, *changed);
    if (bytes.size() > maxSettingsFileSize)
        return false;
    return replaceRegularFile(*target, bytes, exists ? std::optional(old.ownership) : std::nullopt);
}

} // namespace settings
