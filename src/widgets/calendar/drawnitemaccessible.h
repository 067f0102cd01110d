#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>

// What screen readers see of an item a widget draws itself, with no widget of its own (a tab, a
// menu item): a child of the widget's own accessible, in its window, with no children, whose text
// is read, never set, and which can be acted on. What it says, where it is and what it does are
// the item's.
template <typename Owner>
class DrawnItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    explicit DrawnItemAccessible(Owner *owner)
        : m_owner(owner)
    { }

    QWindow *window() const override
    {
        const QAccessibleInterface *drawnBy = parent();
        return drawnBy ? drawnBy->window() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        return m_owner ? QAccessible::queryAccessibleInterface(m_owner.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override { }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface
            ? static_cast<QAccessibleActionInterface *>(this)
            : nullptr;
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

protected:
    // The widget that draws the item; null once it is gone.
    Owner *owner() const { return m_owner.data(); }

private:
    QPointer<Owner> m_owner;
};
