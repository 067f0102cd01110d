/*
 * Lays out two sunken text panels and a size grip by hand on every resize; all three are children
 * of the bar, which deletes them.
 */
#include "calendar/statusbar.h"

#include <QLabel>
#include <QSizeGrip>

StatusBar::StatusBar(int firstPanelWidth, QWidget *parent)
    : QWidget(parent)
    , m_firstPanelWidth(firstPanelWidth)
    , m_panels{new QLabel(this), new QLabel(this)}
    , m_sizeGrip(new QSizeGrip(this))
{
    for (QLabel *label : m_panels)
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_panels[0]->setAlignment(Qt::AlignCenter);
    m_panels[1]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// The index is not checked: 0 is the fixed-width panel, 1 the one that takes the remaining width.
QLabel *StatusBar::panel(int index) const
{
    return m_panels[index];
}

void StatusBar::resizeEvent(QResizeEvent *)
{
    const int gap = 2;
    const QSize grip = m_sizeGrip->sizeHint();
    m_sizeGrip->setGeometry(
        width() - grip.width(), height() - grip.height(), grip.width(), grip.height());
    // Fixed sizes: a label of fixed size asks for no new layout when its text changes.
    m_panels[0]->move(0, gap);
    m_panels[0]->setFixedSize(m_firstPanelWidth, height() - gap);
    const int secondLeft = m_firstPanelWidth + gap;
    m_panels[1]->move(secondLeft, gap);
    // With width 300, a first panel of 100 and a grip of 16, this is 300 - 102 - 16 = 182; a bar
    // too narrow for both gets 0, not a negative size.
    m_panels[1]->setFixedSize(qMax(0, width() - secondLeft - grip.width()), height() - gap);
}
