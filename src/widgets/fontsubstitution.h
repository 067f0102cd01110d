#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The design names the fonts of the desktop it was drawn on: "MS Sans Serif" for the windows and
// "Arial" for the day page and the About window. A Linux desktop has neither, and the font it
// picks instead (DejaVu Sans) is much wider, so texts no longer fit the boxes drawn for them.
// Each design font is therefore mapped to the first installed free font of its list, chosen for
// matching widths and heights; with none of them installed the desktop's own choice stays.
struct DesignFontSubstitute
{
    QString designFamily;
    QStringList candidates;
};

const QList<DesignFontSubstitute> &designFontSubstitutes();

// The first candidate that is among the installed families, or empty when none is.
QString chooseSubstitute(const QStringList &candidates, const QStringList &installedFamilies);

// Installs the mappings. Call it once the application object exists and before any window is
// made, since the windows measure their fonts when they are built.
void substituteDesignFonts();
