#pragma once

#include <QObject>

class QGuiApplication;
class TForm1;

// Ties the program to the desktop's session manager (XSMP, which Qt's X11 platform speaks when
// SESSION_MANAGER is set). A save request, whether a checkpoint or the save before the session
// ends, saves when the option is on and leaves the program running. The manager's Die, which Qt
// turns into a quit of the application, ends it at once: the session's save is done, so nothing
// is saved twice and no dialog holds the end. If the manager itself goes away, the program runs
// on without one.
class SessionHookup : public QObject
{
    Q_OBJECT

public:
    SessionHookup(QGuiApplication &application, TForm1 &form);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QGuiApplication &m_application;
    TForm1 &m_form;
};
