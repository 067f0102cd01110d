/*
 * Shows real widgets, sets their icon text and compares the type and bytes the X server then holds
 * with the expected ones. Reads go through an XServerView on the connection Qt itself uses, so the
 * server handles them after the requests Qt has already sent. One test changes the text of a
 * window already on screen, the other sets it before the first show.
 */
#include "widgets/x11iconname.h"
#include "xserverview.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

// A window's icon text reaches X twice, as Qt's _NET_WM_ICON_NAME and as the ICCCM WM_ICON_NAME
// that older taskbars read; read back from the X server as a taskbar reads it.
class TestX11IconName : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void bothNamesCarryTheText_data();
    void bothNamesCarryTheText();
    void setBeforeTheWindowExists();
};

namespace {
// On Qt's own connection, so that what Qt has asked is done before it is read back.
XServerView qtServer()
{
    // A view on a lent connection owns nothing, so dropping this temporary leaves Qt's connection
    // open.
    return XServerView(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection());
}

ServerProperty readProperty(const QWidget &window, xcb_atom_t name)
{
    return qtServer().propertyOf(window.winId(), name);
}

xcb_atom_t atom(const char *name)
{
    return qtServer().atom(name);
}
} // namespace

void TestX11IconName::initTestCase()
{
    // A skip here skips every test; on another platform nativeInterface() returns null, which
    // qtServer() would dereference.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
}

void TestX11IconName::bothNamesCarryTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("a short date: STRING")
        << "2/28/2024" << QByteArray("STRING") << QByteArray("2/28/2024");
    // é is the single byte E9 in Latin-1 but C3 A9 in UTF-8, so the bytes tell the two encodings
    // apart.
    QTest::newRow("Latin-1 beyond ASCII: STRING in Latin-1")
        << "28 févr. 2024" << QByteArray("STRING") << QByteArray("28 f\xe9vr. 2024");
    QTest::newRow("beyond Latin-1: UTF8_STRING")
        << "2024年2月28日" << QByteArray("UTF8_STRING") << QString("2024年2月28日").toUtf8();
}

void TestX11IconName::bothNamesCarryTheText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, bytes);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Dayglass"));
    window.setWindowIconText(QStringLiteral("Dayglass"));
    mirrorIconNameToIcccm(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    window.setWindowIconText(text);
    const ServerProperty icccm = readProperty(window, XCB_ATOM_WM_ICON_NAME);
    // The server reports the type as an atom number, so the expected name is turned into its atom
    // first.
    QCOMPARE(icccm.type, atom(type.constData()));
    QCOMPARE(icccm.bytes, bytes);
    QCOMPARE(readProperty(window, atom("_NET_WM_ICON_NAME")).bytes, text.toUtf8());
    // The title keeps its own text when only the icon text changes.
    QCOMPARE(readProperty(window, XCB_ATOM_WM_NAME).bytes, QByteArray("Dayglass"));
}

void TestX11IconName::setBeforeTheWindowExists()
{
    QWidget window;
    mirrorIconNameToIcccm(&window);
    window.setWindowIconText(QStringLiteral("Dayglass"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(readProperty(window, XCB_ATOM_WM_ICON_NAME).bytes, QByteArray("Dayglass"));
}

QTEST_MAIN(TestX11IconName)
#include "tst_x11iconname.moc"
