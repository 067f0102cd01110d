#include "app/sessionhookup.h"

#include "widgets/calendar/tform1.h"

#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <X11/ICE/ICElib.h>
#include <csignal>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
// libICE's default handler calls exit() when the session manager's connection breaks, ending
// the program with nothing saved. This one leaves the connection for dead and swaps its socket
// for one that never becomes readable, so that Qt's watch on it falls silent instead of
// reporting the closed socket for ever. Qt's session manager then no longer hears from anyone.
extern "C" void dropSessionManager(IceConn connection)
{
    const int socket = IceConnectionNumber(connection);
    const int silent = ::eventfd(0, EFD_CLOEXEC);
    if (socket < 0 || silent < 0)
        return;
    ::dup3(silent, socket, O_CLOEXEC);
    ::close(silent);
}
} // namespace

SessionHookup::SessionHookup(QGuiApplication &application, TForm1 &form)
    : m_application(application)
    , m_form(form)
{
    // A manager that went away while the program answered it: the write fails with EPIPE and
    // reaches the handler above, instead of the signal ending the program with nothing saved.
    std::signal(SIGPIPE, SIG_IGN);
    IceSetIOErrorHandler(dropSessionManager);
    connect(&application, &QGuiApplication::commitDataRequest, &form,
        [&form](QSessionManager &) { form.FormSaveSession(); });
    application.installEventFilter(this);
}

bool SessionHookup::eventFilter(QObject *watched, QEvent *event)
{
    // A quit while the window is still open comes from outside: the session manager's Die. Qt
    // would run the close sequence, saving again and perhaps holding the end in an error box.
    if (watched == &m_application && event->type() == QEvent::Quit && m_form.isVisible()) {
        m_form.FormSessionEnded();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
