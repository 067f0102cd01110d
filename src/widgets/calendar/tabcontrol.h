#pragma once

#include <QWidget>

class QTabBar;

// A tab strip over one shared client area: choosing a tab changes what the area shows, not
// which page is visible.
class TabControl : public QWidget
{
    Q_OBJECT

public:
    // Every tab is tabWidth wide and the tab row tabRowHeight high, whatever the style's padding.
    TabControl(const QStringList &tabs, int tabWidth, int tabRowHeight, int clientMargin,
        QWidget *parent = nullptr);

    QTabBar *tabBar() const { return m_tabBar; }
    QWidget *clientArea() const { return m_clientArea; }

    int currentIndex() const;
    // Selects a tab without reporting a change.
    void setCurrentIndexQuietly(int index);
    // What a screen reader reads for a tab instead of its caption.
    void setTabAccessibleName(int index, const QString &name);

Q_SIGNALS:
    // The user selected another tab.
    void changed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTabBar *m_tabBar;
    QWidget *m_clientArea;
};
