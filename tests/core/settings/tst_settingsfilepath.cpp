/*
 * Checks the path that settings::userSettingsPath() derives from HOME, XDG_CONFIG_HOME and the
 * password database. Qt Test runs path() once for each row of path_data(), which puts the row's
 * two values into the process environment before asking for the path. The case with no home at all
 * needs another user id, so it runs in a forked child that reports through its exit status.
 */
#include "core/settings/settingsfilepath.h"

#include <QFile>
#include <QTest>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

class TestSettingsFilePath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void path_data();
    void path();
    void noHomeAtAllGivesNoPath();
};

namespace {
// An environment variable's bytes; a null array for an unset one.
void setVariable(const char *name, const QByteArray &value)
{
    // Null and empty differ here: QByteArray() removes the variable, while QByteArray("") sets it
    // to an empty string, which keeps the "unset" and "empty" rows apart.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}
} // namespace

void TestSettingsFilePath::path_data()
{
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("configHome");
    QTest::addColumn<QString>("expected");

    const QByteArray tester = "/home/tester";
    const QString inHome = QStringLiteral("/home/tester/.config/dayglass/Dgls141.ini");
    const passwd *user = ::getpwuid(::getuid());
    QVERIFY(user);
    // Copied out at once, because getpwuid() returns static storage that a later lookup may
    // overwrite.
    const QString inUsersHome
        = QFile::decodeName(user->pw_dir) + QStringLiteral("/.config/dayglass/Dgls141.ini");
    QTest::newRow("absolute XDG_CONFIG_HOME")
        << tester << QByteArray("/srv/conf") << "/srv/conf/dayglass/Dgls141.ini";
    QTest::newRow("absolute with a trailing slash")
        << tester << QByteArray("/srv/conf/") << "/srv/conf/dayglass/Dgls141.ini";
    QTest::newRow("unset") << tester << QByteArray() << inHome;
    QTest::newRow("empty") << tester << QByteArray("") << inHome;
    QTest::newRow("relative") << tester << QByteArray("conf") << inHome;
    QTest::newRow("dot-relative") << tester << QByteArray("./conf") << inHome;
    QTest::newRow("Qt resource path is not absolute") << tester << QByteArray(":/conf") << inHome;
    // The final e is written as \x65 because a hex escape takes in all hex digits after it:
    // "\x9fe" would be one escape.
    QTest::newRow("UTF-8 in XDG_CONFIG_HOME")
        << tester << QByteArray("/srv/Gr\xc3\xbc\xc3\x9f\x65") << "/srv/Grüße/dayglass/Dgls141.ini";
    // Its bytes would come back as another folder's name (U+FFFD): no path at all.
    QTest::newRow("non-UTF-8 XDG_CONFIG_HOME")
        << tester << QByteArray("/srv/Gr\xfc\xdf\x65") << QString();
    QTest::newRow("non-UTF-8 HOME")
        << QByteArray("/home/Gr\xfc\xdf\x65") << QByteArray() << QString();
    QTest::newRow("HOME unset: the password database's home")
        << QByteArray() << QByteArray() << inUsersHome;
    QTest::newRow("HOME relative: the password database's home")
        << QByteArray("home") << QByteArray() << inUsersHome;
    QTest::newRow("HOME unset, XDG_CONFIG_HOME set")
        << QByteArray() << QByteArray("/srv/conf") << "/srv/conf/dayglass/Dgls141.ini";
}

void TestSettingsFilePath::path()
{
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, configHome);
    QFETCH(QString, expected);
    // Both variables are set or removed for every row, so nothing is left over from the row
    // before.
    setVariable("HOME", home);
    setVariable("XDG_CONFIG_HOME", configHome);
    QCOMPARE(settings::userSettingsPath(), expected);
}

void TestSettingsFilePath::noHomeAtAllGivesNoPath()
{
    // A user the password database does not know, without HOME: no path, never the root's
    // /.config. Only root can become such a user, in a child.
    if (::geteuid() != 0)
        QSKIP("only root may become a user without an entry");
    constexpr uid_t unknown = 54321;
    if (::getpwuid(unknown))
        QSKIP("the test's unknown user exists here");
    qunsetenv("HOME");
    qunsetenv("XDG_CONFIG_HOME");
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child leaves through _exit(), so it runs none of the parent's exit handlers and prints
    // no second test report. Status 0 needs both the change of user and an empty path.
    if (child == 0)
        ::_exit(::setuid(unknown) == 0 && settings::userSettingsPath().isEmpty() ? 0 : 1);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // The exit status means something only after a normal exit, so a child killed by a signal
    // fails here.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

QTEST_APPLESS_MAIN(TestSettingsFilePath)
#include "tst_settingsfilepath.moc"
