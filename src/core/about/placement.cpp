#include "core/about/placement.h"

#include <QtGlobal>

namespace about {

namespace {
// The start of a span of `length` centred on [begin, begin + around), kept within
// [areaBegin, areaBegin + area) where it fits and at areaBegin where it does not.
int centredWithin(int begin, int around, int length, int areaBegin, int area)
{
    const int centred = begin + (around - length) / 2;
    return qMax(areaBegin, qMin(centred, areaBegin + area - length));
}
} // namespace

QPoint firstPlacement(QSize dialogFrame, QRect ownerFrame, QRect screenArea)
{
    const QRect around = ownerFrame.isEmpty() ? screenArea : ownerFrame;
    return {centredWithin(around.left(), around.width(), dialogFrame.width(), screenArea.left(),
                screenArea.width()),
        centredWithin(around.top(), around.height(), dialogFrame.height(), screenArea.top(),
            screenArea.height())};
}

} // namespace about
