#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <memory>
#include <optional>

class QWidget;
class X11Frame;

// Where a dialog opens at each showing: centred on the screen its owner is on the first time,
// frame included, and where it was when last hidden after that. The frame's corner is what is asked
// for, with north-west gravity, so that every window manager puts it there however it frames the
// window (i3 puts a window's title bar where the window asks to be). The frame is asked for before
// the first showing; a window manager that does not answer in time has the owner's frame stand for
// it, and a first showing whose frame turns out otherwise is centred again.
class DialogPlacement final : public QObject
{
public:
    explicit DialogPlacement(QWidget &dialog);
    ~DialogPlacement() override;

    // Before each showing; creates the native window.
    void placeForShowing();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void frameTold(const QMargins &frame);
    void rememberPlace();
    void placeFrameAt(QPoint corner);
    // Farther from the place asked for than a window manager's own rounding: moved by the user,
    // or put elsewhere by the window manager.
    bool straysFromAsked(QPoint place) const;
    QPoint centred(const QMargins &frame) const;
    QMargins assumedFrame() const;

    QWidget &m_dialog;
    std::unique_ptr<X11Frame> m_x11Frame;
    // Where the frame's corner was when the dialog was last hidden; none before a first showing.
    std::optional<QPoint> m_lastPlace;
    // Where the frame's corner was asked to be in the showing under way, and where it is, as last
    // seen.
    QPoint m_askedPlace;
    QPoint m_shownPlace;
    // Where it was before a first showing was centred again.
    std::optional<QPoint> m_placeBeforeCorrection;
    // The frame a first showing was centred with; a frame told otherwise centres it again.
    std::optional<QMargins> m_centredWith;
    // The frame of the showing under way, once known.
    std::optional<QMargins> m_frame;
};
