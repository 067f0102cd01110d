/*
 * Centres a frame on each axis independently, clamping the margin, not the final coordinate.
 */
#include "core/about/firstshowingplace.h"

#include <QtGlobal>

namespace about {

QPoint firstShowingPlace(QSize dialogFrame, QRect screenArea)
{
    // Width 400 minus frame 500 halves to -50, which becomes 0.
    const int left = screenArea.left() + qMax(0, (screenArea.width() - dialogFrame.width()) / 2);
    const int top = screenArea.top() + qMax(0, (screenArea.height() - dialogFrame.height()) / 2);
    return {left, top};
}

} // namespace about
