/*
 * Presents a QTabBar to assistive tools as a list with one child object per tab. The list creates
 * each child on first request, registers it with Qt's accessibility cache and keeps only the id,
 * which later requests turn back into the same object. A child stores no text or state: it asks
 * the strip for these on each call, and goes back through its parent list for its name. Children
 * are keyed by position, not by tab identity.
 */
#include "widgets/calendar/tabcontrolaccessible.h"

#include <QPointer>
#include <QTabBar>

namespace {

// One tab. It holds only its place: what it says is read from the strip each time.
class TabAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    TabAccessible(QTabBar *tabBar, int index)
        : m_tabBar(tabBar)
        , m_index(index)
    { }

    // Fails once the strip is destroyed, which clears the QPointer, or once it has too few tabs:
    // with 12 tabs, index 11 is valid and 12 is not. The index is never negative, because child()
    // rejects that before making a tab.
    bool isValid() const override { return m_tabBar && m_index < m_tabBar->count(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        // A tab has no QObject of its own, so its window has to come from the list.
        const QAccessibleInterface *list = parent();
        return list ? list->window() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        return m_tabBar ? QAccessible::queryAccessibleInterface(m_tabBar.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text kind) const override
    {
        // The cast holds only while the interface registered for the strip is a TabBarAccessible.
        // It is dereferenced only after isValid() has passed.
        auto *list = static_cast<TabBarAccessible *>(parent());
        return isValid() && kind == QAccessible::Name ? list->tabName(m_index) : QString();
    }
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QRect tab = m_tabBar->tabRect(m_index);
        // tabRect() is in the strip's coordinates, while accessibility rectangles are in screen
        // coordinates.
        return QRect(m_tabBar->mapToGlobal(tab.topLeft()), tab.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        const bool current = m_index == m_tabBar->currentIndex();
        state.selectable = true;
        state.selected = current;
        state.focusable = true;
        state.focused = current && m_tabBar->hasFocus();
        state.disabled = !m_tabBar->isTabEnabled(m_index);
        state.invisible = !m_tabBar->isVisible() || !m_tabBar->isTabVisible(m_index);
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface
            ? static_cast<QAccessibleActionInterface *>(this)
            : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (isValid() && name == pressAction() && m_tabBar->isTabEnabled(m_index))
            m_tabBar->setCurrentIndex(m_index);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QTabBar> m_tabBar;
    int m_index;
};

} // namespace

TabBarAccessible::TabBarAccessible(QTabBar *tabBar)
    : QAccessibleWidget(tabBar, QAccessible::PageTabList)
{ }

TabBarAccessible::~TabBarAccessible()
{
    // Registration handed the tab objects to Qt's cache, so they are deleted through their ids,
    // not by pointer.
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
    // Drops the mnemonic marker, so a caption "&May" is read as "May".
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
    // The range check comes first, so an entry kept for a tab that no longer exists is not handed
    // out.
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
        // Comparing pointers works because child() returns the same object each time; the search
        // may create tabs not yet asked for.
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
