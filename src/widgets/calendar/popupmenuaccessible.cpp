/*
 * Lets screen readers walk a pop-up menu, whose items are actions and not widgets. One factory
 * serves both: a QMenu gets an interface with its actions as children, and an action whose parent
 * is a menu gets an item interface. The menu side builds no items itself but asks Qt for an
 * action's interface, which leads to the factory the first time. Items read their state live, and
 * toggling an action sends an event.
 */
#include "widgets/calendar/popupmenuaccessible.h"

#include "widgets/accessiblefactory.h"
#include "widgets/calendar/drawnitemaccessible.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace {

// One item of a pop-up menu, made once per action and kept by Qt with it. Its mark, caption and
// place are read from the action and the menu each time.
class MenuItemAccessible final : public DrawnItemAccessible<QMenu>
{
public:
    MenuItemAccessible(QMenu *menu, QAction *action)
        : DrawnItemAccessible(menu)
        , m_action(action)
    {
        // Told on every change of the mark, whoever makes it: the screen reader, which still
        // has this item in hand while the chosen menu closes, says the new state.
        QObject::connect(action, &QAction::toggled, action, [action] {
            // Looked up at each toggle, as the connection lives as long as the action and must not
            // rely on this interface.
            QAccessibleInterface *item = QAccessible::queryAccessibleInterface(action);
            if (!item)
                return;
            // The flag says which state changed, not its new value: checking and unchecking send
            // the same event, and state() gives the result.
            QAccessible::State changed;
            changed.checked = true;
            QAccessibleStateChangeEvent event(item, changed);
            QAccessible::updateAccessibility(&event);
        });
    }

    // Both pointers turn null when their object is destroyed, so the methods below test this
    // before using either.
    bool isValid() const override { return owner() && m_action; }
    QObject *object() const override { return m_action; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid() || kind != QAccessible::Name)
            return QString();
        // Drops the mnemonic marks from a copy: "&Open" is read as "Open", and the action keeps
        // its text.
        return m_action->text().remove(u'&');
    }
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        // The geometry is in the menu's coordinates; only the corner needs mapping to the screen.
        const QRect item = owner()->actionGeometry(m_action);
        return QRect(owner()->mapToGlobal(item.topLeft()), item.size());
    }
    QAccessible::Role role() const override
    {
        if (!isValid())
            return QAccessible::NoRole;
        if (m_action->isSeparator())
            return QAccessible::Separator;
        return m_action->isCheckable() ? QAccessible::CheckBox : QAccessible::MenuItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.invisible = !owner()->isVisible() || !m_action->isVisible();
        state.disabled = m_action->isSeparator() || !m_action->isEnabled();
        state.focusable = !m_action->isSeparator();
        state.focused = owner()->activeAction() == m_action;
        state.checkable = m_action->isCheckable();
        state.checked = m_action->isChecked();
        return state;
    }
    QStringList actionNames() const override
    {
        if (!isValid() || m_action->isSeparator())
            return {};
        // Exactly one name is offered, so doAction() ignores a press on a checkable item and a
        // toggle on a plain one.
        return {m_action->isCheckable() ? toggleAction() : pressAction()};
    }
    void doAction(const QString &name) override
    {
        if (isValid() && m_action->isEnabled() && actionNames().contains(name))
            m_action->trigger();
    }

private:
    QPointer<QAction> m_action;
};

QAccessibleInterface *popupMenuAccessibleFor(const QString &className, QObject *object)
{
    if (className == QLatin1String("QMenu") && object && object->isWidgetType())
        return new PopupMenuAccessible(static_cast<QMenu *>(object));
    // Asked for the items that PopupMenuAccessible::child() hands out.
    if (className == QLatin1String("QAction") && object) {
        // An action that is shown in a menu but has another parent gets null here.
        if (auto *menu = qobject_cast<QMenu *>(object->parent()))
            return new MenuItemAccessible(menu, static_cast<QAction *>(object));
    }
    return nullptr;
}

} // namespace

PopupMenuAccessible::PopupMenuAccessible(QMenu *menu)
    : QAccessibleWidget(menu, QAccessible::PopupMenu)
{ }

QMenu *PopupMenuAccessible::menu() const
{
    return static_cast<QMenu *>(widget());
}

QString PopupMenuAccessible::text(QAccessible::Text kind) const
{
    // The window title stands in only for an empty name; other kinds of text may stay empty.
    const QString text = QAccessibleWidget::text(kind);
    return text.isEmpty() && kind == QAccessible::Name ? menu()->windowTitle() : text;
}

int PopupMenuAccessible::childCount() const
{
    // Separators and hidden actions count too, which keeps the indexes in step with child() and
    // indexOfChild().
    return int(menu()->actions().size());
}

QAccessibleInterface *PopupMenuAccessible::child(int index) const
{
    const QList<QAction *> actions = menu()->actions();
    return index >= 0 && index < actions.size()
        ? QAccessible::queryAccessibleInterface(actions.at(index))
        : nullptr;
}

int PopupMenuAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // An interface for anything but an action casts to null, which is not in the list and gives
    // -1.
    return child ? int(menu()->actions().indexOf(qobject_cast<QAction *>(child->object()))) : -1;
}

QAccessibleInterface *PopupMenuAccessible::childAt(int x, int y) const
{
    QAction *action = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
    return action && !action->isSeparator() ? QAccessible::queryAccessibleInterface(action)
                                            : nullptr;
}

QAccessibleInterface *PopupMenuAccessible::focusChild() const
{
    // The same active action sets the focused state in the item, so the two agree.
    QAction *active = menu()->activeAction();
    return active ? QAccessible::queryAccessibleInterface(active) : nullptr;
}

void installPopupMenuAccessibleFactory()
{
    installAccessibleFactoryOnce<&popupMenuAccessibleFor>();
}
