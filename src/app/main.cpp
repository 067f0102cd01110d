#include "about/tform2.h"
#include "calendar/tform1.h"
#include "settings/settingsfilepath.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.dayglass.Dayglass"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.dayglass.Dayglass")));

    DesktopContext context;
    context.logicalDpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
    context.settingsPath = settingsFilePath();

    TForm1 form1(context);
    TForm2 form2(context.logicalDpi, &form1);
    form1.setAboutWindow(&form2);
    form1.show();
    return QApplication::exec();
}
