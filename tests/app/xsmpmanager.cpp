/*
 * Plays the session manager's side of XSMP inside a Qt event loop, for one client at a time, and
 * records what that client does. The constructor opens ICE listeners and watches each with a
 * socket notifier. A connection arriving there goes through accept(), which replaces the former
 * client, and from then on process() reads its messages and lets libSM run the callbacks that
 * newClient() installed. Those callbacks write the manager's public counters and fields, so a
 * result shows up only after the event loop has run. Save, die and cancel requests go out only
 * once the client has registered.
 */
#include "xsmpmanager.h"

#include <QList>
#include <QSocketNotifier>
#include <cstdlib>
#include <sys/socket.h>
// After Qt's headers: the X11 ones define Status.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

// requestSave() casts a SaveType straight to the int that libSM expects, so the enumerators have
// to keep these values.
static_assert(int(XsmpManager::SaveType::Global) == SmSaveGlobal
    && int(XsmpManager::SaveType::Local) == SmSaveLocal
    && int(XsmpManager::SaveType::Both) == SmSaveBoth);

namespace {
extern "C" Bool acceptAnyHost(char *)
{
    return True;
}
// The client going away is an ordinary event here, not a reason to end the test.
extern "C" void ignoreBrokenConnection(IceConn) { }

// Each libSM callback slot is a struct type of its own, hence the template. The lambdas passed in
// become plain function pointers and cannot capture, so they reach their state through data alone.
template <typename Slot, typename Function>
void setCallback(Slot &slot, Function function, void *data)
{
    slot.callback = function;
    slot.manager_data = data;
}
} // namespace

// The fields fill in order: ice when a connection is accepted, client when it starts the session
// protocol, registered when its registration has been answered. forgetClient() resets all three.
struct XsmpManager::Connections
{
    XsmpManager *manager = nullptr;
    int listenerCount = 0;
    IceListenObj *listeners = nullptr;
    QList<QSocketNotifier *> listenNotifiers;
    IceConn ice = nullptr;
    SmsConn client = nullptr;
    bool registered = false;
    QSocketNotifier *clientNotifier = nullptr;

    static Status newClient(SmsConn connection, SmPointer data, unsigned long *mask,
        SmsCallbacks *callbacks, char **failureReason);
    void accept(int index);
    void process();
    void forgetClient();
};

XsmpManager::XsmpManager()
    : m_connections(std::make_unique<Connections>())
{
    Connections &c = *m_connections;
    c.manager = this;
    // This handler holds for the whole process. As it returns, a lost connection comes back to
    // process() as a failed status.
    IceSetIOErrorHandler(ignoreBrokenConnection);
    char error[256] = {};
    if (!SmsInitialize("dayglass-tests", "1.0", &Connections::newClient, &c, acceptAnyHost,
            sizeof error, error)
        || !IceListenForConnections(&c.listenerCount, &c.listeners, sizeof error, error)) {
        m_error = QString::fromLocal8Bit(error);
        return;
    }
    QList<QByteArray> local;
    for (int index = 0; index < c.listenerCount; ++index) {
        IceSetHostBasedAuthProc(c.listeners[index], acceptAnyHost);
        auto *notifier = new QSocketNotifier(
            IceGetListenConnectionNumber(c.listeners[index]), QSocketNotifier::Read, this);
        // The reference stays good because it names the heap object held by m_connections, not the
        // local variable. The index is copied, as the loop moves on.
        connect(notifier, &QSocketNotifier::activated, this, [&c, index] { c.accept(index); });
        c.listenNotifiers.append(notifier);
        char *id = IceGetListenConnectionString(c.listeners[index]);
        // Only the local socket: the client runs on this machine.
        if (QByteArray(id).startsWith("local/") || QByteArray(id).startsWith("unix/"))
            local.append(id);
        // ICElib allocated this string for the caller; the list holds its own copy.
        std::free(id);
    }
    m_address = local.join(',');
    if (m_address.isEmpty())
        m_error = QStringLiteral("no local socket to listen on");
}

// The client goes first, then the notifiers, before the listening sockets they watch are closed.
// The listeners are null when setup failed early.
XsmpManager::~XsmpManager()
{
    Connections &c = *m_connections;
    c.forgetClient();
    qDeleteAll(c.listenNotifiers);
    if (c.listeners)
        IceFreeListenObjs(c.listenerCount, c.listeners);
}

bool XsmpManager::hasClient() const
{
    return m_connections->client && m_connections->registered;
}

// Only sends the request. The answer arrives later through process() and the save_yourself_done
// callback. Any interaction is allowed, so a client that wants a dialog is free to ask and gets
// counted.
void XsmpManager::requestSave(SaveType type, bool shutdown)
{
    if (!hasClient())
        return;
    SmsSaveYourself(
        m_connections->client, int(type), shutdown ? True : False, SmInteractStyleAny, False);
    // ICE buffers outgoing messages; without the flush the client might not see the request while
    // the caller waits for its answer.
    IceFlush(m_connections->ice);
}

void XsmpManager::die()
{
    if (!hasClient())
        return;
    SmsDie(m_connections->client);
    IceFlush(m_connections->ice);
}

void XsmpManager::cancelShutdown()
{
    if (!hasClient())
        return;
    SmsShutdownCancelled(m_connections->client);
    IceFlush(m_connections->ice);
}

// Cuts the socket in both directions without any protocol farewell, as if the manager had died.
// This has to come before forgetClient(), which clears ice. Neither clientGone nor clientClosed is
// set here.
void XsmpManager::breakConnection()
{
    if (!m_connections->ice)
        return;
    ::shutdown(IceConnectionNumber(m_connections->ice), SHUT_RDWR);
    m_connections->forgetClient();
}

// Needs only the connection, not a registered client. The count rises when process() reads the
// reply.
void XsmpManager::ping()
{
    if (!m_connections->ice)
        return;
    IcePing(
        m_connections->ice,
        [](IceConn, IcePointer self) { ++static_cast<XsmpManager *>(self)->pingsAnswered; }, this);
    IceFlush(m_connections->ice);
}

// Called by libSM from within process() when the client starts the session protocol, before it
// registers. The mask has to name each callback filled in below.
Status XsmpManager::Connections::newClient(
    SmsConn connection, SmPointer data, unsigned long *mask, SmsCallbacks *callbacks, char **)
{
    auto *c = static_cast<Connections *>(data);
    c->client = connection;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
        | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask
        | SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask
        | SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    setCallback(
        callbacks->register_client,
        [](SmsConn client, SmPointer self, char *previousId) -> Status {
            XsmpManager *owner = static_cast<Connections *>(self)->manager;
            owner->previousId = QByteArray(previousId);
            // A client that brings an id from an earlier session gets the same one back; one
            // without gets a new id. Either string is ours to free after the reply.
            char *id = previousId ? previousId : SmsGenerateClientID(client);
            owner->clientId = QByteArray(id);
            const Status status = SmsRegisterClientReply(client, id);
            std::free(id);
            static_cast<Connections *>(self)->registered = status != 0;
            return status;
        },
        data);
    setCallback(
        callbacks->interact_request,
        [](SmsConn client, SmPointer self, int) {
            ++static_cast<Connections *>(self)->manager->interactRequests;
            SmsInteract(client);
        },
        data);
    setCallback(
        callbacks->interact_done, [](SmsConn, SmPointer, Bool) { /* nothing to answer */ }, data);
    setCallback(
        callbacks->save_yourself_request,
        [](SmsConn, SmPointer, int, Bool, int, Bool, Bool) { /* nothing to answer */ }, data);
    setCallback(
        callbacks->save_yourself_phase2_request,
        [](SmsConn client, SmPointer) { SmsSaveYourselfPhase2(client); }, data);
    setCallback(
        callbacks->save_yourself_done,
        [](SmsConn client, SmPointer self, Bool success) {
            XsmpManager *owner = static_cast<Connections *>(self)->manager;
            ++owner->savesDone;
            owner->lastSaveSucceeded = success;
            // Tells the client that the save round is over, whether its own save succeeded or not.
            SmsSaveComplete(client);
        },
        data);
    setCallback(
        callbacks->close_connection,
        [](SmsConn, SmPointer self, int count, char **reasons) {
            SmFreeReasons(count, reasons);
            // Only flags are set, because ICE is still working on this connection further up the
            // stack; process() tears it down afterwards. clientClosed marks an orderly goodbye,
            // while clientGone is also set when the connection fails.
            static_cast<Connections *>(self)->manager->clientGone = true;
            static_cast<Connections *>(self)->manager->clientClosed = true;
        },
        data);
    setCallback(
        callbacks->set_properties,
        [](SmsConn, SmPointer self, int count, SmProp **properties) {
            XsmpManager *owner = static_cast<Connections *>(self)->manager;
            for (int index = 0; index < count; ++index) {
                QList<QByteArray> values;
                for (int value = 0; value < properties[index]->num_vals; ++value) {
                    const SmPropValue &bytes = properties[index]->vals[value];
                    // Copied by length, not up to a terminator: a one-byte value of zero stays one
                    // byte long instead of becoming empty.
                    values.append(QByteArray(static_cast<const char *>(bytes.value), bytes.length));
                }
                owner->properties.insert(QByteArray(properties[index]->name), values);
                SmFreeProperty(properties[index]);
            }
            std::free(static_cast<void *>(properties));
        },
        data);
    setCallback(
        callbacks->delete_properties,
        [](SmsConn, SmPointer, int count, char **names) {
            for (int index = 0; index < count; ++index)
                std::free(names[index]);
            std::free(static_cast<void *>(names));
        },
        data);
    setCallback(
        callbacks->get_properties,
        [](SmsConn client, SmPointer) { SmsReturnProperties(client, 0, nullptr); }, data);
    return 1;
}

void XsmpManager::Connections::accept(int index)
{
    IceAcceptStatus status = IceAcceptFailure;
    IceConn accepted = IceAcceptConnection(listeners[index], &status);
    if (!accepted || status != IceAcceptSuccess)
        return;
    // Reached only after a successful accept, so a failed attempt leaves the present client alone.
    // The counts below restart with each connection.
    forgetClient();
    ice = accepted;
    manager->clientGone = false;
    manager->clientClosed = false;
    manager->savesDone = 0;
    manager->lastSaveSucceeded = false;
    manager->interactRequests = 0;
    manager->pingsAnswered = 0;
    manager->clientId.clear();
    manager->previousId.clear();
    manager->properties.clear();
    clientNotifier = new QSocketNotifier(IceConnectionNumber(ice), QSocketNotifier::Read, manager);
    QObject::connect(clientNotifier, &QSocketNotifier::activated, manager, [this] { process(); });
}

void XsmpManager::Connections::process()
{
    if (!ice)
        return;
    const IceProcessMessagesStatus status = IceProcessMessages(ice, nullptr, nullptr);
    // clientGone can have turned true during the call above, through the close_connection
    // callback.
    if (status != IceProcessMessagesSuccess || IceConnectionStatus(ice) == IceConnectIOError
        || manager->clientGone) {
        manager->clientGone = true;
        forgetClient();
    }
}

// May be called in any state, also twice in a row. The notifier goes before its socket is closed,
// and the session layer before the ICE connection beneath it.
void XsmpManager::Connections::forgetClient()
{
    delete clientNotifier;
    clientNotifier = nullptr;
    if (client)
        SmsCleanUp(client);
    client = nullptr;
    registered = false;
    if (ice) {
        // Without negotiation the close takes effect at once instead of waiting for the client to
        // agree.
        IceSetShutdownNegotiation(ice, False);
        IceCloseConnection(ice);
    }
    ice = nullptr;
}
