#include "widgets/calendar/statusbarpanel.h"

#include "widgets/accessiblefactory.h"

#include <QPaintEvent>
#include <QPainter>
#include <QtMath>

namespace {
constexpr int textMargin = 2;

// A label whose name is the panel's spoken text.
class StatusBarPanelAccessible : public QAccessibleWidget
{
public:
    explicit StatusBarPanelAccessible(StatusBarPanel *panel)
        : QAccessibleWidget(panel, QAccessible::StaticText)
    { }

    QString text(QAccessible::Text which) const override
    {
        if (which == QAccessible::Name)
            return static_cast<const StatusBarPanel *>(widget())->spokenText();
        return QAccessibleWidget::text(which);
    }
};
} // namespace

StatusBarPanel::StatusBarPanel(Qt::Alignment alignment, QWidget *parent)
    : QFrame(parent)
    , m_alignment(alignment)
{
    // Keeps the shaped glyphs after the layout, for the measuring and the painting that follow.
    m_layout.setCacheEnabled(true);
    installAccessibleFactory<StatusBarPanel, StatusBarPanelAccessible>();
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Opaque, so a repaint stops here instead of drawing the widgets behind it too.
    setAutoFillBackground(true);
}

void StatusBarPanel::setText(const QString &text)
{
    qsizetype unchanged = 0;
    while (unchanged < m_text.size() && unchanged < text.size()
        && m_text[unchanged] == text[unchanged])
        ++unchanged;
    const qreal widthBefore = textWidth();
    m_text = text;
    layOutText();
    setAccessibleName(text);
    repaint(changedArea(widthBefore, unchanged));
}

void StatusBarPanel::paintEvent(QPaintEvent *event)
{
    // A clock tick repaints a few characters inside the bevel; the bevel needs no redrawing then.
    if (!contentsRect().contains(event->rect()))
        QFrame::paintEvent(event);
    const QRect area = textRect();
    qreal x = area.left();
    if (m_alignment & Qt::AlignRight)
        x = area.left() + area.width() - textWidth();
    else if (m_alignment & Qt::AlignHCenter)
        x = area.left() + (area.width() - textWidth()) / 2;
    const qreal lineHeight = m_layout.lineCount() ? m_layout.lineAt(0).height() : 0;
    const qreal y = area.top() + qFloor((area.height() - lineHeight) / 2);
    QPainter painter(this);
    painter.setClipRect(contentsRect());
    painter.setPen(palette().color(QPalette::WindowText));
    m_layout.draw(&painter, QPointF(qRound(x), y));
}

void StatusBarPanel::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        layOutText();
}

void StatusBarPanel::layOutText()
{
    m_layout.clearLayout();
    m_layout.setText(m_text);
    m_layout.setFont(font());
    m_layout.beginLayout();
    m_layout.createLine();
    m_layout.endLayout();
}

qreal StatusBarPanel::textWidth() const
{
    return m_layout.lineCount() ? m_layout.lineAt(0).naturalTextWidth() : 0;
}

QRect StatusBarPanel::textRect() const
{
    return contentsRect().adjusted(textMargin, 0, -textMargin, 0);
}

QRect StatusBarPanel::changedArea(qreal widthBefore, qsizetype unchangedLength) const
{
    const QRect area = textRect();
    if (!(m_alignment & Qt::AlignLeft) || !m_layout.lineCount())
        return area;
    // Left-aligned text keeps its unchanged beginning in place ("1:05:09" to "1:05:10"). One
    // pixel either side for glyphs that reach past their advance.
    const QTextLine line = m_layout.lineAt(0);
    const int left = area.left() + qFloor(line.cursorToX(int(unchangedLength))) - 1;
    const int right = area.left() + qCeil(qMax(widthBefore, line.naturalTextWidth())) + 1;
    return QRect(QPoint(qMax(area.left(), left), area.top()),
        QPoint(qMin(area.right(), right), area.bottom()))
        .intersected(area);
}
