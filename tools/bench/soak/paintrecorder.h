#pragma once

#include <QObject>
#include <QRegion>

class QWidget;

// Collects, in the window's coordinates, every region that the window and its widgets paint.
class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(QWidget &window);

    void clear();
    QRegion region() const { return m_region; }
    int paintCount() const { return m_paintCount; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_window;
    QRegion m_region;
    int m_paintCount = 0;
};
