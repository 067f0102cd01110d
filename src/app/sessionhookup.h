#pragma once

#include <QObject>
#include <optional>

class TForm1;
class XsmpClient;

// Ties the program to the end of the desktop session, however it comes: the session manager's
// save requests and Die (over XSMP), or a stop signal. With the option on, a session end saves
// exactly once, as closing the window does, and never shows a dialog. A save request, a
// checkpoint or the save before the end, of any type, saves and the program runs on; its answer
// tells the manager whether the save succeeded. The end itself (Die, or SIGTERM, SIGINT, SIGHUP)
// saves unless the save before the end already did, and ends the program at once with status 1
// when that save was refused.
class SessionHookup : public QObject
{
    Q_OBJECT

public:
    // `managerAddress` is the SESSION_MANAGER the program was started with; empty for none.
    SessionHookup(TForm1 &form, const QByteArray &managerAddress);

    // The session ends now.
    void end();

private:
    void saveYourself(bool shutdown);

    TForm1 &m_form;
    XsmpClient *m_client = nullptr;
    // Set by the save before the end: whether it succeeded. A cancelled shutdown or a later
    // checkpoint clears it, since the state may change again before the end.
    std::optional<bool> m_savedForEnd;
    bool m_ended = false;
};
