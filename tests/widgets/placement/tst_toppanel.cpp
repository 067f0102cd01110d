#include "filebytes.h"
#include "tform1fixture.h"
#include "windowmanagerwait.h"
#include "xserverview.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

// Openbox with a panel along the top of the screen (tint2, lxpanel): a title bar the stored
// bounds would put under the panel comes just below it; bounds that are fully usable stay.
class TestTopPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void titleBarComesOutFromUnderThePanel_data();
    void titleBarComesOutFromUnderThePanel();

private:
    // Holds the panel: it goes with this connection.
    XServerView m_server;
};

namespace {
constexpr int panelHeight = 30;
} // namespace

void TestTopPanel::initTestCase()
{
    QVERIFY2(m_server.isConnected(), "needs tools/with-desktop.sh openbox");
    const QScreen *screen = QGuiApplication::primaryScreen();
    m_server.showTopPanel(panelHeight);
    // The window manager takes the strut out of the work area, which Qt then reports: waited for
    // as a state, which a change before the wait began cannot slip past.
    QTRY_COMPARE_WITH_TIMEOUT(screen->availableGeometry().top(), panelHeight, 60000);
}

void TestTopPanel::titleBarComesOutFromUnderThePanel_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QPoint>("corner");
    QTest::newRow("no file: 1,1 comes below the panel") << QByteArray() << QPoint(1, panelHeight);
    QTest::newRow("top under the panel: just below it")
        << QByteArray("[Properties]\r\nTop=12\r\nLeft=300\r\n") << QPoint(300, panelHeight);
    QTest::newRow("above the screen: down to the panel's edge")
        << QByteArray("[Properties]\r\nTop=-200\r\nLeft=300\r\n") << QPoint(300, panelHeight);
    QTest::newRow("fully visible: kept as read")
        << QByteArray("[Properties]\r\nTop=31\r\nLeft=2\r\n") << QPoint(2, 31);
}

void TestTopPanel::titleBarComesOutFromUnderThePanel()
{
    QFETCH(QByteArray, file);
    QFETCH(QPoint, corner);
    TForm1Fixture fixture(fixtureStart, file.isEmpty() ? QByteArray() : file);
    TForm1 &form = *fixture.form;
    form.show();
    QVERIFY2(WindowManagerWait::until(form,
                 [&] {
                     return form.windowHandle()->isExposed()
                         && form.frameGeometry().topLeft() == corner;
                 }),
        qPrintable(QStringLiteral("at %1,%2").arg(form.x()).arg(form.y())));
    QCOMPARE(form.frameGeometry().size(), QSize(457, 340));
}

QTEST_MAIN(TestTopPanel)
#include "tst_toppanel.moc"
