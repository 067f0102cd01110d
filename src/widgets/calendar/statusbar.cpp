#include "widgets/calendar/statusbar.h"

#include "widgets/accessiblefactory.h"
#include "widgets/calendar/statusbarpanel.h"

#include <QSizeGrip>

StatusBar::StatusBar(int firstPanelWidth, QWidget *parent)
    : QWidget(parent)
    , m_firstPanelWidth(firstPanelWidth)
    , m_panels{new StatusBarPanel(Qt::AlignCenter, this),
          new StatusBarPanel(Qt::AlignLeft | Qt::AlignVCenter, this)}
    , m_sizeGrip(new QSizeGrip(this))
{
    // Screen readers find the bar by its role: Orca's "speak status bar" command reads its panels.
    installAccessibleFactory<StatusBar, AccessibleWithRole<QAccessible::StatusBar>>();
}

StatusBarPanel *StatusBar::panel(int index) const
{
    return m_panels[index];
}

void StatusBar::resizeEvent(QResizeEvent *)
{
    const int gap = 2;
    const QSize grip = m_sizeGrip->sizeHint();
    m_sizeGrip->setGeometry(
        width() - grip.width(), height() - grip.height(), grip.width(), grip.height());
    m_panels[0]->setGeometry(0, gap, m_firstPanelWidth, height() - gap);
    const int secondLeft = m_firstPanelWidth + gap;
    m_panels[1]->setGeometry(
        secondLeft, gap, qMax(0, width() - secondLeft - grip.width()), height() - gap);
}
