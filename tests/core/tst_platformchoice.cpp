/*
 * Checks choosePlatform and noDisplayMessage on a DisplayEnvironment filled in by hand. Whether a
 * display answers and which plugins exist are plain inputs here, so the results do not depend on
 * the machine's own displays or variables. One table covers the decision, the other the exact text
 * printed when no display can be used.
 */
#include "core/platformchoice.h"

#include <QTest>

// X when an X server answers and the user chose nothing; the user's choice otherwise; and no
// display at all, only a stale one, or a chosen platform no plugin offers, is reported instead of
// handed to Qt.
class TestPlatformChoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choosePlatform_data();
    void choosePlatform();
    void messageNamesWhatWasTried_data();
    void messageNamesWhatWasTried();
};

void TestPlatformChoice::choosePlatform_data()
{
    // An expected platform is named only where the user chose nothing and a display answers.
    // Elsewhere it is empty, which together with displayFound true means that the user's own
    // choice is left alone.
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<bool>("xAnswers");
    QTest::addColumn<bool>("waylandAnswers");
    QTest::addColumn<bool>("displayFound");
    QTest::addColumn<QByteArray>("platform");
    QTest::newRow("X session: X") << QByteArray() << true << false << true << QByteArray("xcb");
    QTest::newRow("Wayland with XWayland: X")
        << QByteArray() << true << true << true << QByteArray("xcb");
    // DISPLAY is set in this row too; it is the missing answer that rules X out, not a missing
    // variable.
    QTest::newRow("Wayland with a stale DISPLAY: Wayland")
        << QByteArray() << false << true << true << QByteArray("wayland");
    QTest::newRow("stale DISPLAY, no Wayland: no display")
        << QByteArray() << false << false << false << QByteArray();
    QTest::newRow("user's Wayland stays")
        << QByteArray("wayland") << true << true << true << QByteArray();
    // Neither display answers, yet this counts as found, because the offscreen plugin draws
    // without one.
    QTest::newRow("user's offscreen needs no display")
        << QByteArray("offscreen") << false << false << true << QByteArray();
    // Wayland answers here, but an explicit choice of X is not swapped for it.
    QTest::newRow("user's X with a stale DISPLAY: no display")
        << QByteArray("xcb") << false << true << false << QByteArray();
    QTest::newRow("user's Wayland with no compositor: no display")
        << QByteArray("wayland") << true << false << false << QByteArray();
    // Both displays answer, so only the plugin lookup can turn this one down.
    QTest::newRow("user's platform that no plugin offers: no display")
        << QByteArray("bogus") << true << true << false << QByteArray();
    // Entries are split at the semicolon, and one known name is enough. The lookup below compares
    // whole names, so the space before the second entry has to go first.
    QTest::newRow("user's list: one plugin offers the second")
        << QByteArray("bogus; offscreen") << false << false << true << QByteArray();
    // Only the part before the colon is a plugin name; looked up whole, this text would match
    // none.
    QTest::newRow("user's platform with options")
        << QByteArray("offscreen:fontengine=freetype") << false << false << true << QByteArray();
    // The name before the colon is empty, and no plugin has that name, yet the choice is passed on
    // instead of refused.
    QTest::newRow("user's options without a name: Qt decides")
        << QByteArray(":fontengine=freetype") << false << false << true << QByteArray();
}

void TestPlatformChoice::choosePlatform()
{
    QFETCH(QByteArray, chosen);
    QFETCH(bool, xAnswers);
    QFETCH(bool, waylandAnswers);
    QFETCH(bool, displayFound);
    QFETCH(QByteArray, platform);
    DisplayEnvironment environment;
    environment.chosenPlatform = chosen;
    // Both variables are set for every row, so the rows differ only in the user's choice and in
    // who answers.
    environment.display = ":0";
    environment.waylandDisplay = "wayland-0";
    environment.xServerAnswers = xAnswers;
    environment.waylandAnswers = waylandAnswers;
    // Stands in for the installed plugins, so that bogus is unknown and offscreen known on every
    // machine.
    environment.platformPluginExists = [](const QByteArray &name) {
        return name == "xcb" || name == "wayland" || name == "offscreen";
    };
    // The leading colons are needed: inside the class the plain name means the test slot, which
    // hides the free function.
    const PlatformChoice choice = ::choosePlatform(environment);
    // Both fields are compared, since an empty platform alone does not tell a refusal from a
    // choice that is kept.
    QCOMPARE(choice.displayFound, displayFound);
    QCOMPARE(choice.platform, platform);
}

void TestPlatformChoice::messageNamesWhatWasTried_data()
{
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("firstLine");
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray()
                                 << QByteArray("dayglass: no display could be opened (DISPLAY is "
                                               "not set, WAYLAND_DISPLAY is not set).");
    QTest::newRow("stale DISPLAY") << QByteArray() << QByteArray(":7") << QByteArray()
                                   << QByteArray("dayglass: no display could be opened (DISPLAY=:7 "
                                                 "does not answer, WAYLAND_DISPLAY is not set).");
    // The Wayland variable is set but not mentioned, because the chosen platform depends on
    // DISPLAY alone.
    QTest::newRow("user's X") << QByteArray("xcb") << QByteArray(":7") << QByteArray("wayland-1")
                              << QByteArray(
                                     "dayglass: no display could be opened "
                                     "(QT_QPA_PLATFORM=xcb, but DISPLAY=:7 does not answer).");
    // An unknown plugin is the reason given, so the message leaves out DISPLAY although it is set.
    QTest::newRow("user's platform") << QByteArray("bogus") << QByteArray(":7") << QByteArray()
                                     << QByteArray("dayglass: no display could be opened "
                                                   "(QT_QPA_PLATFORM=bogus, but no Qt platform "
                                                   "plugin offers it).");
    // The user's text is quoted whole, options included, and a list changes the ending from "it"
    // to "any of them".
    QTest::newRow("user's list") << QByteArray("bogus;other:x=1") << QByteArray() << QByteArray()
                                 << QByteArray("dayglass: no display could be opened "
                                               "(QT_QPA_PLATFORM=bogus;other:x=1, but no Qt "
                                               "platform plugin offers any of them).");
}

void TestPlatformChoice::messageNamesWhatWasTried()
{
    QFETCH(QByteArray, chosen);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, firstLine);
    // Only the three texts are filled in; the answers and the plugin lookup keep the defaults of
    // DisplayEnvironment.
    DisplayEnvironment environment;
    environment.chosenPlatform = chosen;
    environment.display = display;
    environment.waylandDisplay = waylandDisplay;
    // Splitting "a\nb\n" gives "a", "b" and an empty part, so the third part proves that the last
    // line is ended too.
    const QList<QByteArray> lines = noDisplayMessage(environment).split('\n');
    QCOMPARE(lines.size(), 3); // two lines, each ended
    QCOMPARE(lines.at(0), firstLine);
    QCOMPARE(lines.at(1),
        QByteArray("dayglass: set DISPLAY or WAYLAND_DISPLAY to a running display, or start it "
                   "from a desktop session."));
    QVERIFY(lines.at(2).isEmpty());
}

// No application object is created, so the functions tested here must work before one exists.
QTEST_APPLESS_MAIN(TestPlatformChoice)
#include "tst_platformchoice.moc"
