#pragma once

#include <QRect>
#include <QString>

// Bounds as a test's message shows them: "x,y wxh".
inline QString describe(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.left())
        .arg(rect.top())
        .arg(rect.width())
        .arg(rect.height());
}
