#include "app/programicon.h"

#include <QStandardPaths>

namespace {
const QString iconFileName = QStringLiteral("org.dayglass.Dayglass.png");

// The sizes window managers and taskbars draw a window's icon at. Every size given is decoded at
// start and sent to the X server with the window, so the large ones of the install are left out.
constexpr int windowIconSizes[] = {16, 22, 24, 32, 48, 64};
} // namespace

QIcon programIcon()
{
    // Looked up by path, not through QIcon::fromTheme: the theme search walks every folder of the
    // icon theme and its parents, a quarter of the start, to end in hicolor, where we install.
    // Taskbars that follow the desktop entry still take the icon from the user's theme.
    QIcon icon;
    for (const int size : windowIconSizes) {
        const QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
            QStringLiteral("icons/hicolor/%1x%1/apps/").arg(size) + iconFileName);
        if (!path.isEmpty())
            icon.addFile(path, QSize(size, size));
    }
    if (icon.isNull())
        icon.addFile(QStringLiteral(":/icons/") + iconFileName);
    return icon;
}
