/*
 * Turns save requests, Die and stop signals into calls on the form, remembering the outcome of a
 * save made for a shutdown so that end() does not save twice.
 */
#include "app/sessionhookup.h"

#include "app/xsmpclient.h"
#include "widgets/calendar/tform1.h"

#include <QGuiApplication>

SessionHookup::SessionHookup(TForm1 &form, const QByteArray &managerAddress)
    : m_form(form)
    , m_client(new XsmpClient(managerAddress, qApp->sessionId(), this))
{
    connect(m_client, &XsmpClient::saveYourself, this, &SessionHookup::saveYourself);
    connect(m_client, &XsmpClient::shutdownCancelled, this, [this] { m_savedForEnd.reset(); });
    connect(m_client, &XsmpClient::die, this, &SessionHookup::end);
}

void SessionHookup::saveYourself(bool shutdown)
{
    const bool saved = m_form.FormSaveSession();
    m_client->saveYourselfDone(saved);
    // A failed save before the end is stored as false, not as empty: end() then reports the
    // failure through FormSessionEnded instead of saving again.
    m_savedForEnd = shutdown ? std::optional<bool>(saved) : std::nullopt;
}

void SessionHookup::end()
{
    // A stop signal right behind Die reaches the program before its event loop has returned.
    if (m_ended)
        return;
    m_ended = true;
    if (m_savedForEnd)
        m_form.FormSessionEnded(*m_savedForEnd);
    else
        m_form.FormEndSession();
}
