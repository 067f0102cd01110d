/*
 * Answers screen readers' questions about a tab strip and its tabs. The strip's object makes a
 * child for a tab when first asked for that index, registers it with QAccessible and keeps the id,
 * so later lookups, hit tests and focus queries all go through child(). A tab object stores just
 * its index: its name comes back through the parent's tabName(), its place and state straight from
 * the QTabBar.
 */
#include "widgets/calendar/tabcontrolaccessible.h"

#include "widgets/calendar/drawnitemaccessible.h"

#include <QTabBar>

namespace {

// One tab. It holds only its place: what it says is read from the strip each time.
class TabAccessible final : public DrawnItemAccessible<QTabBar>
{
public:
    TabAccessible(QTabBar *tabBar, int index)
        : DrawnItemAccessible(tabBar)
        , m_index(index)
    { }

    // An object can outlive its tab: with 12 tabs index 11 is valid, and once one is removed 11 <
    // 11 fails.
    bool isValid() const override { return owner() && m_index < owner()->count(); }
    QObject *object() const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        // The cast needs the parent to be a TabBarAccessible; the pointer is used only once
        // isValid() has passed.
        auto *list = static_cast<TabBarAccessible *>(parent());
        return isValid() && kind == QAccessible::Name ? list->tabName(m_index) : QString();
    }
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QRect tab = owner()->tabRect(m_index);
        // tabRect() is in the strip's coordinates, while accessibility rectangles are in screen
        // coordinates.
        return QRect(owner()->mapToGlobal(tab.topLeft()), tab.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        const bool current = m_index == owner()->currentIndex();
        state.selectable = true;
        state.selected = current;
        state.focusable = true;
        // The keyboard focus belongs to the strip as a whole, so its current tab stands in for it.
        state.focused = current && owner()->hasFocus();
        state.disabled = !owner()->isTabEnabled(m_index);
        state.invisible = !owner()->isVisible() || !owner()->isTabVisible(m_index);
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (isValid() && name == pressAction() && owner()->isTabEnabled(m_index))
            owner()->setCurrentIndex(m_index);
    }

private:
    int m_index;
};

} // namespace

TabBarAccessible::TabBarAccessible(QTabBar *tabBar)
    : QAccessibleWidget(tabBar, QAccessible::PageTabList)
{ }

TabBarAccessible::~TabBarAccessible()
{
    // Registration in child() gave the objects to QAccessible's cache, so they are deleted by id.
    for (const QAccessible::Id id : std::as_const(m_tabs))
        QAccessible::deleteAccessibleInterface(id);
}

QTabBar *TabBarAccessible::tabBar() const
{
    return static_cast<QTabBar *>(widget());
}

QString TabBarAccessible::tabName(int index) const
{
    const QString name = tabBar()->accessibleTabName(index);
    // Without an accessible name the caption serves, less its mnemonic mark: "&May" is read as
    // "May".
    return name.isEmpty() ? tabBar()->tabText(index).remove(u'&') : name;
}

QString TabBarAccessible::text(QAccessible::Text kind) const
{
    // Read as the tab it is on, as the toolkit's own strip is.
    if (kind == QAccessible::Name && tabBar()->currentIndex() >= 0)
        return tabName(tabBar()->currentIndex());
    return QAccessibleWidget::text(kind);
}

int TabBarAccessible::childCount() const
{
    return tabBar()->count();
}

QAccessibleInterface *TabBarAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    const auto found = m_tabs.constFind(index);
    if (found != m_tabs.constEnd())
        return QAccessible::accessibleInterface(*found);
    auto *made = new TabAccessible(tabBar(), index);
    m_tabs.insert(index, QAccessible::registerAccessibleInterface(made));
    return made;
}

int TabBarAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    for (int index = 0; index < childCount(); ++index) {
        // Comparing pointers works because child() returns the registered object again for a known
        // index.
        if (this->child(index) == child)
            return index;
    }
    return -1;
}

QAccessibleInterface *TabBarAccessible::childAt(int x, int y) const
{
    const int index = tabBar()->tabAt(tabBar()->mapFromGlobal(QPoint(x, y)));
    return index >= 0 ? child(index) : nullptr;
}

QAccessibleInterface *TabBarAccessible::focusChild() const
{
    // With no current tab the index is -1, which child() answers with null.
    return tabBar()->hasFocus() ? child(tabBar()->currentIndex()) : nullptr;
}
