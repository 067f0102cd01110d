#pragma once

#include <QByteArray>
#include <QObject>
#include <memory>

// The program's own connection to the desktop's session manager over XSMP (libSM). Qt's X11
// platform would answer the manager in its own way: a Local save request never reaches the
// program, a refused save can be reported only by asking for a dialog and cancelling the
// shutdown, and Die arrives as a quit that runs the close sequence. Here every message reaches
// the program as it is, and the answer to a save request says whether it succeeded.
class XsmpClient : public QObject
{
    Q_OBJECT

public:
    // Connects to the manager at `address` (the value of SESSION_MANAGER), taking back the
    // client id of a restarted session when there is one. Without a manager, or when it cannot
    // be reached, the client stays unconnected and says why on standard error.
    XsmpClient(const QByteArray &address, const QString &previousId, QObject *parent = nullptr);
    ~XsmpClient() override;

    // The answer to the save request that saveYourself() announced.
    void saveYourselfDone(bool success);

Q_SIGNALS:
    // A save request of any type: a checkpoint, or (shutdown) the save before the session ends.
    void saveYourself(bool shutdown);
    void shutdownCancelled();
    void die();

private:
    struct Connection;

    void processMessages();
    void closeConnection();

    std::unique_ptr<Connection> m_connection;
};

// Reads SESSION_MANAGER and removes it from the environment before the application object is
// made, so that Qt opens no connection of its own beside the program's.
QByteArray takeSessionManagerAddress();
