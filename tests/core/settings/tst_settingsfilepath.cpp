#include "core/settings/settingsfilepath.h"

#include <QTest>

class TestSettingsFilePath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void path_data();
    void path();
};

void TestSettingsFilePath::initTestCase()
{
    qputenv("HOME", "/home/tester");
}

void TestSettingsFilePath::path_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("configHome");
    QTest::addColumn<QString>("expected");

    const QString inHome = QStringLiteral("/home/tester/.config/dayglass/Dgls141.ini");
    QTest::newRow("absolute XDG_CONFIG_HOME") << true << "/srv/conf"
                                              << "/srv/conf/dayglass/Dgls141.ini";
    QTest::newRow("absolute with a trailing slash") << true << "/srv/conf/"
                                                    << "/srv/conf/dayglass/Dgls141.ini";
    QTest::newRow("unset") << false << "" << inHome;
    QTest::newRow("empty") << true << "" << inHome;
    QTest::newRow("relative") << true << "conf" << inHome;
    QTest::newRow("dot-relative") << true << "./conf" << inHome;
    QTest::newRow("Qt resource path is not absolute") << true << ":/conf" << inHome;
}

void TestSettingsFilePath::path()
{
    QFETCH(bool, set);
    QFETCH(QString, configHome);
    QFETCH(QString, expected);

    if (set)
        qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
    else
        qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(settings::userSettingsPath(), expected);
}

QTEST_APPLESS_MAIN(TestSettingsFilePath)
#include "tst_settingsfilepath.moc"
