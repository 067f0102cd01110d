/*
 * Gives a QLabel that sits directly in a TForm2 an accessible interface that reports its window as
 * the thing it labels. The factory returns null for other objects, so Qt goes on to its other
 * factories for them.
 */
#include "widgets/about/captionaccessible.h"

#include "widgets/about/tform2.h"
#include "widgets/accessiblefactory.h"

#include <QLabel>

namespace {

class CaptionAccessible final : public QAccessibleWidget
{
public:
    explicit CaptionAccessible(QLabel *label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    { }

    QString text(QAccessible::Text kind) const override
    {
        // The shown caption is the name, even if the label was given an accessible name of its
        // own.
        if (kind == QAccessible::Name)
            return static_cast<QLabel *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }

    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override
    {
        auto related = QAccessibleWidget::relations(match);
        // The match is a set of flags, so the window is added only when this relation is among
        // those asked for.
        if (match & QAccessible::Labelled) {
            if (QAccessibleInterface *window
                = QAccessible::queryAccessibleInterface(widget()->window()))
                related.append({window, QAccessible::Labelled});
        }
        return related;
    }
};

QAccessibleInterface *captionAccessibleFor(const QString &className, QObject *object)
{
    if (className == QLatin1String("QLabel") && object && qobject_cast<TForm2 *>(object->parent()))
        return new CaptionAccessible(static_cast<QLabel *>(object));
    return nullptr;
}

} // namespace

void installCaptionAccessibleFactory()
{
    installAccessibleFactoryOnce<&captionAccessibleFor>();
}
