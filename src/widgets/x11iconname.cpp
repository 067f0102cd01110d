/*
 * Mirrors a widget's icon text into the X property WM_ICON_NAME. An event filter parented to the
 * widget writes it once at the start and again when the icon text or the window id changes, as
 * Latin-1 where the text allows and as UTF-8 otherwise. Without an X11 connection nothing is set
 * up.
 */
#include "widgets/x11iconname.h"

#include "widgets/x11replies.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <xcb/xcb.h>

namespace {

bool isLatin1(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x100; });
}

void writeIconName(xcb_connection_t *connection, xcb_window_t window, const QString &text)
{
    // The property's type is STRING, in Latin-1; a text beyond Latin-1 goes as UTF8_STRING,
    // which window managers and taskbars read as well.
    QByteArray bytes;
    xcb_atom_t type = XCB_ATOM_STRING;
    if (isLatin1(text)) {
        bytes = text.toLatin1();
    } else {
        bytes = text.toUtf8();
        type = x11::atomNamed(connection, "UTF8_STRING");
        if (type == XCB_ATOM_NONE)
            return;
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_ICON_NAME, type, 8,
        static_cast<uint32_t>(bytes.size()), bytes.constData());
    // xcb only queues requests; unflushed, the change could wait for some later flush.
    xcb_flush(connection);
}

class IcccmIconName final : public QObject
{
public:
    IcccmIconName(QWidget *window, xcb_connection_t *connection)
        : QObject(window)
        , m_window(window)
        , m_connection(connection)
    {
        window->installEventFilter(this);
        // With no native window yet this first write does nothing; the later WinIdChange event
        // brings the text.
        write();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A new window id means another X window, which lacks the property until it is written
        // again.
        if (watched == m_window
            && (event->type() == QEvent::IconTextChange || event->type() == QEvent::WinIdChange))
            write();
        return QObject::eventFilter(watched, event);
    }

private:
    void write() const
    {
        // Not winId(): that would create the native window.
        if (m_window->testAttribute(Qt::WA_WState_Created) && m_window->internalWinId())
            writeIconName(m_connection, static_cast<xcb_window_t>(m_window->internalWinId()),
                m_window->windowIconText());
    }

    QWidget *m_window;
    xcb_connection_t *m_connection;
};

} // namespace

void mirrorIconNameToIcccm(QWidget *window)
{
    const auto *x11
        = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    // The window is the filter's parent and deletes it, so nothing is freed here.
    new IcccmIconName(window, x11->connection());
}
