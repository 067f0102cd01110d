#pragma once

#include <QApplication>
#include <QMessageBox>

// Answers the next error box as soon as it is shown, and keeps what it said. It watches for the
// box's show event, so nothing is left waiting when no box ever appears: the test then finds the
// texts empty.
class FailureBoxWatcher : public QObject
{
public:
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;

    void answerNext()
    {
        m_armed = true;
        QApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (m_armed && box && event->type() == QEvent::Show) {
            m_armed = false;
            text = box->text();
            title = box->windowTitle();
            icon = box->icon();
            buttons = box->standardButtons();
            // Queued, so the box's modal run has begun; dropped if the box is gone by then.
            QMetaObject::invokeMethod(box, &QMessageBox::accept, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_armed = false;
};
