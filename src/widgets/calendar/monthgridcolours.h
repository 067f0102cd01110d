#pragma once

#include <QColor>
#include <optional>

class QPalette;

// The month grid's colours, from the palette's roles. Themes often put Mid, the usual colour of
// lines, right next to Base: dark and high-contrast themes among them, where the grid then
// vanishes. Lines and the held-day mark carry meaning, so each keeps a contrast against the cell
// background of at least 3:1, the usual minimum for lines and marks, unless the theme's own
// choice already stands out as far as the stock light palette's lines do (#B8B8B8 on white, which
// stays as it is). The numbers keep the palette's text colours and so its text contrast.
struct MonthGridColours
{
    QColor cell;
    QColor lines;
    QColor text;
    QColor mark;
    QColor markText;
    // Drawn around the held day where the mark alone hardly stands out from the cells.
    std::optional<QColor> markRing;
};

MonthGridColours monthGridColours(const QPalette &palette);

// The contrast ratio of two colours by their relative luminance, from 1 (the same) to 21.
double contrastRatio(const QColor &first, const QColor &second);
