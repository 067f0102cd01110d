#include "widgets/designscale.h"

#include <QFontMetrics>
#include <QRawFont>

namespace {
constexpr qreal designDpi = 120.0;
constexpr qreal pointsPerInch = 72.0;

int textHeight(const QFont &font)
{
    return QFontMetrics(font).height();
}

// The same font's text height at another size, from the font file it already has open: a second
// QFont would go through the whole font lookup again, about 2 M instructions of the start.
int textHeightAtSize(const QFont &font, int pixelSize)
{
    QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid()) {
        QFont resized(font);
        resized.setPixelSize(pixelSize);
        return textHeight(resized);
    }
    raw.setPixelSize(pixelSize);
    return qRound(raw.ascent()) + qRound(raw.descent());
}
} // namespace

DesignScale::DesignScale(
    const QString &windowFontFamily, int designFontHeight, qreal logicalDpi, qreal devicePixelRatio)
    : m_logicalDpi(logicalDpi > 0 ? logicalDpi : 96)
    , m_devicePixelRatio(devicePixelRatio > 0 ? devicePixelRatio : 1)
    , m_windowFont(windowFontFamily)
{
    // Heights in the screen's own pixels: the font as that screen shows it, not as Qt's logical
    // pixels would round it.
    const qreal density = m_logicalDpi * m_devicePixelRatio;
    const int fontPixels = qMax(1, qRound(designFontHeight * density / designDpi));
    QFont screenFont(windowFontFamily);
    screenFont.setPixelSize(fontPixels);
    const int measured = textHeight(screenFont);
    const int designTextHeight = fontPixels == designFontHeight
        ? measured
        : textHeightAtSize(screenFont, designFontHeight);
    if (measured != designTextHeight && designTextHeight > 0)
        m_deviceFactor = qreal(measured) / designTextHeight;
    m_factor = m_deviceFactor / m_devicePixelRatio;
    setDevicePixelSize(m_windowFont, fontPixels);
}

int DesignScale::operator()(int designPixels) const
{
    return qRound(designPixels * m_factor);
}

QRect DesignScale::rect(int left, int top, int width, int height) const
{
    return QRect((*this)(left), (*this)(top), (*this)(width), (*this)(height));
}

QSize DesignScale::size(int width, int height) const
{
    return QSize((*this)(width), (*this)(height));
}

QFont DesignScale::font(const QString &family, int designHeight, bool bold, bool italic) const
{
    QFont font(family);
    setDevicePixelSize(font, qMax(1, qRound(designHeight * m_deviceFactor)));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

void DesignScale::setDevicePixelSize(QFont &font, int devicePixels) const
{
    const qreal logicalPixels = devicePixels / m_devicePixelRatio;
    // A fractional logical size (13 screen pixels at a ratio of 1.25 are 10.4) can only be given
    // in points; the screen then draws the font at its whole number of pixels.
    const int wholePixels = qRound(logicalPixels);
    if (qFuzzyCompare(logicalPixels, qreal(wholePixels)))
        font.setPixelSize(wholePixels);
    else
        font.setPointSizeF(logicalPixels * pointsPerInch / m_logicalDpi);
}
