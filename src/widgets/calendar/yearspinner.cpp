/*
 * Replaces the stock spin box's mouse handling with a hold of its own: a press records the button
 * and starts a one-shot timer, moves note whether the pointer is still on that button, and the
 * release ends the hold. Both the timer and the release step through the same function. Keys that
 * would edit the text are swallowed before the base class sees them.
 */
#include "widgets/calendar/yearspinner.h"

#include "widgets/accessiblefactory.h"
#include "widgets/calendar/yearspinneraccessible.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyleOptionSpinBox>

YearSpinner::YearSpinner(QWidget *parent)
    : QSpinBox(parent)
{
    installAccessibleFactory<YearSpinner, YearSpinnerAccessible>();
    lineEdit()->setReadOnly(true);
    m_repeatTimer.setSingleShot(true);
    connect(&m_repeatTimer, &QTimer::timeout, this, &YearSpinner::repeat);
}

// QSpinBox would write the number with the locale's digits; QString::number does not.
QString YearSpinner::textFromValue(int value) const
{
    return QString::number(value);
}

int YearSpinner::valueFromText(const QString &text) const
{
    return text.toInt();
}

QValidator::State YearSpinner::validate(QString &text, int &) const
{
    if (text.isEmpty())
        return QValidator::Intermediate;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return QValidator::Invalid;
    }
    bool ok = false;
    // A number too large for int fails here and counts as Intermediate, like one outside the
    // range.
    const int value = text.toInt(&ok);
    return ok && value >= minimum() && value <= maximum() ? QValidator::Acceptable
                                                          : QValidator::Intermediate;
}

void YearSpinner::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)) {
        event->accept();
        return;
    }
    const QString text = event->text();
    // Backspace carries a control character, which isPrint() rejects, so it is named by its key.
    const bool typing = event->key() == Qt::Key_Backspace || (!text.isEmpty() && text[0].isPrint());
    if (typing) {
        QApplication::beep();
        event->accept();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

void YearSpinner::mousePressEvent(QMouseEvent *event)
{
    const QStyle::SubControl button = buttonAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton
        || (button != QStyle::SC_SpinBoxUp && button != QStyle::SC_SpinBoxDown)) {
        QSpinBox::mousePressEvent(event);
        return;
    }
    // Nothing steps yet: held for 650 ms, the button steps at about 400, 500 and 600 ms, and a
    // fourth time on release.
    m_heldButton = button;
    m_pointerOnHeldButton = true;
    m_repeatTimer.start(repeatDelay);
    event->accept();
}

void YearSpinner::mouseMoveEvent(QMouseEvent *event)
{
    if (m_heldButton == QStyle::SC_None) {
        QSpinBox::mouseMoveEvent(event);
        return;
    }
    m_pointerOnHeldButton = buttonAt(event->position().toPoint()) == m_heldButton;
    event->accept();
}

void YearSpinner::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_heldButton == QStyle::SC_None || event->button() != Qt::LeftButton) {
        QSpinBox::mouseReleaseEvent(event);
        return;
    }
    m_repeatTimer.stop();
    if (buttonAt(event->position().toPoint()) == m_heldButton)
        stepHeldButton();
    // Cleared only after the step, which reads its direction from it.
    m_heldButton = QStyle::SC_None;
    event->accept();
}

QStyle::SubControl YearSpinner::buttonAt(QPoint position) const
{
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->hitTestComplexControl(QStyle::CC_SpinBox, &option, position, this);
}

void YearSpinner::stepHeldButton()
{
    stepBy(m_heldButton == QStyle::SC_SpinBoxUp ? 1 : -1);
}

void YearSpinner::repeat()
{
    if (m_heldButton == QStyle::SC_None)
        return;
    if (m_pointerOnHeldButton)
        stepHeldButton();
    // Restarted even with the pointer off the button, so that stepping resumes when it returns.
    m_repeatTimer.start(repeatInterval);
}
