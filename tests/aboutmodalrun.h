#pragma once

#include "widgets/about/showabout.h"
#include "widgets/about/tform2.h"
#include "widgets/calendar/tform1.h"

#include <QAction>
#include <QApplication>
#include <QObject>
#include <QTimerEvent>
#include <functional>
#include <utility>

// Calls an action once from the event loop that runs next, here the modal one. A timer event,
// so no slot object is involved that static analysis would take for a leak.
class InNextEventLoop : public QObject
{
public:
    explicit InNextEventLoop(std::function<void()> action)
        : m_action(std::move(action))
    {
        startTimer(0);
    }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        killTimer(event->timerId());
        m_action();
    }

private:
    std::function<void()> m_action;
};

// What the About window's modal run looked like from inside; filled in once it has ended.
struct ModalRun
{
    bool visible = false;
    QWidget *activeModal = nullptr;
    bool closedByAction = false;
};

// Begins the About window's modal run with `start` (ShowAbout, or the main window's "About"
// item) and calls `whileShown` from inside it. Should that leave the window open, as a failed
// check does, the window is closed afterwards, so that the test reports instead of hanging.
inline ModalRun runAboutModally(
    TForm2 &about, const std::function<void()> &start, const std::function<void()> &whileShown)
{
    ModalRun run;
    const InNextEventLoop inside([&] {
        run.visible = about.isVisible();
        run.activeModal = QApplication::activeModalWidget();
        whileShown();
        run.closedByAction = !about.isVisible();
        if (about.isVisible())
            about.Button1Click();
    });
    start();
    return run;
}

// Runs "About" from the main window's menu, as the user opens it, and calls `whileShown` from
// inside its modal run.
inline ModalRun showAboutWhile(
    TForm1 &mainWindow, TForm2 &about, const std::function<void()> &whileShown)
{
    const auto start = [&] { mainWindow.About1->trigger(); };
    return runAboutModally(about, start, whileShown);
}

// Runs ShowAbout itself and calls `whileShown` from inside its modal run.
inline ModalRun showAboutWhile(TForm2 &about, const std::function<void()> &whileShown)
{
    const auto start = [&] { ShowAbout(about); };
    return runAboutModally(about, start, whileShown);
}
