#include "core/calendar/timezonewatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

// A zone file of a folder of the test's own, a link to one of two zones as /etc/localtime is:
// what the C library would read anew is told, and nothing else in those folders.
class TestTimeZoneWatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void changeOfTheZoneIsTold_data();
    void changeOfTheZoneIsTold();
    void onlyTheLinkedZoneIsWatched();
    void zoneFileMadeWhereThereWasNoneIsTold();
    void zoneFromTzIsNotWatched();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Writes a file of that name beside it first and renames it over, as package managers and
    // timedatectl replace files.
    void replace(const QString &name, const QByteArray &bytes) const;
    void pointLinkAt(const QString &target) const;
    // The kernel queues a watch's events as the change is made: one round of the event loop
    // hands them all to it.
    static void readWhatTheWatchWasTold() { QCoreApplication::processEvents(); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestTimeZoneWatch::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("etc")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("zones")));
    replace(QStringLiteral("zones/Berlin"), "TZif Berlin");
    replace(QStringLiteral("zones/Tokyo"), "TZif Tokyo");
    pointLinkAt(QStringLiteral("../zones/Berlin"));
}

void TestTimeZoneWatch::replace(const QString &name, const QByteArray &bytes) const
{
    QFile file(path(name + QStringLiteral(".new")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QVERIFY(::rename(QFile::encodeName(file.fileName()).constData(),
                QFile::encodeName(path(name)).constData())
        == 0);
}

void TestTimeZoneWatch::pointLinkAt(const QString &target) const
{
    const QByteArray link = QFile::encodeName(path(QStringLiteral("etc/localtime.new")));
    QVERIFY(::symlink(QFile::encodeName(target).constData(), link.constData()) == 0);
    QVERIFY(
        ::rename(link.constData(), QFile::encodeName(path(QStringLiteral("etc/localtime")))) == 0);
}

void TestTimeZoneWatch::changeOfTheZoneIsTold_data()
{
    QTest::addColumn<std::function<void(TestTimeZoneWatch &)>>("change");
    QTest::newRow("the link pointed at another zone") << std::function(
        [](TestTimeZoneWatch &test) { test.pointLinkAt(QStringLiteral("../zones/Tokyo")); });
    QTest::newRow("the linked zone replaced, as tzdata updates it")
        << std::function([](TestTimeZoneWatch &test) {
               test.replace(QStringLiteral("zones/Berlin"), "TZif Berlin 2025b");
           });
    QTest::newRow("the linked zone written in place") << std::function([](TestTimeZoneWatch &test) {
        QFile zone(test.path(QStringLiteral("zones/Berlin")));
        QVERIFY(zone.open(QIODevice::WriteOnly | QIODevice::Append));
        zone.write("!");
    });
    QTest::newRow("the link replaced by a copy of a zone")
        << std::function([](TestTimeZoneWatch &test) {
               test.replace(QStringLiteral("etc/localtime"), "TZif Tokyo");
           });
    QTest::newRow("the link removed: UTC") << std::function([](TestTimeZoneWatch &test) {
        QVERIFY(QFile::remove(test.path(QStringLiteral("etc/localtime"))));
    });
}

void TestTimeZoneWatch::changeOfTheZoneIsTold()
{
    QFETCH(std::function<void(TestTimeZoneWatch &)>, change);
    calendar::TimeZoneWatch watch(path(QStringLiteral("etc/localtime")));
    QSignalSpy changed(&watch, &calendar::TimeZoneWatch::changed);
    // Files beside the zone's change as they will: not a word of them.
    replace(QStringLiteral("etc/hostname"), "dayglass");
    replace(QStringLiteral("zones/Paris"), "TZif Paris");
    readWhatTheWatchWasTold();
    QCOMPARE(changed.count(), 0);
    change(*this);
    QTRY_COMPARE(changed.count(), 1);
}

void TestTimeZoneWatch::onlyTheLinkedZoneIsWatched()
{
    calendar::TimeZoneWatch watch(path(QStringLiteral("etc/localtime")));
    QSignalSpy changed(&watch, &calendar::TimeZoneWatch::changed);
    pointLinkAt(QStringLiteral("../zones/Tokyo"));
    QTRY_COMPARE(changed.count(), 1);
    // The zone it left is nothing to it now; the one it points at is.
    replace(QStringLiteral("zones/Berlin"), "TZif Berlin 2025b");
    readWhatTheWatchWasTold();
    QCOMPARE(changed.count(), 1);
    replace(QStringLiteral("zones/Tokyo"), "TZif Tokyo 2025b");
    QTRY_COMPARE(changed.count(), 2);
}

void TestTimeZoneWatch::zoneFileMadeWhereThereWasNoneIsTold()
{
    QVERIFY(QFile::remove(path(QStringLiteral("etc/localtime"))));
    calendar::TimeZoneWatch watch(path(QStringLiteral("etc/localtime")));
    QSignalSpy changed(&watch, &calendar::TimeZoneWatch::changed);
    pointLinkAt(QStringLiteral("../zones/Tokyo"));
    QTRY_COMPARE(changed.count(), 1);
    // The link followed anew: its zone is watched now.
    replace(QStringLiteral("zones/Tokyo"), "TZif Tokyo 2025b");
    QTRY_COMPARE(changed.count(), 2);
}

// With TZ set the C library reads its zone once, whatever becomes of the file TZ names.
void TestTimeZoneWatch::zoneFromTzIsNotWatched()
{
    const QByteArray tz = qgetenv("TZ");
    const bool tzWasSet = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", ":Europe/Berlin");
    QVERIFY(calendar::localZonePath().isEmpty());
    qunsetenv("TZ");
    QCOMPARE(calendar::localZonePath(), QStringLiteral("/etc/localtime"));
    if (tzWasSet)
        qputenv("TZ", tz);
}

QTEST_GUILESS_MAIN(TestTimeZoneWatch)
#include "tst_timezonewatch.moc"
