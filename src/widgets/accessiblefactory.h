#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>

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

// A top-level window (an AT-SPI frame, so that screen readers find its title and status bar). It is
// not active while a pop-up menu holds the keyboard: Qt reports the window's active state to
// screen readers each time the window loses or gains the keyboard, and the menu taking it would
// otherwise be heard as the window being activated again, after the menu's first item.
class AccessibleWindow : public QAccessibleWidget
{
public:
    explicit AccessibleWindow(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Window)
    { }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (QApplication::activePopupWidget())
            state.active = false;
        return state;
    }
};

template <typename Widget, typename Interface>
QAccessibleInterface *accessibleFor(const QString &className, QObject *object)
{
    if (className == QLatin1String(Widget::staticMetaObject.className()) && object
        && object->isWidgetType())
        return new Interface(static_cast<Widget *>(object));
    return nullptr;
}

// Installs a factory once, however often it is asked for.
template <QAccessible::InterfaceFactory factory> void installAccessibleFactoryOnce()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

template <typename Widget, typename Interface> void installAccessibleFactory()
{
    installAccessibleFactoryOnce<&accessibleFor<Widget, Interface>>();
}
