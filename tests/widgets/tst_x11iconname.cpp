/*
 * Checks against a live X server which type and bytes a widget's icon text leaves in the window's
 * properties. Both tests call mirrorIconNameToIcccm, show the widget, wait until it is exposed and
 * compare what readProperty fetches. One changes the text of a window already on screen, over a
 * table of encodings; the other sets it once, before show().
 */
#include "widgets/x11iconname.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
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

xcb_connection_t *connection()
{
    // Qt's own connection, because the server handles the requests of one connection in order: a
    // read sent here sees the property changes Qt sent before it.
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t atom(const char *name)
{
    // The 0 is only_if_exists: a name nobody has interned yet gets a new atom, so XCB_ATOM_NONE
    // means that the request failed.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection(),
        xcb_intern_atom(connection(), 0, static_cast<uint16_t>(qstrlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

struct Property
{
    xcb_atom_t type = XCB_ATOM_NONE;
    QByteArray bytes;
};

Property readProperty(const QWidget &window, xcb_atom_t name)
{
    // The length counts 32-bit units, so 1024 reads up to 4096 bytes. A property that is not set
    // still gives a reply, with type XCB_ATOM_NONE and no bytes.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection(),
        xcb_get_property(connection(), 0, static_cast<xcb_window_t>(window.winId()), name,
            XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr);
    Property found;
    if (reply) {
        found.type = reply->type;
        found.bytes = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
            xcb_get_property_value_length(reply));
    }
    std::free(reply);
    return found;
}

} // namespace

void TestX11IconName::initTestCase()
{
    // Skipping here skips the whole test case, so connection() is not reached on a platform
    // without the X11 interface.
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
    // The é is the single byte E9 in Latin-1 but C3 A9 in UTF-8, so the bytes tell the encodings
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
    const Property icccm = readProperty(window, XCB_ATOM_WM_ICON_NAME);
    QCOMPARE(icccm.type, atom(type.constData()));
    QCOMPARE(icccm.bytes, bytes);
    QCOMPARE(readProperty(window, atom("_NET_WM_ICON_NAME")).bytes, text.toUtf8());
    // The title was set apart from the icon text and must survive its change.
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
