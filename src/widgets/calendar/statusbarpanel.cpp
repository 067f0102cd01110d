#include "widgets/calendar/statusbarpanel.h"

#include "widgets/accessiblefactory.h"

#include <QPaintEvent>
#include <QPainter>

namespace {
constexpr int textMargin = 2;
} // namespace

StatusBarPanel::StatusBarPanel(Qt::Alignment alignment, QWidget *parent)
    : QFrame(parent)
    , m_alignment(alignment)
{
    installAccessibleFactory<StatusBarPanel, AccessibleWithRole<QAccessible::StaticText>>();
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Opaque, so a repaint stops here instead of drawing the widgets behind it too.
    setAutoFillBackground(true);
}

void StatusBarPanel::setText(const QString &text)
{
    const QRect area = changedArea(m_text, text);
    m_text = text;
    setAccessibleName(text);
    repaint(area);
}

void StatusBarPanel::paintEvent(QPaintEvent *event)
{
    // A clock tick repaints a few characters inside the bevel; the bevel needs no redrawing then.
    if (!contentsRect().contains(event->rect()))
        QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setClipRect(contentsRect());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(textRect(), int(m_alignment) | Qt::TextSingleLine, m_text);
}

QRect StatusBarPanel::textRect() const
{
    return contentsRect().adjusted(textMargin, 0, -textMargin, 0);
}

QRect StatusBarPanel::changedArea(const QString &before, const QString &after) const
{
    const QRect area = textRect();
    if (!(m_alignment & Qt::AlignLeft))
        return area;
    // Left-aligned text keeps its common beginning in place ("1:05:09" to "1:05:10").
    qsizetype common = 0;
    while (common < before.size() && common < after.size() && before[common] == after[common])
        ++common;
    const QFontMetrics metrics(font());
    // One pixel either side for glyphs that reach past their advance.
    const int left = area.left() + metrics.horizontalAdvance(after.left(common)) - 1;
    const int right = area.left()
        + qMax(metrics.horizontalAdvance(before), metrics.horizontalAdvance(after)) + 1;
    return QRect(QPoint(qMax(area.left(), left), area.top()),
        QPoint(qMin(area.right(), right), area.bottom()))
        .intersected(area);
}
