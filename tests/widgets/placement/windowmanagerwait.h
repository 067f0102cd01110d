#pragma once

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>

// Waits until `settled` holds, checking it after each event the window system sends (every X
// event, and every event Qt makes of them for `window`), not on a clock: a loaded machine only
// makes the wait longer. The deadline only ends a wait on a window manager that has died.
class WindowManagerWait final : public QObject, public QAbstractNativeEventFilter
{
public:
    static bool until(QWidget &window, const std::function<bool()> &settled)
    {
        if (settled())
            return true;
        WindowManagerWait wait(settled);
        window.installEventFilter(&wait);
        if (window.windowHandle())
            window.windowHandle()->installEventFilter(&wait);
        return wait.run();
    }

    bool nativeEventFilter(const QByteArray &, void *, qintptr *) override
    {
        scheduleCheck();
        return false;
    }

    bool eventFilter(QObject *, QEvent *) override
    {
        scheduleCheck();
        return false;
    }

private:
    explicit WindowManagerWait(const std::function<bool()> &settled)
        : m_settled(settled)
    { }

    bool run()
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
        QTimer::singleShot(std::chrono::minutes(1), &m_loop, &QEventLoop::quit);
        m_loop.exec();
        QCoreApplication::instance()->removeNativeEventFilter(this);
        return m_settled();
    }

    // After the event has been handled, so that the window's state shows it.
    void scheduleCheck()
    {
        if (m_checkPending)
            return;
        m_checkPending = true;
        QTimer::singleShot(0, this, [this] {
            m_checkPending = false;
            if (m_settled())
                m_loop.quit();
        });
    }

    std::function<bool()> m_settled;
    QEventLoop m_loop;
    bool m_checkPending = false;
};
