#pragma once

#include <QWidget>

class QSizeGrip;
class StatusBarPanel;

// A status bar of two text panels: the first of a fixed width, the second to the bar's end.
// The panels are placed by hand, without a layout, so a changing text repaints within its own
// panel and nothing else.
class StatusBar : public QWidget
{
    Q_OBJECT

public:
    StatusBar(int firstPanelWidth, QWidget *parent = nullptr);

    StatusBarPanel *panel(int index) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_firstPanelWidth;
    StatusBarPanel *m_panels[2];
    QSizeGrip *m_sizeGrip;
};
