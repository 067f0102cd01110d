#pragma once

#include "core/settings/settingswindow.h"

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>
#include <memory>
#include <optional>

class FrameExtentsRequest;
class FrameFollower;
class QAction;
class QWidget;
struct WindowOnServer;

// Where the main window stands on the screen, and what the settings routines read and set of it
// (the SettingsWindow they are handed): its outer bounds, frame included, its state and the
// screens. The window forwards nothing: the placement watches its events.
//
// The stored bounds are the frame's. The window manager is asked for them before the window is
// mapped: the frame it will draw is asked first, so that the inside can be given the size that
// makes the outer size the stored one, and the frame's corner is asked with north-west gravity.
// Once it has shown the window, what it did is looked at and corrected by the difference
// (FrameFollower). A maximized state it did not take is asked again once the window is mapped,
// and a restore puts the window at its normal bounds again. A save writes only bounds that were
// seen: until the window is placed, while it is not on the screen, maximized in any direction or
// squeezed below its minimum, and while it stands where a tiling window manager imposed it, the
// bounds that were read or the last normal ones it really had; and where the window manager
// imposes a maximized state or a tile, the state the program asked for.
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
    qreal desktopPixelsPerWindowPixel() const override;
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
    void followed();
    void fitBeforeMapping(const WindowOnServer &now);
    // The inside, in the window's pixels, that gives a frame of `outer` on the desktop on a
    // monitor of `scale`, within the window's own limits.
    QSize insideFor(const QRect &outer, const QMargins &frame, qreal scale) const;
    void fitToDecoration();
    void rememberNormalBounds();
    std::optional<QRect> shownBounds() const;
    static WindowState stateOf(const WindowOnServer &now);
    WindowState savedStateOf(const WindowOnServer &now) const;
    bool belowMinimum(const QRect &outer, const QMargins &frame) const;

    QWidget &m_window;
    QString m_settingsPath;
    QAction *m_saveOnExitItem = nullptr;
    std::unique_ptr<FrameExtentsRequest> m_frameRequest;
    std::unique_ptr<FrameFollower> m_follower;
    // The frame the window manager answered before mapping; none when it did not in time.
    std::optional<QMargins> m_answeredFrame;
    // The stored bounds while the window is not mapped yet: a frame said meanwhile fits the
    // inside before the window manager sees it.
    std::optional<QRect> m_boundsBeforeMapping;
    // The maximized state was asked before mapping, and then once more after it.
    bool m_maximizeAsked = false;
    bool m_maximizeAskedAgain = false;
    // Last seen maximized, in both directions or one: a restore places the window anew.
    bool m_wasMaximized = false;
    // The window manager, unasked, shows the window maximized: the state is its own, not the
    // user's, until the window is seen in the normal state.
    bool m_stateImposed = false;
    // The window's first placement has ended.
    bool m_placedOnce = false;
    // The state the window was last shown in: what a save reads while it is not shown.
    std::optional<WindowState> m_stateShown;
    // Off X11: the decoration Qt knows once the window is exposed, which the inside is fitted
    // to, and whether that fit has been answered.
    std::optional<QMargins> m_decoration;
    bool m_fitPending = false;
    // The bounds that were read, then the last normal bounds the window really had on the
    // screen: what a save writes while the window cannot tell its own.
    QRect m_normalBounds;
};
