#include "tform1fixture.h"
#include "xserverview.h"

#include <QTest>

// A window manager that never answers the question about its frame: the window is still
// created, at its stored size, and shows.
class TestSilentWindowManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowStartsWithoutTheAnswer();

private:
    XServerView m_server;
};

void TestSilentWindowManager::windowStartsWithoutTheAnswer()
{
    QVERIFY2(m_server.isConnected(), "needs tools/with-desktop.sh bare");
    m_server.claimScreen();
    TForm1Fixture fixture(
        fixtureStart, "[Properties]\r\nTop=77\r\nLeft=121\r\nHeight=301\r\nWidth=501\r\n");
    QCOMPARE(fixture.form->size(), QSize(501, 301));
    QVERIFY(fixture.showExposed());
}

QTEST_MAIN(TestSilentWindowManager)
#include "tst_silentwindowmanager.moc"
