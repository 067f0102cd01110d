#pragma once

#include <QAccessibleWidget>

class YearSpinner;

// The year spinner as screen readers read it: a spin button whose value is the year, set through
// the value as the buttons set it, and whose text is read-only, since a typed key changes nothing
// (a screen reader that took it for editable would echo keys that never arrive in the text).
class YearSpinnerAccessible final : public QAccessibleWidget,
                                    public QAccessibleValueInterface,
                                    public QAccessibleTextInterface
{
public:
    explicit YearSpinnerAccessible(YearSpinner *spinner);

    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    // The number is the spinner's own text: its edit field is no child of its own.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleValueInterface
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant &value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

    // QAccessibleTextInterface, over the shown number; nothing in it can be selected, and its
    // caret stays at its start.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override;
    void setCursorPosition(int) override { }
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int, int) override { }
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    YearSpinner *spinner() const;
    QString shownText() const;
};
