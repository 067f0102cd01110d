#pragma once

#include <QAccessible>
#include <QAccessibleWidget>

// How screen readers see a widget class of ours: Qt asks each installed factory by class name.
// `Interface` is made from the widget; AccessibleWithRole gives a plain widget a role of its own.
// Installing again is harmless: the factory goes in once per class, when the first widget of it
// is made.

template <QAccessible::Role fixedRole> class AccessibleWithRole : public QAccessibleWidget
{
public:
    explicit AccessibleWithRole(QWidget *widget)
        : QAccessibleWidget(widget, fixedRole)
    { }
};

template <typename Widget, typename Interface>
QAccessibleInterface *accessibleFor(const QString &className, QObject *object)
{
    if (className == QLatin1String(Widget::staticMetaObject.className()) && object
        && object->isWidgetType())
        return new Interface(static_cast<Widget *>(object));
    return nullptr;
}

template <typename Widget, typename Interface> void installAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(&accessibleFor<Widget, Interface>);
        return true;
    }();
    Q_UNUSED(installed);
}
