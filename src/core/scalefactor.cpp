/*
 * Checks the text of a scale factor and only builds the warning; it neither prints it nor changes
 * the variable.
 */
#include "core/scalefactor.h"

#include <cmath>

namespace scalefactor {

QString refusalOf(const QByteArray &value)
{
    // Unset or empty, Qt takes none.
    if (value.trimmed().isEmpty())
        return {};
    bool isNumber = false;
    const double factor = value.trimmed().toDouble(&isNumber);
    if (isNumber && std::isfinite(factor) && factor > 0 && factor <= largestScaleFactor)
        return {};
    return QStringLiteral("dayglass: QT_SCALE_FACTOR=%1 is no density the windows can be drawn "
                          "at (a number above 0, at most %2); 1 is used instead.")
        .arg(QString::fromLocal8Bit(value))
        .arg(largestScaleFactor);
}

} // namespace scalefactor
