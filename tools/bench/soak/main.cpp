// The soak: the main window, shown on the offscreen platform with an injected clock, first has
// the region that a clock tick repaints recorded, then goes through many month, year and clock
// changes while its resident memory is watched. Prints one line per measurement, as key=value
// pairs for the bench driver, and fails when a tick leaves the clock text as it was.
//
// Usage: dayglass_soak [--iterations N] [--warmup N] [--paint-ticks N] [--report-every N]

#include "core/desktopcontext.h"
#include "formdriver.h"
#include "paintrecorder.h"
#include "residentmemory.h"
#include "widgets/calendar/statusbar.h"
#include "widgets/calendar/statusbarpanel.h"
#include "widgets/calendar/tform1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QWindow>
#include <cstdio>

namespace {
struct SoakOptions
{
    int iterations = 100000;
    // One day of clock texts: every text, and every code path behind it, has been seen once.
    int warmup = 86400;
    int paintTicks = 60;
    // Prints the resident set every so many iterations, to find where it grows; 0: never.
    int reportEvery = 0;
};

SoakOptions parseOptions(const QStringList &arguments)
{
    SoakOptions options;
    for (qsizetype index = 1; index + 1 < arguments.size(); index += 2) {
        const QString &name = arguments[index];
        const int value = arguments[index + 1].toInt();
        if (name == QLatin1String("--iterations"))
            options.iterations = value;
        else if (name == QLatin1String("--warmup"))
            options.warmup = value;
        else if (name == QLatin1String("--paint-ticks"))
            options.paintTicks = value;
        else if (name == QLatin1String("--report-every"))
            options.reportEvery = value;
    }
    return options;
}

QString rectText(const QRect &rect)
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

bool waitForExposure(const QWidget &window)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (window.windowHandle() && window.windowHandle()->isExposed())
            return true;
        processEventsFor(10);
    }
    return false;
}

// Returns false when a tick failed to change the clock text.
bool recordTickPaints(TForm1 &form, FormDriver &driver, int ticks)
{
    PaintRecorder recorder(form);
    // Let the first paint of the whole window pass.
    processEventsFor(300);
    recorder.clear();
    int paintedTicks = 0;
    bool ticked = true;
    for (int tick = 0; tick < ticks; ++tick) {
        const int before = recorder.paintCount();
        ticked = driver.tick() && ticked;
        processEventsFor(20);
        if (recorder.paintCount() > before)
            ++paintedTicks;
    }
    const StatusBarPanel *clockPanel = form.StatusBar1->panel(calendar::CalendarView::TimePanel);
    const QRect clockRect(clockPanel->mapTo(&form, QPoint(0, 0)), clockPanel->size());
    const QRegion outside = recorder.region() - clockRect;
    std::printf("paint ticks=%d painted_ticks=%d union=%s clock=%s only_clock=%s\n", ticks,
        paintedTicks, qPrintable(rectText(recorder.region().boundingRect())),
        qPrintable(rectText(clockRect)), outside.isEmpty() ? "yes" : "no");
    return ticked;
}

// Returns the number of ticks that failed to change the clock text.
int soak(FormDriver &driver, int count, int firstStep, int reportEvery)
{
    int failedTicks = 0;
    for (int step = firstStep; step < firstStep + count; ++step) {
        driver.changeMonth(step);
        driver.changeYear(step);
        if (!driver.tick())
            ++failedTicks;
        if (reportEvery > 0 && (step + 1) % reportEvery == 0)
            std::printf("rss step=%d kib=%lld clock=%s\n", step + 1,
                static_cast<long long>(residentSet().totalKiB),
                qPrintable(driver.clock().toString(Qt::ISODate)));
    }
    return failedTicks;
}
} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const SoakOptions options = parseOptions(QApplication::arguments());

    const QTemporaryDir settingsDirectory;
    // Starts just before midnight, so the ticks also carry the title over to the next day.
    QDateTime now(QDate(2024, 1, 31), QTime(23, 58, 0), QTimeZone::utc());
    DesktopContext context;
    context.clock = [&now] { return now; };
    context.locale = [] { return QLocale(QLocale::English, QLocale::UnitedStates); };
    context.settingsPath = settingsDirectory.filePath(QStringLiteral("Dgls141.ini"));

    TForm1 form(context);
    form.show();
    if (!waitForExposure(form)) {
        std::fprintf(stderr, "dayglass_soak: the window was never exposed\n");
        return 1;
    }
    FormDriver driver(form, now);
    bool ticked = recordTickPaints(form, driver, options.paintTicks);

    QElapsedTimer elapsed;
    elapsed.start();
    int failedTicks = soak(driver, options.warmup, 0, options.reportEvery);
    // The first reading pages in the reading's own code; only the second one counts.
    residentSet();
    const ResidentSet warm = residentSet();
    failedTicks += soak(driver, options.iterations, options.warmup, options.reportEvery);
    const ResidentSet end = residentSet();
    std::printf("soak iterations=%d warmup=%d rss_warm_kib=%lld rss_end_kib=%lld "
                "growth_kib=%lld anon_growth_kib=%lld file_growth_kib=%lld failed_ticks=%d "
                "seconds=%.1f\n",
        options.iterations, options.warmup, static_cast<long long>(warm.totalKiB),
        static_cast<long long>(end.totalKiB), static_cast<long long>(end.totalKiB - warm.totalKiB),
        static_cast<long long>(end.anonymousKiB - warm.anonymousKiB),
        static_cast<long long>(end.fileKiB - warm.fileKiB), failedTicks,
        double(elapsed.elapsed()) / 1000);
    ticked = ticked && failedTicks == 0;
    return ticked ? 0 : 1;
}
