/*
 * Builds the palette from four greys and a few accent colours, first for all colour groups alike
 * and then with dimmed text for the disabled group.
 */
#include "darkpalette.h"

#include <QColor>
#include <QPalette>

QPalette darkPalette()
{
    const QColor face(53, 53, 53);
    const QColor base(35, 35, 35);
    const QColor text(230, 230, 230);
    const QColor dimmed(128, 128, 128);

    // Derives every role from the face colour, so roles not set below still have a matching value.
    QPalette palette(face);
    palette.setColor(QPalette::Window, face);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, face);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, dimmed);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, face);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor(255, 80, 80));
    palette.setColor(QPalette::Link, QColor(100, 160, 255));
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // The factors are percentages of the face's brightness: 150 turns 53 into about 79, and
    // darker(150) into about 35.
    palette.setColor(QPalette::Light, face.lighter(150));
    palette.setColor(QPalette::Midlight, face.lighter(125));
    palette.setColor(QPalette::Mid, face.lighter(175));
    palette.setColor(QPalette::Dark, face.darker(150));
    palette.setColor(QPalette::Shadow, Qt::black);
    // Must follow the calls above, since setColor without a group writes the disabled group too.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, dimmed);
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, dimmed);
    return palette;
}
