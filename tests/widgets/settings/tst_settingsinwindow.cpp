/*
 * Runs the real form on a fixture's settings file, works it through its own actions or a close,
 * then checks both the window and the bytes left in the file. The fixture comes first, since it
 * holds the form and knows the settings path. In the tests of a refused write, the file is made
 * read-only after the form is built, and a watcher for the failure box is armed before the step
 * that fails.
 */
#include "failureboxwatcher.h"
#include "filebytes.h"
#include "tform1fixture.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

// The settings through the real main window: the start without a file, the save on close and
// its failure, which keeps the window open.
class TestSettingsInWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noFileOpensWithTheDefaults();
    void storedPageModeAndOptionAreApplied();
    void closingSavesWhenTheOptionIsOn_data();
    void closingSavesWhenTheOptionIsOn();
    void refusedSaveOnCloseKeepsTheWindowOpen();
    void saveNowReportsARefusedWrite();
    void boundsOutsideEveryScreenComeBackOnScreen();
};

void TestSettingsInWindow::noFileOpensWithTheDefaults()
{
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    // The frame counts in these numbers: 457 x 340 is the outer size, not the client area.
    QCOMPARE(form.frameGeometry(), QRect(1, 1, 457, 340));
    QVERIFY(!form.isMaximized());
    QVERIFY(!form.PageMode1->isChecked());
    QVERIFY(!form.SaveSettingsonExit1->isChecked());
    QVERIFY(form.Panel2->isHidden());
    QVERIFY(form.close());
    // The option is off, so closing must not even create an empty file.
    QVERIFY(!QFile::exists(fixture.settingsPath()));
}

void TestSettingsInWindow::storedPageModeAndOptionAreApplied()
{
    // Width and Height are left out on purpose: the position comes from the file while the size
    // falls back to 457 x 340.
    TForm1Fixture fixture(
        fixtureStart, "[Properties]\r\nPageMode=1\r\nSaveOnExit=1\r\nLeft=40\r\nTop=50\r\n");
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    QCOMPARE(form.frameGeometry(), QRect(40, 50, 457, 340));
    QVERIFY(form.PageMode1->isChecked());
    QVERIFY(form.Panel2->isVisible());
    QCOMPARE(form.Label1->text(), QStringLiteral("31"));
    QVERIFY(form.SaveSettingsonExit1->isChecked());
}

void TestSettingsInWindow::closingSavesWhenTheOptionIsOn_data()
{
    QTest::addColumn<bool>("byExitCommand");
    QTest::newRow("close button") << false;
    QTest::newRow("Exit command") << true;
}

void TestSettingsInWindow::closingSavesWhenTheOptionIsOn()
{
    QFETCH(bool, byExitCommand);
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    // Without a file the option starts off, so one trigger turns it on. The check below guards
    // that, since a second trigger would turn it off again.
    form.SaveSettingsonExit1->trigger();
    QVERIFY(form.SaveSettingsonExit1->isChecked());
    if (byExitCommand)
        form.Exit1->trigger();
    else
        form.close();
    QVERIFY(!form.isVisible());
    const QByteArray saved = readFileBytes(fixture.settingsPath());
    QVERIFY(saved.contains("SaveOnExit=1"));
    QVERIFY(saved.contains("Width=457"));
}

void TestSettingsInWindow::refusedSaveOnCloseKeepsTheWindowOpen()
{
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    const QString path = fixture.settingsPath();
    QVERIFY(fixture.showExposed());
    form.SaveSettingsonExit1->trigger();
    // Written only after the start, so the form has not read this text. It is there to be compared
    // after the refused save.
    QVERIFY(writeFileBytes(path, "[Properties]\r\nSaveOnExit=1\r\n"));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);

    FailureBoxWatcher watcher;
    // Armed before the close, because the box comes up inside close() and its texts are read right
    // after.
    watcher.answerNext();
    QVERIFY(!form.close());
    QVERIFY(form.isVisible());
    QCOMPARE(watcher.text, QStringLiteral("Unable to write to %1.").arg(path));
    QCOMPARE(watcher.title, form.windowIconText());
    QCOMPARE(watcher.icon, QMessageBox::Critical);
    // A refused save must leave the old contents whole, neither emptied nor partly written.
    QCOMPARE(readFileBytes(path), QByteArray("[Properties]\r\nSaveOnExit=1\r\n"));

    // This trigger turns the option off, so the close needs no write and succeeds though the file
    // is still read-only.
    form.SaveSettingsonExit1->trigger();
    QVERIFY(form.close());
    QVERIFY(!form.isVisible());
}

void TestSettingsInWindow::saveNowReportsARefusedWrite()
{
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    const QString path = fixture.settingsPath();
    // The file has to exist before its permissions can be changed.
    QVERIFY(writeFileBytes(path, ""));
    QFile::setPermissions(path, QFile::ReadOwner);
    QVERIFY(fixture.showExposed());

    FailureBoxWatcher watcher;
    watcher.answerNext();
    form.SaveSettingsNow1->trigger();
    QCOMPARE(watcher.text, QStringLiteral("Unable to write to %1.").arg(path));
    QVERIFY(form.isVisible());
}

void TestSettingsInWindow::boundsOutsideEveryScreenComeBackOnScreen()
{
    // Only Left is out of reach. The size is valid, so it must survive while the window is moved.
    TForm1Fixture fixture(
        fixtureStart, "[Properties]\r\nLeft=50000\r\nTop=40\r\nWidth=457\r\nHeight=340\r\n");
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    const QRect screen = form.screen()->availableGeometry();
    QVERIFY(screen.contains(form.frameGeometry()));
    QCOMPARE(form.frameGeometry().size(), QSize(457, 340));

    // A later save writes where the window really is.
    form.SaveSettingsNow1->trigger();
    const QByteArray saved = readFileBytes(fixture.settingsPath());
    // The line ending is part of the search, so that Left=12 would not be found in Left=120.
    QVERIFY(saved.contains("Left=" + QByteArray::number(form.frameGeometry().left()) + "\r\n"));
    QVERIFY(!saved.contains("Left=50000"));
}

QTEST_MAIN(TestSettingsInWindow)
#include "tst_settingsinwindow.moc"
