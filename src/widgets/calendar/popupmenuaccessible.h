#pragma once

#include <QAccessibleWidget>

class QMenu;

// The pop-up menu as screen readers read it. Qt's own menu items are menu items whatever they
// are, and Qt 6.4 does not tell screen readers that an item can be checked: an unchecked "Save
// Settings on Exit" then sounds like a command. Here a check item is a check box, which every
// screen reader says checked or not checked, and each change of its mark is told as it happens,
// so the new state of "Page Mode" is heard when the item is chosen. The other items and the
// separators stay as Qt shows them.
class PopupMenuAccessible final : public QAccessibleWidget
{
public:
    explicit PopupMenuAccessible(QMenu *menu);

    QMenu *menu() const;

    QString text(QAccessible::Text kind) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
};

// Makes screen readers see every QMenu of the program, and its items, as above.
void installPopupMenuAccessibleFactory();
