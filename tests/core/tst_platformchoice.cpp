#include "core/platformchoice.h"

#include <QTest>

// The program runs on X when the user chose no platform and an X server is reachable.
class TestPlatformChoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void platformToChoose_data()
    {
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("Wayland session with XWayland: X")
            << QByteArray() << QByteArray(":0") << QByteArray("xcb");
        QTest::newRow("user's choice stays")
            << QByteArray("wayland") << QByteArray(":0") << QByteArray();
        QTest::newRow("no X server: Qt decides") << QByteArray() << QByteArray() << QByteArray();
    }
    void platformToChoose()
    {
        QFETCH(QByteArray, chosen);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, expected);
        QCOMPARE(::platformToChoose(chosen, display), expected);
    }
};

QTEST_APPLESS_MAIN(TestPlatformChoice)
#include "tst_platformchoice.moc"
