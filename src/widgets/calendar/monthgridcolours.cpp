#include "widgets/calendar/monthgridcolours.h"

#include <QPalette>
#include <cmath>

namespace {
// The usual minimum for lines and marks that carry meaning.
constexpr double meaningfulContrast = 3.0;
// What the stock light palette's lines give (#B8B8B8 on white: 1.98).
constexpr double stockLineContrast = 1.98;

double relativeLuminance(const QColor &colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF())
        + 0.0722 * linear(rgb.blueF());
}

QColor blend(const QColor &from, const QColor &to, int step, int steps)
{
    const auto channel = [step, steps](int a, int b) { return a + (b - a) * step / steps; };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
        channel(from.blue(), to.blue()));
}

// The colour nearest the background, on the way to the text colour, that reaches the contrast.
QColor towardsText(const QColor &background, const QColor &text, double contrast)
{
    constexpr int steps = 255;
    for (int step = 1; step < steps; ++step) {
        const QColor candidate = blend(background, text, step, steps);
        if (contrastRatio(candidate, background) >= contrast)
            return candidate;
    }
    return text;
}
} // namespace

double contrastRatio(const QColor &first, const QColor &second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

MonthGridColours monthGridColours(const QPalette &palette)
{
    // The grid is disabled only to refuse input: it is drawn in the active colours.
    const auto colour
        = [&palette](QPalette::ColorRole role) { return palette.color(QPalette::Active, role); };
    MonthGridColours colours;
    colours.cell = colour(QPalette::Base);
    colours.text = colour(QPalette::Text);
    colours.mark = colour(QPalette::Highlight);
    colours.markText = colour(QPalette::HighlightedText);
    const QColor mid = colour(QPalette::Mid);
    colours.lines = contrastRatio(mid, colours.cell) >= stockLineContrast
        ? mid
        : towardsText(colours.cell, colours.text, meaningfulContrast);
    if (contrastRatio(colours.mark, colours.cell) < meaningfulContrast)
        colours.markRing = colours.text;
    return colours;
}
