#pragma once

#include <QRect>
#include <QString>
#include <functional>

class QWidget;

// Runs the event loop until the condition holds or the time is up; returns whether it held.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs);

// Waits until the window manager has mapped and framed the window, and it has painted.
bool waitUntilShown(QWidget *window);

// The window with the frame its window manager drew around it, in screen coordinates.
QRect frameRect(const QWidget *window);

// Saves what the screen shows in the area as a PNG file; QScreen::grabWindow is used rather
// than QWidget::grab so that frames and pop-up menus are in the picture.
bool saveScreenArea(const QRect &area, const QString &path);
