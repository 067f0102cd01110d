// Shows the main window with a fixed clock and locale, and saves four pictures of what the
// screen shows: the grid, the day page, the pop-up menu open over the grid and the About
// window. Usage: dayglass_screenshots <output dir> light|dark
// The scale comes from the environment (QT_SCALE_FACTOR) and goes into the file names, as
// <scene>-<palette>-<scale>x.png.

#include "darkpalette.h"
#include "widgets/about/tform2.h"
#include "widgets/calendar/monthgrid.h"
#include "widgets/calendar/tform1.h"
#include "widgets/fontsubstitution.h"
#include "windowshot.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

DesktopContext fixedContext(const QString &settingsDirectory)
{
    DesktopContext context;
    context.clock = [] { return QDateTime(QDate(2024, 2, 28), QTime(13, 5, 9)); };
    context.locale = [] { return QLocale(QLocale::English, QLocale::UnitedStates); };
    context.logicalDpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
    context.devicePixelRatio = QGuiApplication::primaryScreen()->devicePixelRatio();
    // No settings file there: the window opens with the built-in defaults.
    context.settingsPath = settingsDirectory + QStringLiteral("/Dgls141.ini");
    return context;
}

// The device pixel ratio as the file names write it: 1, 1.25, 2.
QString scaleName()
{
    return QString::number(QGuiApplication::primaryScreen()->devicePixelRatio());
}

class Session
{
public:
    Session(const QString &outputDirectory, const QString &paletteName)
        : m_directory(outputDirectory)
        , m_suffix(QStringLiteral("-%1-%2x.png").arg(paletteName, scaleName()))
    { }

    bool shoot(const QString &scene, const QRect &area)
    {
        return saveScreenArea(area, m_directory.filePath(scene + m_suffix));
    }

private:
    QDir m_directory;
    QString m_suffix;
};

bool shootAll(TForm1 &form1, TForm2 &form2, Session &session)
{
    if (!waitUntilShown(&form1) || !session.shoot(QStringLiteral("grid"), frameRect(&form1)))
        return false;

    form1.PageMode1->trigger();
    if (!waitUntilShown(&form1) || !session.shoot(QStringLiteral("page"), frameRect(&form1)))
        return false;
    form1.PageMode1->trigger();

    // Opened where a right click over the grid's first week would open it.
    QMenu *menu = form1.PopupMenu1;
    menu->popup(form1.Calendar1->mapToGlobal(form1.Calendar1->rect().center() / 2));
    if (!waitUntilShown(menu)
        || !session.shoot(QStringLiteral("menu"), frameRect(&form1).united(menu->geometry())))
        return false;
    menu->close();

    // The "About" command shows the window modally; the picture is taken inside its modal run.
    bool aboutShot = false;
    QTimer::singleShot(0, &form2, [&form2, &session, &aboutShot] {
        aboutShot
            = waitUntilShown(&form2) && session.shoot(QStringLiteral("about"), frameRect(&form2));
        form2.Button1Click();
    });
    form1.About1->trigger();
    return aboutShot;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    substituteDesignFonts();
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 3
        || (arguments[2] != QStringLiteral("light") && arguments[2] != QStringLiteral("dark"))) {
        std::fprintf(stderr, "usage: dayglass_screenshots <output dir> light|dark\n");
        return 2;
    }
    if (arguments[2] == QStringLiteral("dark")) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(darkPalette());
    }
    QGuiApplication::setDesktopFileName(QStringLiteral("org.dayglass.Dayglass"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/org.dayglass.Dayglass.png")));

    const QTemporaryDir settingsDirectory;
    if (!settingsDirectory.isValid())
        return 1;
    const DesktopContext context = fixedContext(settingsDirectory.path());
    TForm1 form1(context);
    TForm2 form2(context.logicalDpi, context.devicePixelRatio, &form1);
    form1.setAboutWindow(&form2);
    form1.show();

    Session session(arguments[1], arguments[2]);
    return shootAll(form1, form2, session) ? 0 : 1;
}
