#include "core/calendar/timezonewatch.h"

#include <QFileInfo>
#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <climits>
#include <sys/inotify.h>
#include <unistd.h>

namespace calendar {

namespace {
// The kernel stops following a chain of links after 40; a zone is one or two links away.
constexpr int longestLinkChain = 40;

// A file's arrival, departure and rewrite in a folder; not its reading, nor its attributes.
constexpr uint32_t entryChanges
    = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ONLYDIR;
} // namespace

QString localZonePath()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return {};
    return QStringLiteral("/etc/localtime");
}

TimeZoneWatch::TimeZoneWatch(QString zonePath, QObject *parent)
    : QObject(parent)
    , m_zonePath(std::move(zonePath))
{
    if (m_zonePath.isEmpty())
        return;
    m_inotify.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!m_inotify.isOpen())
        return;
    m_notifier = new QSocketNotifier(m_inotify.get(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TimeZoneWatch::readEvents);
    watchPath();
}

TimeZoneWatch::~TimeZoneWatch() = default;

void TimeZoneWatch::watchPath()
{
    QHash<int, QStringList> watched;
    QString path = m_zonePath;
    for (int hop = 0; hop < longestLinkChain && !path.isEmpty(); ++hop) {
        const QFileInfo file(path);
        // A folder watched already keeps its watch.
        const int watch = ::inotify_add_watch(
            m_inotify.get(), QFile::encodeName(file.absolutePath()).constData(), entryChanges);
        if (watch >= 0)
            watched[watch].append(file.fileName());
        if (!file.isSymLink())
            break;
        path = file.symLinkTarget();
    }
    for (auto watch = m_watched.cbegin(); watch != m_watched.cend(); ++watch) {
        if (!watched.contains(watch.key()))
            ::inotify_rm_watch(m_inotify.get(), watch.key());
    }
    m_watched = std::move(watched);
}

void TimeZoneWatch::readEvents()
{
    // Big enough for at least one event with the longest name.
    alignas(inotify_event) std::array<char, sizeof(inotify_event) + NAME_MAX + 1> buffer{};
    bool zoneChanged = false;
    for (;;) {
        const ssize_t length = ::read(m_inotify.get(), buffer.data(), buffer.size());
        if (length <= 0) {
            if (length < 0 && errno == EINTR)
                continue;
            break;
        }
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer.data() + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            const auto names = m_watched.constFind(event->wd);
            const bool listed = names != m_watched.cend();
            // A lost event may have been the zone's, and so may a watched folder that went (a
            // watch this object removed itself is no longer listed).
            const bool lost
                = (event->mask & IN_Q_OVERFLOW) != 0 || ((event->mask & IN_IGNORED) != 0 && listed);
            const bool named
                = listed && event->len > 0 && names->contains(QFile::decodeName(event->name));
            zoneChanged = zoneChanged || lost || named;
        }
    }
    if (!zoneChanged)
        return;
    watchPath();
    Q_EMIT changed();
}

} // namespace calendar
