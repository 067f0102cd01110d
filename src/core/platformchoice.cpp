/*
 * Judges from a ready-made DisplayEnvironment whether a window can open and which Qt platform to
 * set, and words the error when none can. A platform the user chose is checked but never replaced;
 * with none chosen, X goes before Wayland. noDisplayMessage() walks the same cases in the same
 * order as choosePlatform(), so a case changed in one needs its counterpart in the other.
 */
#include "core/platformchoice.h"

#include <QList>
#include <QtGlobal>
#include <algorithm>

namespace {

// The platform names in QT_QPA_PLATFORM, without their options.
QList<QByteArray> chosenNames(const QByteArray &chosen)
{
    QList<QByteArray> names;
    for (const QByteArray &entry : chosen.split(';')) {
        // split() yields at least one part even for an empty entry, so constFirst() is valid.
        // "offscreen:fontengine=freetype; ;xcb" gives offscreen and xcb.
        const QByteArray name = entry.split(':').constFirst().trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

bool somePluginOffers(const DisplayEnvironment &environment)
{
    const QList<QByteArray> names = chosenNames(environment.chosenPlatform);
    // Tested before any_of(), since calling an empty std::function throws. A value such as ";" is
    // not empty yet holds no names.
    if (!environment.platformPluginExists || names.isEmpty())
        return true; // nothing to look up: Qt is left to find out
    return std::any_of(names.cbegin(), names.cend(), environment.platformPluginExists);
}

} // namespace

PlatformChoice choosePlatform(const DisplayEnvironment &environment)
{
    const QByteArray &chosen = environment.chosenPlatform;
    // Only the bare name is tied to its display. "wayland;xcb" or a name with options goes to the
    // plugin lookup below, which does not ask whether a display answers.
    if (chosen == "xcb")
        return {environment.xServerAnswers, {}};
    if (chosen == "wayland")
        return {environment.waylandAnswers, {}};
    if (!chosen.isEmpty())
        return {somePluginOffers(environment), {}};
    if (environment.xServerAnswers)
        return {true, QByteArrayLiteral("xcb")};
    // Qt picks Wayland by itself only where XDG_SESSION_TYPE says so, and tries the absent X
    // server elsewhere; the one display that answers is the one to take.
    if (environment.waylandAnswers)
        return {true, QByteArrayLiteral("wayland")};
    return {false, {}};
}

namespace {

// Callers pass a display already known not to answer: a non-empty value is reported so without a
// check here.
QByteArray described(const char *name, const QByteArray &value)
{
    if (value.isEmpty())
        return QByteArray(name) + " is not set";
    return QByteArray(name) + '=' + value + " does not answer";
}

} // namespace

QByteArray noDisplayMessage(const DisplayEnvironment &environment)
{
    QByteArray found;
    if (environment.chosenPlatform == "xcb")
        found = "QT_QPA_PLATFORM=xcb, but " + described("DISPLAY", environment.display);
    else if (environment.chosenPlatform == "wayland")
        found = "QT_QPA_PLATFORM=wayland, but "
            + described("WAYLAND_DISPLAY", environment.waylandDisplay);
    else if (!environment.chosenPlatform.isEmpty())
        found = "QT_QPA_PLATFORM=" + environment.chosenPlatform
            + (chosenNames(environment.chosenPlatform).size() > 1
                    ? ", but no Qt platform plugin offers any of them"
                    : ", but no Qt platform plugin offers it");
    else
        found = described("DISPLAY", environment.display) + ", "
            + described("WAYLAND_DISPLAY", environment.waylandDisplay);
    return "dayglass: no display could be opened (" + found
        + ").\ndayglass: set DISPLAY or WAYLAND_DISPLAY to a running display, or start it from "
          "a desktop session.\n";
}
