#pragma once

class QWidget;

// Qt gives a window's icon text to X only as _NET_WM_ICON_NAME. Taskbars that read the older
// ICCCM WM_ICON_NAME (tint2, lxpanel, xfce4-panel) show nothing then. This keeps WM_ICON_NAME
// equal to the window's icon text, from its creation on, whenever the text changes. Does nothing
// on a platform other than X.
void mirrorIconNameToIcccm(QWidget *window);
