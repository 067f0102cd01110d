#pragma once

#include "core/files/descriptor.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

namespace calendar {

// The file the C library reads the local time zone from again whenever it is another file than
// before: /etc/localtime. Empty when TZ is set, for the C library then reads its zone once and
// keeps it for the program's life, whatever becomes of the file TZ names.
QString localZonePath();

// Tells when the local time zone may have changed: when the zone file is created, replaced,
// written or removed, and, where it is a link, when any file on the way to its target is. It
// watches the folders that hold them (inotify), since a replaced file is another file, and
// follows the links anew after each change. Nothing else in those folders wakes it.
class TimeZoneWatch : public QObject
{
    Q_OBJECT

public:
    explicit TimeZoneWatch(QString zonePath = localZonePath(), QObject *parent = nullptr);
    ~TimeZoneWatch() override;

Q_SIGNALS:
    void changed();

private:
    void watchPath();
    void readEvents();

    QString m_zonePath;
    files::Descriptor m_inotify;
    QSocketNotifier *m_notifier = nullptr;
    // Per watched folder, the names in it that lead to the zone.
    QHash<int, QStringList> m_watched;
};

} // namespace calendar
