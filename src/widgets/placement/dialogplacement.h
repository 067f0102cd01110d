#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <memory>
#include <optional>

class FrameFollower;
class QWidget;

// Where a dialog opens at each showing: centred on the screen its owner is on the first time,
// frame included, and where it was when last hidden after that. The frame's corner is what is
// asked for, with north-west gravity, so that every window manager that honours it puts it there
// however it frames the window (i3 puts a window's title bar where the window asks to be); what
// the window manager then did is corrected by the difference (FrameFollower: matchbox puts the
// inside at the corner asked for). The frame is asked for before the first showing; a window
// manager that does not answer in time has the owner's frame stand for it, and a first showing
// whose frame turns out otherwise is centred again.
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
    void followed();
    void shownElsewhere();
    void placeFrameAt(QPoint corner);
    QPoint centred(const QMargins &frame) const;
    QMargins assumedFrame() const;

    QWidget &m_dialog;
    std::unique_ptr<FrameFollower> m_follower;
    // Where the frame's corner was when the dialog was last hidden; none before a first showing.
    std::optional<QPoint> m_lastPlace;
    // Where the frame's corner is wanted in the showing under way, and where it is, as last
    // seen once placed.
    QPoint m_wantedPlace;
    std::optional<QPoint> m_shownPlace;
    // The frame a first showing was centred with; a frame seen otherwise centres it again.
    std::optional<QMargins> m_centredWith;
    // Off X11: the decoration Qt knows once the native window exists.
    std::optional<QMargins> m_decoration;
};
