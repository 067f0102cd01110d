#pragma once

#include <QAccessibleWidget>
#include <QHash>

class QTabBar;

// The month tab strip as screen readers read it: a page tab list whose children are its tabs and
// nothing else (Qt's own also counts the strip's two scroll buttons, hidden or not, so a screen
// reader says "12 of 14"). The list is named by its current tab, each tab by its accessible name
// or caption; a tab is selected while current and focused while the strip has the focus, and its
// press action chooses it as a click does.
class TabBarAccessible final : public QAccessibleWidget
{
public:
    explicit TabBarAccessible(QTabBar *tabBar);
    ~TabBarAccessible() override;

    QTabBar *tabBar() const;
    QString tabName(int index) const;

    QString text(QAccessible::Text kind) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

private:
    // Made once per tab and kept, so a screen reader meets the same object for the same tab.
    mutable QHash<int, QAccessible::Id> m_tabs;
};
