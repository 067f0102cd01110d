#pragma once

#include "core/calendar/calendarview.h"

#include <QWidget>

class QSizeGrip;
class StatusBarPanel;

// The main window's status bar: the month's name, centred in a panel of a fixed width, then the
// clock, left-aligned, to the bar's end. The panels are placed by hand, without a layout, so a
// changing text repaints within its own panel and nothing else.
class StatusBar : public QWidget
{
    Q_OBJECT

public:
    StatusBar(int monthPanelWidth, QWidget *parent = nullptr);

    StatusBarPanel *panel(calendar::CalendarView::StatusPanel which) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_monthPanelWidth;
    StatusBarPanel *m_monthPanel;
    StatusBarPanel *m_timePanel;
    QSizeGrip *m_sizeGrip;
};
