/*
 * Places two text panels and a size grip by hand at each resize, and hands out the panels so that
 * their text can be set from outside.
 */
#include "widgets/calendar/statusbar.h"

#include "widgets/accessiblefactory.h"
#include "widgets/calendar/statusbarpanel.h"

#include <QSizeGrip>

StatusBar::StatusBar(int monthPanelWidth, QWidget *parent)
    : QWidget(parent)
    , m_monthPanelWidth(monthPanelWidth)
    , m_monthPanel(new StatusBarPanel(Qt::AlignCenter, this))
    , m_timePanel(new StatusBarPanel(Qt::AlignLeft | Qt::AlignVCenter, this))
    , m_sizeGrip(new QSizeGrip(this))
{
    // Screen readers find the bar by its role: Orca's "speak status bar" command reads its panels.
    installAccessibleFactory<StatusBar, AccessibleWithRole<QAccessible::StatusBar>>();
}

StatusBarPanel *StatusBar::panel(calendar::CalendarView::StatusPanel which) const
{
    // Any value other than MonthPanel gives the time panel.
    return which == calendar::CalendarView::MonthPanel ? m_monthPanel : m_timePanel;
}

void StatusBar::resizeEvent(QResizeEvent *)
{
    const int gap = 2;
    const QSize grip = m_sizeGrip->sizeHint();
    m_sizeGrip->setGeometry(
        width() - grip.width(), height() - grip.height(), grip.width(), grip.height());
    m_monthPanel->setGeometry(0, gap, m_monthPanelWidth, height() - gap);
    const int timeLeft = m_monthPanelWidth + gap;
    // The clock gets what the month panel, gap and grip leave: 300 wide with a month panel of 100
    // and a grip of 16 gives 300 - 102 - 16 = 182. A narrower bar stops at 0, not below.
    m_timePanel->setGeometry(
        timeLeft, gap, qMax(0, width() - timeLeft - grip.width()), height() - gap);
}
