/*
 * Supplies the About window's help text as a list of lines, built anew on each call. The line
 * breaks are part of the data: sentences run on from one entry to the next, so a longer wording
 * may mean moving words into the entries that follow. Only the first line varies, as it ends with
 * the program's version.
 */
#include "core/about/abouttext.h"

#include "core/version.h"

namespace about {

// The version is joined on at run time and read as Latin-1, one byte per character, so a
// dayglassVersion holding UTF-8 beyond ASCII would show wrong characters. The other entries are
// fixed literals.
QStringList aboutMemoLines()
{
    // The program's own words, typos included ("repostion"): the text is shown as written.
    return {
        QStringLiteral("Dayglass for Windows 95 version ") + QLatin1String(dayglassVersion),
        QStringLiteral(""),
        QStringLiteral("This is a 32 bit at-a-glance calendar program for Windows 95. Select"),
        QStringLiteral("any month by clicking its tab. Use the spin button to change the"),
        QStringLiteral("year. This calendar also features a built-in clock."),
        QStringLiteral(""),
        QStringLiteral("A pop-up menu is available by placing the mouse cursor over the"),
        QStringLiteral("calendar and pressing the right-hand mouse button. New features"),
        QStringLiteral("have been added to this version. \"Save Settings on Exit\" and"),
        QStringLiteral("\"Save Settings Now\" allow the calendar to \"remember\" its last"),
        QStringLiteral("position and size since the last time it was activated. Now you"),
        QStringLiteral("can resize and repostion the calendar any way you like, and those"),
        QStringLiteral("settings will be saved."),
        QStringLiteral(""),
        QStringLiteral("\"Page Mode\" is a feature that hides the monthly calendar and shows"),
        QStringLiteral("a daily calendar instead. In Page Mode, only the day of the month"),
        QStringLiteral("and day of the week are displayed. The setting of Page Mode is also"),
        QStringLiteral("saved if \"Save Settings on Exit\" is enabled."),
        QStringLiteral(""),
        QStringLiteral("To install Dayglass, simply copy it to a directory of your"),
        QStringLiteral("choosing and double-click on its icon."),
    };
}

} // namespace about
