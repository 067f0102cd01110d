/*
 * Drives the form inside the test process through a fixture built anew for each test and data row.
 * The platform check runs first, and if it fails QtTest runs none of the others. The clock test
 * steps the fixture's time by hand and waits for a real timer, while the save test triggers the
 * action and reads the settings file back.
 */
#include "filebytes.h"
#include "tform1fixture.h"
#include "widgets/calendar/statusbarpanel.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Native Wayland (weston): the window shows and its clock ticks, and as a Wayland client can
// neither read nor set its position, a save keeps the Top and Left that were read, with the
// real size.
class TestWayland : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void windowShowsAndTicks();
    void saveKeepsThePositionRead_data();
    void saveKeepsThePositionRead();
};

void TestWayland::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName().startsWith(QLatin1String("wayland")),
        "needs tools/with-desktop.sh weston");
}

void TestWayland::windowShowsAndTicks()
{
    TForm1Fixture fixture;
    QVERIFY(fixture.showExposed());
    auto *time = fixture.child<StatusBarPanel>(QStringLiteral("StatusBar1Panel1"));
    QCOMPARE(time->text(), QStringLiteral("1:05:09 PM"));
    *fixture.now = fixture.now->addSecs(1);
    // The time has already moved on one second, but the label is compared only after a timeout,
    // which wait() gives five seconds to arrive.
    QSignalSpy ticks(fixture.child<QTimer>(QStringLiteral("Timer1")), &QTimer::timeout);
    QVERIFY(ticks.wait());
    QCOMPARE(time->text(), QStringLiteral("1:05:10 PM"));
}

void TestWayland::saveKeepsThePositionRead_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("position");
    QTest::newRow("stored position")
        << QByteArray("[Properties]\r\nTop=77\r\nLeft=121\r\nHeight=301\r\nWidth=501\r\n")
        << QByteArray("Top=77\r\nLeft=121\r\n");
    QTest::newRow("no file: the defaults") << QByteArray() << QByteArray("Top=1\r\nLeft=1\r\n");
}

void TestWayland::saveKeepsThePositionRead()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, position);
    TForm1Fixture fixture(fixtureStart, file);
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    form.SaveSettingsNow1->trigger();
    const QByteArray saved = readFileBytes(fixture.settingsPath());
    // The expected size is read from the live frame, not from the row's 301 and 501.
    const QSize size = form.frameGeometry().size();
    const QByteArray sizeLines = QStringLiteral("Height=%1\r\nWidth=%2\r\nMaximized=0\r\n")
                                     .arg(size.height())
                                     .arg(size.width())
                                     .toLatin1();
    // Joined into one run, so Height must directly follow Left: Top=77, Left=121, then the
    // measured size.
    QVERIFY2(saved.contains(position + sizeLines), saved.constData());
}

QTEST_MAIN(TestWayland)
#include "tst_wayland.moc"
