#pragma once

#include <QFont>
#include <QRect>

// The windows are designed in pixels at 120 dpi with a text height of 16. A window's font is
// first scaled to the screen's density; when its measured text height then differs from 16,
// every design position, size and font is scaled by that height over 16.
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
