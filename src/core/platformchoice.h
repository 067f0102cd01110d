#pragma once

#include <QByteArray>

// What the session offers a window, found out before the application object exists.
struct DisplayEnvironment
{
    QByteArray chosenPlatform; // QT_QPA_PLATFORM as the user set it
    QByteArray display; // DISPLAY
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    bool xServerAnswers = false;
    bool waylandAnswers = false;
};

struct PlatformChoice
{
    // False when no display the program could use answers: it says so and stops, rather than
    // letting Qt abort with a page about reinstalling platform plugins.
    bool displayFound = true;
    QByteArray platform; // the platform to set, or empty to leave the choice to Qt
};

// Under Wayland a program cannot place its own window, so the remembered position would be
// ignored: when the user chose no platform and an X server answers (XWayland), the program
// runs on X. A DISPLAY whose server is gone does not count, so a Wayland session with a stale
// DISPLAY still gets its window natively. The user's own choice stays, except that a choice of
// X or Wayland with no such display is reported like no display at all.
PlatformChoice choosePlatform(const DisplayEnvironment &environment);

// The two lines shown on standard error when no display was found.
QByteArray noDisplayMessage(const DisplayEnvironment &environment);
