#include "widgets/designscale.h"

#include <QFontMetrics>

namespace {
constexpr qreal designDpi = 120.0;

int textHeight(const QString &family, int pixelSize)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    return QFontMetrics(font).height();
}
} // namespace

DesignScale::DesignScale(const QString &windowFontFamily, int designFontHeight, qreal logicalDpi)
    : m_windowFont(windowFontFamily)
{
    m_windowFont.setPixelSize(qMax(1, qRound(designFontHeight * logicalDpi / designDpi)));
    const int measured = QFontMetrics(m_windowFont).height();
    const int designTextHeight = textHeight(windowFontFamily, designFontHeight);
    if (measured != designTextHeight && designTextHeight > 0)
        m_factor = qreal(measured) / designTextHeight;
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
    font.setPixelSize(qMax(1, (*this)(designHeight)));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}
