#include "desktopfixture.h"
#include "filebytes.h"
#include "widgets/calendar/tform1.h"

#include <QAction>
#include <QFile>
#include <QFrame>
#include <QTemporaryDir>
#include <QTest>

// A settings file kept elsewhere and linked into the settings folder, as dotfile managers keep
// it: the window opens as the file behind the link says.
class TestLinkedSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowOpensAsTheLinkedFileSays_data();
    void windowOpensAsTheLinkedFileSays();
};

void TestLinkedSettings::windowOpensAsTheLinkedFileSays_data()
{
    // The link's target, and the name of a second link in the settings folder that the settings
    // file links to first, if any ("<folder>": the link stands in place of the settings folder).
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("via");
    QTest::newRow("absolute link") << "<dotfiles>/Dgls141.ini"
                                   << "";
    QTest::newRow("relative link") << "../dotfiles/Dgls141.ini"
                                   << "";
    QTest::newRow("link to a link") << "../dotfiles/Dgls141.ini"
                                    << "dotfiles-link.ini";
    // The whole settings folder linked instead of the file.
    QTest::newRow("linked folder") << "../dotfiles"
                                   << "<folder>";
}

void TestLinkedSettings::windowOpensAsTheLinkedFileSays()
{
    QFETCH(QString, target);
    QFETCH(QString, via);

    const DesktopFixture desktop;
    const QTemporaryDir &folder = desktop.folder;
    DesktopContext context = desktop.context();
    const QString dotfiles = folder.filePath(QStringLiteral("dotfiles"));
    const QString config = folder.filePath(QStringLiteral("config"));
    QVERIFY(writeFileBytes(dotfiles + QStringLiteral("/Dgls141.ini"),
        "[Properties]\r\nTop=50\r\nLeft=40\r\nHeight=360\r\nWidth=500\r\nPageMode=1\r\n"
        "SaveOnExit=1\r\n"));
    QVERIFY(QDir().mkpath(config));
    target.replace(QStringLiteral("<dotfiles>"), dotfiles);
    if (via == QLatin1String("<folder>")) {
        QVERIFY(QFile::link(target, config + QStringLiteral("/dayglass")));
        context.settingsPath = config + QStringLiteral("/dayglass/Dgls141.ini");
    } else {
        const QString settingsPath = config + QStringLiteral("/Dgls141.ini");
        if (!via.isEmpty()) {
            QVERIFY(QFile::link(target, config + u'/' + via));
            target = via;
        }
        QVERIFY(QFile::link(target, settingsPath));
        QVERIFY(QFileInfo(settingsPath).isSymLink());
        context.settingsPath = settingsPath;
    }
    TForm1 form(context);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.frameGeometry(), QRect(40, 50, 500, 360));
    QVERIFY(form.PageMode1->isChecked());
    QVERIFY(form.Panel2->isVisible());
    QVERIFY(form.SaveSettingsonExit1->isChecked());
}

QTEST_MAIN(TestLinkedSettings)
#include "tst_linkedsettings.moc"
