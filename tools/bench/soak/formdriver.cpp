#include "formdriver.h"

#include "core/calendar/yearrange.h"
#include "widgets/calendar/statusbar.h"
#include "widgets/calendar/statusbarpanel.h"
#include "widgets/calendar/tabcontrol.h"
#include "widgets/calendar/tform1.h"
#include "widgets/calendar/yearspinner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTabBar>
#include <QTimer>
#include <array>

namespace {
// Leap and common years, the century rules and both ends of the range included; neighbours always
// differ, and as seven is prime to twelve every month meets every year.
constexpr std::array years = {2024, 2023, 2000, 1900, 2100, 1804, calendar::lastYear};
// Enough passes for a zero timer to fire, however the loop orders its sources.
constexpr int maxPassesPerTick = 100;
} // namespace

FormDriver::FormDriver(TForm1 &form, QDateTime &clock)
    : m_form(form)
    , m_clock(clock)
{ }

void FormDriver::changeMonth(int step)
{
    m_form.TabControl1->tabBar()->setCurrentIndex(step % 12);
}

void FormDriver::changeYear(int step)
{
    m_form.SpinEdit1->setValue(years[static_cast<std::size_t>(step) % years.size()]);
}

bool FormDriver::tick()
{
    m_clock = m_clock.addSecs(1);
    const StatusBarPanel *clockPanel = m_form.StatusBar1->panel(calendar::CalendarView::TimePanel);
    const QString before = clockPanel->text();
    m_form.Timer1->start(0);
    for (int pass = 0; pass < maxPassesPerTick; ++pass) {
        QCoreApplication::processEvents();
        if (clockPanel->text() != before) {
            // The repaint that the new text asked for.
            QCoreApplication::processEvents();
            return true;
        }
    }
    return false;
}

void processEventsFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}
