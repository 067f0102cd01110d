#include "widgets/calendar/yearspinneraccessible.h"

#include "widgets/calendar/yearspinner.h"

#include <QLineEdit>

YearSpinnerAccessible::YearSpinnerAccessible(YearSpinner *spinner)
    : QAccessibleWidget(spinner, QAccessible::SpinBox)
{ }

YearSpinner *YearSpinnerAccessible::spinner() const
{
    return static_cast<YearSpinner *>(widget());
}

QString YearSpinnerAccessible::shownText() const
{
    return spinner()->lineEdit()->text();
}

QString YearSpinnerAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value)
        return shownText();
    return QAccessibleWidget::text(kind);
}

QAccessible::State YearSpinnerAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.editable = false;
    return state;
}

void *YearSpinnerAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface *>(this);
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QVariant YearSpinnerAccessible::currentValue() const
{
    return spinner()->value();
}

void YearSpinnerAccessible::setCurrentValue(const QVariant &value)
{
    spinner()->setValue(value.toInt());
}

QVariant YearSpinnerAccessible::maximumValue() const
{
    return spinner()->maximum();
}

QVariant YearSpinnerAccessible::minimumValue() const
{
    return spinner()->minimum();
}

QVariant YearSpinnerAccessible::minimumStepSize() const
{
    return spinner()->singleStep();
}

void YearSpinnerAccessible::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
}

int YearSpinnerAccessible::cursorPosition() const
{
    // The number is read as a whole, from its start. The edit's own caret jumps to the end and
    // back each time a step rewrites the number, which screen readers would read as the caret
    // moving and say the number a second time, after the value change that says it once.
    return 0;
}

QString YearSpinnerAccessible::text(int startOffset, int endOffset) const
{
    const QString shown = shownText();
    const int start = qBound(0, startOffset, int(shown.size()));
    const int end = endOffset < 0 ? int(shown.size()) : qBound(start, endOffset, int(shown.size()));
    return shown.mid(start, end - start);
}

int YearSpinnerAccessible::characterCount() const
{
    return int(shownText().size());
}

QRect YearSpinnerAccessible::characterRect(int offset) const
{
    const QLineEdit *edit = spinner()->lineEdit();
    const QString shown = shownText();
    if (offset < 0 || offset >= shown.size())
        return QRect();
    // The edit draws its text a frame's margin in from the side it is aligned to.
    constexpr int textMargin = 2;
    const QFontMetrics metrics(edit->font());
    const QRect area = edit->contentsRect().adjusted(textMargin, 0, -textMargin, 0);
    const int textWidth = metrics.horizontalAdvance(shown);
    int left = area.left();
    if (edit->alignment() & Qt::AlignRight)
        left = area.right() + 1 - textWidth;
    else if (edit->alignment() & Qt::AlignHCenter)
        left = area.center().x() - textWidth / 2;
    const int top = area.top() + (area.height() - metrics.height()) / 2;
    const QRect character(left + metrics.horizontalAdvance(shown.left(offset)), top,
        metrics.horizontalAdvance(shown.at(offset)), metrics.height());
    return QRect(edit->mapToGlobal(character.topLeft()), character.size());
}

int YearSpinnerAccessible::offsetAtPoint(const QPoint &point) const
{
    for (int offset = 0; offset < characterCount(); ++offset) {
        if (characterRect(offset).contains(point))
            return offset;
    }
    return -1;
}

QString YearSpinnerAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One run without attributes over the whole number.
    const bool inside = offset >= 0 && offset < characterCount();
    *startOffset = inside ? 0 : -1;
    *endOffset = inside ? characterCount() : -1;
    return QString();
}
