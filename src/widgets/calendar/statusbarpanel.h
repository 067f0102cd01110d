#pragma once

#include <QFrame>

// A status bar panel: a sunken frame with one line of text. The clock changes its text every
// second, so a new text is painted at once, without a posted update, and only where characters
// changed. Screen readers read it as a label whose name is its text.
class StatusBarPanel : public QFrame
{
    Q_OBJECT

public:
    explicit StatusBarPanel(Qt::Alignment alignment, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRect() const;
    QRect changedArea(const QString &before, const QString &after) const;

    QString m_text;
    Qt::Alignment m_alignment;
};
