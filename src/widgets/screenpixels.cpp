#include "widgets/screenpixels.h"

#include <QScreen>
#include <QtMath>

namespace {

int extentWithin(int logicalPixels, qreal ratio)
{
    // The fewest device pixels that Qt rounds to this many logical pixels (less a hair, so that
    // a product that should be whole is not rounded up to the next pixel).
    const int devicePixels = qCeil((logicalPixels - 0.5) * ratio - 1e-6);
    int extent = logicalPixels;
    while (extent > 0 && qRound(extent * ratio) > devicePixels)
        --extent;
    return extent;
}

} // namespace

QRect areaWithinDevicePixels(const QRect &logical, qreal devicePixelRatio)
{
    if (devicePixelRatio <= 0 || logical.isEmpty())
        return logical;
    return QRect(logical.topLeft(),
        QSize(extentWithin(logical.width(), devicePixelRatio),
            extentWithin(logical.height(), devicePixelRatio)));
}

settings::ScreenArea screenAreaOf(const QScreen &screen)
{
    const qreal ratio = screen.devicePixelRatio();
    return {areaWithinDevicePixels(screen.geometry(), ratio),
        areaWithinDevicePixels(screen.availableGeometry(), ratio)};
}
