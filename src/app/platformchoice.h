#pragma once

#include <QByteArray>

// Under Wayland a program cannot place its own window, so the remembered position would be
// ignored. When the user chose no Qt platform and an X server is reachable (XWayland), the
// program runs on X instead. Returns the platform to use, or empty to leave the choice to Qt.
inline QByteArray platformToChoose(const QByteArray &chosenPlatform, const QByteArray &display)
{
    if (!chosenPlatform.isEmpty() || display.isEmpty())
        return QByteArray();
    return QByteArrayLiteral("xcb");
}
