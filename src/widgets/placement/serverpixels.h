#pragma once

#include "core/settings/monitorpixels.h"

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// The one place where the desktop's pixels become Qt's and back. The desktop's pixels are the X
// server's, as the window manager and xwininfo count them, one unit on every monitor: the
// placement reads, asks and compares in them, and the settings file keeps them. Qt gives a
// top-level window's geometry in pixels of its own on the monitor Qt has it on, each monitor at a
// scale of its own (core/settings/monitorpixels.h): they are turned to only to tell Qt where a
// window not mapped yet goes, and turned from only for the sizes Qt's layouts give (a minimum
// size). Off X11 no desktop pixel is known: Qt's pixels stand for them there, at a scale of 1.
class ServerPixels
{
public:
    // The desktop's monitors as they are now, the primary first: on X11 RandR's, in the desktop's
    // pixels, each with the scale Qt draws windows at there; elsewhere Qt's screens at a scale of
    // 1, as far as whole device pixels cover them.
    ServerPixels();

    const QList<settings::Monitor> &monitors() const { return m_monitors; }
    // The monitor that bounds on the desktop stand on, the primary where they touch none; and the
    // monitor Qt has `window` on.
    settings::Monitor monitorOf(const QRect &desktop) const;
    settings::Monitor monitorOf(const QWidget &window) const;

    // Puts `window`, a top-level window not mapped yet, on the monitor that `outer` (its frame's
    // bounds on the desktop) stands on, its frame's corner asked at outer's corner (north-west
    // gravity) and its inside at `inside`, in the window's pixels there. The widget and its native
    // window are told the same, so that showing the widget sends nothing more; the frame's
    // position goes last, as a size request makes the position the inside's again.
    void askBeforeMapping(QWidget &window, const QRect &outer, QSize inside) const;

    // Desktop pixels per pixel of `window`'s own, on the monitor Qt has it on now.
    static qreal scaleOf(const QWidget &window);
    // A size or a frame of a window's own pixels on a monitor of `scale` in the desktop's, and a
    // size back, each number rounded as Qt rounds it.
    static QSize toDesktop(QSize size, qreal scale);
    static QMargins toDesktop(const QMargins &margins, qreal scale);
    static QSize toWindow(QSize size, qreal scale);

private:
    qsizetype indexOf(const QRect &desktop) const;

    QList<settings::Monitor> m_monitors;
    // The screen Qt has for each monitor.
    QList<QScreen *> m_screens;
};
