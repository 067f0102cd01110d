#pragma once

#include <QString>
#include <exception>

// The program's failures are exceptions carrying the text the user is shown. They are caught at
// the edge of each event handler (see defaulthandler.h), never inside Qt's event loop.
class Failure : public std::exception
{
public:
    explicit Failure(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    { }
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
