#include "widgets/fontsubstitution.h"

#include <QFont>
#include <QFontDatabase>

const QList<DesignFontSubstitute> &designFontSubstitutes()
{
    // Liberation Sans has Arial's widths and heights glyph for glyph. MS Sans Serif was drawn
    // after Helvetica; FreeSans has Helvetica's widths, and its line height grows with its size
    // without rounding jumps, so the density rule scales the windows as the design font would.
    static const QList<DesignFontSubstitute> table = {
        {QStringLiteral("MS Sans Serif"),
            {QStringLiteral("FreeSans"), QStringLiteral("Liberation Sans")}},
        {QStringLiteral("Arial"), {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")}},
    };
    return table;
}

QString chooseSubstitute(const QStringList &candidates, const QStringList &installedFamilies)
{
    for (const QString &candidate : candidates) {
        if (installedFamilies.contains(candidate, Qt::CaseInsensitive))
            return candidate;
    }
    return QString();
}

void substituteDesignFonts()
{
    const QStringList installed = QFontDatabase::families();
    for (const DesignFontSubstitute &entry : designFontSubstitutes()) {
        const QString chosen = chooseSubstitute(entry.candidates, installed);
        if (!chosen.isEmpty())
            QFont::insertSubstitution(entry.designFamily, chosen);
    }
}
