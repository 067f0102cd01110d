/*
 * Adds up what a window repaints by watching paint events as an event filter, which lets each
 * event through to its widget.
 */
#include "paintrecorder.h"

#include <QPaintEvent>
#include <QWidget>

PaintRecorder::PaintRecorder(QWidget &window)
    : m_window(window)
{
    m_window.installEventFilter(this);
    // Widgets created later get no filter.
    for (QWidget *widget : m_window.findChildren<QWidget *>())
        widget->installEventFilter(this);
}

void PaintRecorder::clear()
{
    m_region = QRegion();
    m_paintCount = 0;
}

bool PaintRecorder::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    // A pop-up menu is a child, but a window of its own.
    if (widget != &m_window && !m_window.isAncestorOf(widget))
        return false;
    // A paint at (0,0) in a child placed at (10,20) is recorded at (10,20).
    const QPoint offset = widget->mapTo(&m_window, QPoint(0, 0));
    m_region += static_cast<QPaintEvent *>(event)->region().translated(offset);
    ++m_paintCount;
    return false;
}
