#include "app/xsmpclient.h"

#include <QCoreApplication>
#include <QList>
#include <QSocketNotifier>
#include <QStringList>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>
// After Qt's headers: the X11 ones define Bool and Status.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

struct XsmpClient::Connection
{
    SmcConn session = nullptr;
    QSocketNotifier *notifier = nullptr;
};

namespace {
constexpr char restartIfRunning = SmRestartIfRunning;

// libICE's default handler calls exit() when the connection breaks, ending the program with
// nothing saved. This one lets the failing call return; processMessages() then lets go of the
// connection and the program runs on without a manager.
extern "C" void keepRunningOnBrokenConnection(IceConn) { }

void setSessionProperty(
    SmcConn session, const char *name, const char *type, QList<QByteArray> values)
{
    std::vector<SmPropValue> propertyValues;
    for (QByteArray &value : values)
        propertyValues.push_back({static_cast<int>(value.size()), value.data()});
    SmProp property = {const_cast<char *>(name), const_cast<char *>(type),
        static_cast<int>(propertyValues.size()), propertyValues.data()};
    std::array<SmProp *, 1> properties = {&property};
    SmcSetProperties(session, 1, properties.data());
}

QByteArray userName()
{
    std::array<char, 4096> buffer = {};
    passwd entry = {};
    passwd *found = nullptr;
    ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
    return found ? QByteArray(found->pw_name) : QByteArray();
}

// What a manager needs to list the program and start it again in the next session; the
// -session argument gives the restarted program this client id back (Qt takes it off the
// command line, see QGuiApplication::sessionId()).
void describeProgram(SmcConn session, const QByteArray &clientId)
{
    const QByteArray program = QCoreApplication::applicationFilePath().toLocal8Bit();
    setSessionProperty(session, SmProgram, SmARRAY8, {program});
    setSessionProperty(session, SmUserID, SmARRAY8, {userName()});
    setSessionProperty(session, SmProcessID, SmARRAY8, {QByteArray::number(::getpid())});
    setSessionProperty(session, SmRestartCommand, SmLISTofARRAY8, {program, "-session", clientId});
    setSessionProperty(session, SmCloneCommand, SmLISTofARRAY8, {program});
    setSessionProperty(session, SmRestartStyleHint, SmCARD8, {QByteArray(1, restartIfRunning)});
}

extern "C" void onSaveYourself(SmcConn, SmPointer client, int, Bool shutdown, int, Bool)
{
    // Every save type is a request for this program's settings: Local means the program's own
    // state, which is exactly its settings file.
    Q_EMIT static_cast<XsmpClient *>(client)->saveYourself(shutdown != False);
}

extern "C" void onDie(SmcConn, SmPointer client)
{
    Q_EMIT static_cast<XsmpClient *>(client)->die();
}

extern "C" void onSaveComplete(SmcConn, SmPointer) { }

extern "C" void onShutdownCancelled(SmcConn, SmPointer client)
{
    Q_EMIT static_cast<XsmpClient *>(client)->shutdownCancelled();
}
} // namespace

QByteArray takeSessionManagerAddress()
{
    QByteArray address = qgetenv("SESSION_MANAGER");
    qunsetenv("SESSION_MANAGER");
    return address;
}

XsmpClient::XsmpClient(const QByteArray &address, const QString &previousId, QObject *parent)
    : QObject(parent)
    , m_connection(std::make_unique<Connection>())
{
    if (address.isEmpty())
        return;
    // A manager that went away while the program answered it: the write fails with EPIPE and
    // reaches the handler above, instead of the signal ending the program with nothing saved.
    std::signal(SIGPIPE, SIG_IGN);
    IceSetIOErrorHandler(keepRunningOnBrokenConnection);

    SmcCallbacks callbacks = {};
    callbacks.save_yourself = {onSaveYourself, this};
    callbacks.die = {onDie, this};
    callbacks.save_complete = {onSaveComplete, this};
    callbacks.shutdown_cancelled = {onShutdownCancelled, this};
    QByteArray networkIds = address;
    QByteArray previous = previousId.toLatin1();
    char *clientId = nullptr;
    std::array<char, 256> error = {};
    m_connection->session
        = SmcOpenConnection(networkIds.data(), nullptr, SmProtoMajor, SmProtoMinor,
            SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask
                | SmcShutdownCancelledProcMask,
            &callbacks, previous.isEmpty() ? nullptr : previous.data(), &clientId,
            static_cast<int>(error.size()), error.data());
    if (!m_connection->session) {
        std::fprintf(stderr, "dayglass: the session manager did not answer: %s\n", error.data());
        return;
    }
    describeProgram(m_connection->session, QByteArray(clientId));
    std::free(clientId);

    m_connection->notifier
        = new QSocketNotifier(IceConnectionNumber(SmcGetIceConnection(m_connection->session)),
            QSocketNotifier::Read, this);
    connect(
        m_connection->notifier, &QSocketNotifier::activated, this, &XsmpClient::processMessages);
}

XsmpClient::~XsmpClient()
{
    closeConnection();
}

void XsmpClient::saveYourselfDone(bool success)
{
    if (m_connection->session)
        SmcSaveYourselfDone(m_connection->session, success ? True : False);
}

void XsmpClient::processMessages()
{
    // The notifier lives only as long as the session.
    const IceProcessMessagesStatus status
        = IceProcessMessages(SmcGetIceConnection(m_connection->session), nullptr, nullptr);
    if (status == IceProcessMessagesSuccess)
        return;
    // libICE has freed a closed connection itself: nothing of it may be touched any more.
    if (status == IceProcessMessagesConnectionClosed)
        m_connection->session = nullptr;
    closeConnection();
}

void XsmpClient::closeConnection()
{
    // Called from the notifier's own signal too: it goes once that signal has returned.
    if (m_connection->notifier) {
        m_connection->notifier->setEnabled(false);
        m_connection->notifier->deleteLater();
    }
    m_connection->notifier = nullptr;
    if (m_connection->session)
        SmcCloseConnection(m_connection->session, 0, nullptr);
    m_connection->session = nullptr;
}
