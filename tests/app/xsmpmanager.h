#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <cstdint>
#include <memory>

// A small X session manager for tests, built on libSM: it listens on a local socket, registers
// one client at a time (giving a restarted one its id back), sends it save requests and Die, and
// records what the client answers and the properties it sets.
// Everything runs on the thread's event loop, so tests wait on it with QTRY_*.
class XsmpManager : public QObject
{
    Q_OBJECT

public:
    // The save types of XSMP; the X11 headers stay out of this one, since they define Status.
    enum class SaveType : std::uint8_t { Global = 0, Local = 1, Both = 2 };

    XsmpManager();
    ~XsmpManager() override;

    // Empty when the manager could not listen; otherwise the value for SESSION_MANAGER.
    const QByteArray &address() const { return m_address; }
    const QString &error() const { return m_error; }

    bool hasClient() const;
    // A save request as xsm sends it: a checkpoint (shutdown false) or the save before the end.
    // Interaction allowed, as xsm asks. Without a registered client these do nothing.
    void requestSave(SaveType type, bool shutdown);
    void die();
    // After the save before the end: the user called the end off.
    void cancelShutdown();
    // The manager goes away: the client's connection breaks without a word.
    void breakConnection();
    // An ICE ping, which the client's ICE library answers whenever its event loop reads the
    // connection: an answer says the client runs.
    void ping();

    // What the current client answered, counted from its connection.
    int savesDone = 0;
    bool lastSaveSucceeded = false;
    int interactRequests = 0;
    int pingsAnswered = 0;
    // The client closed its end or its connection broke.
    bool clientGone = false;
    // It said so first (CloseConnection), as a client does that ends on purpose.
    bool clientClosed = false;
    // The id the client registered with (the one it asked for back, if any) and the
    // properties it set, each a list of values.
    QByteArray clientId;
    QByteArray previousId;
    QMap<QByteArray, QList<QByteArray>> properties;

private:
    struct Connections;
    std::unique_ptr<Connections> m_connections;
    QByteArray m_address;
    QString m_error;
};
