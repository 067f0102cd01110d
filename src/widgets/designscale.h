#pragma once

#include <QFont>
#include <QRect>

// The windows are designed in pixels at 120 dpi with a text height of 16, the height of the digit
// 0 in the design font. A window's font is first scaled to the screen's density; when its measured
// text height then differs from the design's, every design position, size and font is scaled by
// that height over the design's. The design's height is measured in the font that shows the
// window at its design size: 16 in the design font itself, and in a font standing in for it
// (fontsubstitution.h) that font's own height, so the boxes keep the proportions of its text.
//
// The rule works in the screen's own pixels: the density is Qt's logical dpi times its device
// pixel ratio (an X screen at 120 dpi is 96 logical dpi at a ratio of 1.25), so 120 dpi gives
// the design's numbers exactly. Qt lays widgets out in logical pixels, so every result is
// converted to them last.
class DesignScale
{
public:
    DesignScale(const QString &windowFontFamily, int designFontHeight, qreal logicalDpi,
        qreal devicePixelRatio = 1);

    const QFont &windowFont() const { return m_windowFont; }
    // Logical pixels per design pixel.
    qreal factor() const { return m_factor; }

    int operator()(int designPixels) const;
    QRect rect(int left, int top, int width, int height) const;
    QSize size(int width, int height) const;
    // A control's own font, given by its design character height in pixels.
    QFont font(
        const QString &family, int designHeight, bool bold = false, bool italic = false) const;

private:
    void setDevicePixelSize(QFont &font, int devicePixels) const;

    qreal m_logicalDpi;
    qreal m_devicePixelRatio;
    QFont m_windowFont;
    // Device pixels per design pixel, and logical pixels per design pixel.
    qreal m_deviceFactor = 1.0;
    qreal m_factor = 1.0;
};
