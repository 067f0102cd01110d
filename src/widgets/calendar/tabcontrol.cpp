/*
 * Builds a row of equally sized tabs above a client area and draws the style's tab frame around
 * that area. The tab bar holds the current index and the tab names; the outer widget passes on its
 * changes and offers a silent way to set the index. The tab bar paints itself, shape first and
 * then text, while the frame is painted by the parent behind both children.
 */
#include "widgets/calendar/tabcontrol.h"

#include "widgets/accessiblefactory.h"
#include "widgets/calendar/tabcontrolaccessible.h"

#include <QAccessible>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>
#include <QVBoxLayout>

namespace {
// Q_OBJECT gives the class its own name, by which the accessibility factory recognises it.
class FixedWidthTabBar : public QTabBar
{
    Q_OBJECT

public:
    FixedWidthTabBar(QSize tabSize, QWidget *parent)
        : QTabBar(parent)
        , m_tabSize(tabSize)
    {
        setFixedHeight(tabSize.height());
    }

protected:
    QSize tabSizeHint(int) const override { return m_tabSize; }
    // Equal to the normal hint, so tabs are not squeezed below the fixed width when space is
    // short.
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

    // The style's padding leaves no room for the text in a narrow fixed-width tab, so the shape
    // is the style's and the text is centred over it; the current tab goes last, on top.
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        for (int index = 0; index < count(); ++index) {
            if (index != currentIndex())
                paintTab(painter, index);
        }
        if (currentIndex() >= 0)
            paintTab(painter, currentIndex());
    }

private:
    void paintTab(QStylePainter &painter, int index) const
    {
        QStyleOptionTab option;
        initStyleOption(&option, index);
        // The text is taken out before the style draws, then drawn over the tab's full rectangle
        // instead of the padded text area.
        const QString text = option.text;
        option.text.clear();
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        painter.drawItemText(option.rect, Qt::AlignCenter, option.palette, isTabEnabled(index),
            text, QPalette::WindowText);
    }

    QSize m_tabSize;
};
} // namespace

TabControl::TabControl(
    const QStringList &tabs, int tabWidth, int tabRowHeight, int clientMargin, QWidget *parent)
    : QWidget(parent)
    , m_tabBar(new FixedWidthTabBar(QSize(tabWidth, tabRowHeight), this))
    , m_clientArea(new QWidget(this))
{
    installAccessibleFactory<FixedWidthTabBar, TabBarAccessible>();
    // The line under the tabs would double the frame that paintEvent draws.
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    m_tabBar->setUsesScrollButtons(false);
    // initStyleOption would otherwise shorten the text to the room the style's padding leaves.
    m_tabBar->setElideMode(Qt::ElideNone);
    for (const QString &tab : tabs)
        m_tabBar->addTab(tab);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabBar);
    // The stretch gives all spare height to the client area; the tab row keeps its own.
    layout->addWidget(m_clientArea, 1);
    auto *clientLayout = new QVBoxLayout(m_clientArea);
    clientLayout->setContentsMargins(clientMargin, clientMargin, clientMargin, clientMargin);
    clientLayout->setSpacing(0);

    // Connected after the tabs are added: the first one becomes current at once, and that is not
    // reported as a change.
    connect(m_tabBar, &QTabBar::currentChanged, this, &TabControl::changed);
}

int TabControl::currentIndex() const
{
    // Gives -1 when there are no tabs.
    return m_tabBar->currentIndex();
}

void TabControl::setCurrentIndexQuietly(int index)
{
    // Holds back currentChanged, and so changed, until the function returns; the tab bar still
    // switches.
    const QSignalBlocker blocker(m_tabBar);
    m_tabBar->setCurrentIndex(index);
}

void TabControl::setTabAccessibleName(int index, const QString &name)
{
    // An unchanged name sends no event, so screen readers are not told of it again.
    if (m_tabBar->accessibleTabName(index) == name)
        return;
    m_tabBar->setAccessibleTabName(index, name);
    // Sent after the new name is stored, since a listener may read it at once; the child index
    // says which tab it concerns.
    QAccessibleEvent event(m_tabBar, QAccessible::NameChanged);
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

void TabControl::paintEvent(QPaintEvent *)
{
    QStyleOptionTabWidgetFrame option;
    option.initFrom(this);
    // The frame surrounds the client area only. Its geometry is already in this widget's
    // coordinates, as it is a direct child.
    option.rect = m_clientArea->geometry();
    option.tabBarSize = m_tabBar->size();
    option.shape = m_tabBar->shape();
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, this);
}

#include "tabcontrol.moc"
