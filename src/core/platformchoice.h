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

// Sets, before the application object exists, what the environment has not set already: the
// platform above, and X without shared-memory flushes. The window is small and its clock
// repaints a few characters a second; a shared-memory flush costs a round trip to the X server
// each time, more than sending those pixels does.
void applyPlatformChoices();
