#pragma once

#include <QDialog>

class DialogPlacement;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The About window: name, version, release date and the help text, laid out from its design in
// pixels and scaled to the screen's density (DesignScale), and wider where the font at that
// density needs more room to keep each line of the text on one line. Components keep their design
// names, kind plus number, as members and object names. It is created once, hidden, at start-up;
// its contents are built when it is first shown, so that nothing of its font is loaded, measured or
// laid out before anyone asks for it. It is only ever hidden afterwards:
// "OK", Escape and the window's close request all end the modal run (showabout.h) and hide it.
// The first showing centres it, frame included, on the screen; later ones open where it was last
// closed (DialogPlacement).
class TForm2 final : public QDialog
{
    Q_OBJECT

public:
    TForm2(qreal logicalDpi, qreal devicePixelRatio, QWidget *parent = nullptr);
    explicit TForm2(qreal logicalDpi, QWidget *parent = nullptr)
        : TForm2(logicalDpi, 1, parent)
    { }

    void setVisible(bool visible) override;

    void Button1Click();

protected:
private:
    void createContent();

    qreal m_logicalDpi;
    qreal m_devicePixelRatio;

    QLabel *Panel1 = nullptr;
    QLabel *Panel2 = nullptr;
    QPushButton *Button1 = nullptr;
    QFrame *Panel5 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;

    DialogPlacement *m_placement = nullptr;
};
