#pragma once

#include "core/settings/settingswindow.h"

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>
#include <memory>
#include <optional>

class FrameExtentsRequest;
class QAction;
class QWidget;
class X11Frame;

// Where the main window stands on the screen, and what the settings routines read and set of it
// (the SettingsWindow they are handed): its outer bounds, frame included, its state and the
// screens. The window forwards nothing: the placement watches its events.
//
// The stored bounds are the frame's. The frame's corner is asked for from the start (north-west
// gravity), so the window manager puts it there whether it knows the frame yet or not; the size
// of the inside needs the frame, which the window manager is asked for before the window is
// shown. One that answers late, only once the window is mapped, or at first with a frame other
// than its own, gets the inside corrected when it says the frame. Until then, and while the
// window is not on the screen, a save writes the bounds that were read or the last the window
// really had.
class WindowPlacement final : public QObject, public settings::SettingsWindow
{
public:
    // Asks for the frame of `window`, a top-level widget not yet shown; made before the window
    // builds its controls, so that the window manager answers meanwhile.
    WindowPlacement(QWidget &window, QString settingsPath);
    ~WindowPlacement() override;

    // The "Save Settings on Exit" item, whose check mark the settings routines read and set.
    void setSaveOnExitItem(QAction &item) { m_saveOnExitItem = &item; }
    // Waits for the window manager's answer, once the controls are built.
    void awaitFrame();

    QRect outerBounds() const override;
    void setOuterBounds(const QRect &bounds) override;
    qreal devicePixelsPerScreenPixel() const override;
    bool knowsItsPosition() const override;
    int titleBarHeight() const override;
    QList<settings::ScreenArea> screens() const override;
    WindowState windowStateForSettings() const override;
    void setMaximized() override;
    bool isSaveOnExitChecked() const override;
    void setSaveOnExitChecked(bool checked) override;
    QString settingsFilePath() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void frameTold(const QMargins &frame);
    void firstExposed();
    void settle();
    std::optional<QRect> shownBounds() const;

    QWidget &m_window;
    QString m_settingsPath;
    QAction *m_saveOnExitItem = nullptr;
    std::unique_ptr<FrameExtentsRequest> m_frameRequest;
    std::unique_ptr<X11Frame> m_x11Frame;
    // The frame as the window manager said it; none until it did.
    std::optional<QMargins> m_frame;
    // The stored outer size until the window is placed, and the frame the inside was last fitted
    // to it with: a frame told otherwise fits the inside again.
    std::optional<QSize> m_outerSizeToFit;
    std::optional<QMargins> m_fittedWith;
    // The fitted inside was asked for and the window manager has not given a size since.
    bool m_fitPending = false;
    bool m_exposed = false;
    // Placed, framed and sized as asked: from then on the window's own bounds are real.
    bool m_placed = false;
    // The bounds that were read, then the last bounds the window really had on the screen:
    // what a save writes while the window cannot tell its own.
    QRect m_lastShown;
};
