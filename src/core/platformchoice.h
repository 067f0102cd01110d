#pragma once

#include <QByteArray>
#include <functional>

// What the session offers a window, found out before the application object exists.
struct DisplayEnvironment
{
    QByteArray chosenPlatform; // QT_QPA_PLATFORM as the user set it
    QByteArray display; // DISPLAY
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    bool xServerAnswers = false;
    bool waylandAnswers = false;
    // Whether one of Qt's installed platform plugins offers the platform of this name; asked only
    // about a platform the user chose, since looking costs a read of every plugin's metadata.
    std::function<bool(const QByteArray &name)> platformPluginExists;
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
// X or Wayland with no such display, or of a platform no plugin offers, is reported like no
// display at all. QT_QPA_PLATFORM may list platforms to try in turn ("wayland;xcb"), each with
// options after a colon ("offscreen:fontengine=freetype"); one that a plugin offers will do.
PlatformChoice choosePlatform(const DisplayEnvironment &environment);

// The two lines shown on standard error when no display was found.
QByteArray noDisplayMessage(const DisplayEnvironment &environment);
