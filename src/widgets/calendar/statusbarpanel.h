#pragma once

#include <QFrame>
#include <QTextLayout>
#include <functional>

// A status bar panel: a sunken frame with one line of text. The clock changes its text every
// second, so a new text is painted at once, without a posted update, and only where characters
// changed. Screen readers read it as a label whose name is its spoken text.
class StatusBarPanel : public QFrame
{
    Q_OBJECT

public:
    explicit StatusBarPanel(Qt::Alignment alignment, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);

    // What screen readers read as its name, asked each time they ask; its text when not set.
    void setSpokenText(std::function<QString()> source) { m_spokenText = std::move(source); }
    QString spokenText() const { return m_spokenText ? m_spokenText() : m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void layOutText();
    qreal textWidth() const;
    QRect textRect() const;
    QRect changedArea(qreal widthBefore, qsizetype unchangedLength) const;

    QString m_text;
    Qt::Alignment m_alignment;
    // The text shaped once for each change, for both the area to repaint and the painting: a
    // tick then costs one shaping of the clock text, not four.
    QTextLayout m_layout;
    std::function<QString()> m_spokenText;
};
