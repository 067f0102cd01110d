#include "filebytes.h"
#include "tform1fixture.h"

#include <QGuiApplication>
#include <QTest>

// Native Wayland (weston, kwin_wayland), where a client can neither read nor set its position:
// starts and exits with "Save Settings on Exit" on leave the file byte for byte as it was, the
// stored Top and Left kept and the size not grown by the frame.
class TestWaylandRounds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void startsAndExitsLeaveTheFileAsItWas();
};

void TestWaylandRounds::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName().startsWith(QLatin1String("wayland")),
        "needs tools/with-desktop.sh weston or kwinwayland");
}

void TestWaylandRounds::startsAndExitsLeaveTheFileAsItWas()
{
    // The file as the program writes it itself, so that a save of the same bounds changes no byte.
    const QByteArray stored = "[Application]\r\nProgramName=Dgls141.exe\r\nVersion=1.41\r\n"
                              "[Properties]\r\nTop=150\r\nLeft=250\r\nHeight=383\r\nWidth=521\r\n"
                              "Maximized=0\r\nPageMode=0\r\nSaveOnExit=1\r\n";
    QByteArray file = stored;
    for (int round = 1; round <= 5; ++round) {
        TForm1Fixture fixture(fixtureStart, file);
        QVERIFY(fixture.showExposed());
        QVERIFY(fixture.form->close());
        file = readFileBytes(fixture.settingsPath());
        QVERIFY2(file == stored,
            qPrintable(
                QStringLiteral("round %1 wrote:\n%2").arg(round).arg(QString::fromLatin1(file))));
    }
}

QTEST_MAIN(TestWaylandRounds)
#include "tst_waylandrounds.moc"
