#pragma once

#include <QSpinBox>
#include <QStyle>
#include <QTimer>

// The year spinner. Its number cannot be typed (a typed key beeps); the Up and Down keys step it,
// and its buttons step when released over them and repeat while held, 400 ms after the press and
// then every 100 ms. It shows and reads its number in plain decimal digits whatever the locale,
// as every other number in the window is written.
class YearSpinner : public QSpinBox
{
    Q_OBJECT

public:
    static constexpr int repeatDelay = 400;
    static constexpr int repeatInterval = 100;

    explicit YearSpinner(QWidget *parent = nullptr);

    // The edit field that shows the number, for the spinner's accessible text.
    using QSpinBox::lineEdit;

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString &text) const override;
    QValidator::State validate(QString &text, int &position) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QStyle::SubControl buttonAt(QPoint position) const;
    void stepHeldButton();
    void repeat();

    QStyle::SubControl m_heldButton = QStyle::SC_None;
    bool m_pointerOnHeldButton = false;
    QTimer m_repeatTimer;
};
