#pragma once

#include "widgets/x11replies.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtMath>

// The one place where the X server's pixels become Qt's and back: the server counts device
// pixels, Qt a window's own, `ratio` device pixels to each. Places and sizes are rounded apart,
// as Qt rounds them.
class ServerPixels
{
public:
    explicit ServerPixels(qreal ratio)
        : m_ratio(ratio > 0 ? ratio : 1)
    { }

    int toQt(int pixels) const { return qRound(pixels / m_ratio); }
    QRect toQt(const QRect &rect) const
    {
        return {toQt(rect.x()), toQt(rect.y()), toQt(rect.width()), toQt(rect.height())};
    }
    QMargins toQt(const x11::FrameSides &sides) const
    {
        return {toQt(sides.left), toQt(sides.top), toQt(sides.right), toQt(sides.bottom)};
    }
    // The margins of `outer` around `inside`, both in the server's pixels.
    QMargins toQt(const QRect &outer, const QRect &inside) const
    {
        const QRect a = toQt(outer);
        const QRect b = toQt(inside);
        return {
            b.left() - a.left(), b.top() - a.top(), a.right() - b.right(), a.bottom() - b.bottom()};
    }

    int toServer(int pixels) const { return qRound(pixels * m_ratio); }
    QPoint toServer(QPoint point) const { return {toServer(point.x()), toServer(point.y())}; }
    QSize toServer(QSize size) const
    {
        return {qMax(1, toServer(size.width())), qMax(1, toServer(size.height()))};
    }

private:
    qreal m_ratio;
};
