#pragma once

#include <QFont>
#include <QRect>

// The windows are designed in pixels at 120 dpi with a text height of 16, the height of the digit
// 0 in the design font. A window's font is first scaled to the screen's density; when its measured
// text height then differs from the design's, every design position, size and font is scaled by
// that height over the design's. The design's height is measured in the font that shows the
// window at its design size: 16 in the design font itself, and in a font standing in for it
// (fontsubstitution.h) that font's own height, so the boxes keep the proportions of its text.
class DesignScale
{
public:
    DesignScale(const QString &windowFontFamily, int designFontHeight, qreal logicalDpi);

    const QFont &windowFont() const { return m_windowFont; }
    qreal factor() const { return m_factor; }

    int operator()(int designPixels) const;
    QRect rect(int left, int top, int width, int height) const;
    QSize size(int width, int height) const;
    // A control's own font, given by its design character height in pixels.
    QFont font(
        const QString &family, int designHeight, bool bold = false, bool italic = false) const;

private:
    QFont m_windowFont;
    qreal m_factor = 1.0;
};
