#pragma once

#include "core/settings/settingswindow.h"

#include <QMargins>
#include <QObject>
#include <QSize>
#include <memory>
#include <optional>

class FrameExtentsRequest;
class QAction;
class QWidget;

// Where the main window stands on the screen, and what the settings routines read and set of it
// (the SettingsWindow they are handed): its outer bounds, frame included, its state and the
// screens. It asks the window manager for the frame before the window is shown, so that the
// stored outer bounds can be given in one request, and follows the window's events until the
// window manager has placed it. The window forwards nothing: the placement watches it.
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
    void fitOuterSize();

    QWidget &m_window;
    QString m_settingsPath;
    QAction *m_saveOnExitItem = nullptr;
    std::unique_ptr<FrameExtentsRequest> m_frameRequest;
    // The frame the window manager said it will draw, asked before the window is shown; none
    // where that cannot be asked (Wayland, no window manager).
    std::optional<QMargins> m_expectedFrame;
    // Without that answer: the stored outer size, until the window manager's frame is known and
    // the inner size can be set so that the frame fits it.
    std::optional<QSize> m_outerSizeToFit;
    // The bounds the settings asked for, which a save reports until the window manager has
    // placed the window: before that Qt may know the frame but not yet where it put it (a
    // session manager asks for a save as soon as the program registers).
    std::optional<QRect> m_boundsUntilPlaced;
};
