#include "app/displayprobe.h"
#include "app/fillthreads.h"
#include "app/programicon.h"
#include "app/sessionhookup.h"
#include "app/stopsignals.h"
#include "app/xsmpclient.h"
#include "core/scalefactor.h"
#include "core/settings/settingsfilepath.h"
#include "widgets/about/tform2.h"
#include "widgets/calendar/tform1.h"
#include "widgets/fontsubstitution.h"

#include <QApplication>
#include <QScreen>
#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (!prepareFillThreads()) {
        std::fputs("dayglass: not enough memory to start a thread.\n", stderr);
        // Without the exit handlers: the thread pool would wait at the end for the thread that
        // never started.
        std::_Exit(1);
    }
    PreparedDisplay display = prepareDisplay();
    if (!display.found())
        return 1;
    // A file-size limit (ulimit -f) must refuse a save with the box, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    const QByteArray sessionManager = takeSessionManagerAddress();
    // Read by Qt as the application starts: a factor it cannot draw with is replaced first.
    const QString refusal = scalefactor::refusalOf(qgetenv("QT_SCALE_FACTOR"));
    if (!refusal.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(refusal));
        qputenv("QT_SCALE_FACTOR", "1");
    }
    QApplication application(argc, argv);
    display.opened();
    substituteDesignFonts();
    QGuiApplication::setDesktopFileName(QStringLiteral("org.dayglass.Dayglass"));
    QApplication::setWindowIcon(programIcon());

    DesktopContext context;
    const QScreen *screen = QGuiApplication::primaryScreen();
    context.logicalDpi = screen->logicalDotsPerInch();
    context.devicePixelRatio = screen->devicePixelRatio();
    context.settingsPath = settings::userSettingsPath();

    TForm1 form1(context);
    TForm2 form2(context.logicalDpi, context.devicePixelRatio, &form1);
    form1.setAboutWindow(&form2);

    SessionHookup session(form1, sessionManager);
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::received, &session, &SessionHookup::end);

    form1.show();
    return QApplication::exec();
}
