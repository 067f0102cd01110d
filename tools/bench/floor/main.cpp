// The benchmark's floor: the parts of a month calendar put together the straightforward way,
// with nothing tuned, so that Dayglass can be measured against what Qt gives for free.

#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QLabel>
#include <QMainWindow>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Floor"));
    auto *central = new QWidget(&window);
    auto *layout = new QVBoxLayout(central);

    auto *months = new QTabBar(central);
    for (int month = 1; month <= 12; ++month)
        months->addTab(QLocale::c().monthName(month, QLocale::ShortFormat));
    layout->addWidget(months);

    auto *year = new QSpinBox(central);
    year->setRange(1800, 3000);
    year->setValue(QDate::currentDate().year());
    layout->addWidget(year);

    layout->addWidget(new QCalendarWidget(central));
    window.setCentralWidget(central);

    auto *clock = new QLabel(&window);
    window.statusBar()->addPermanentWidget(clock);
    const auto showTime = [clock] { clock->setText(QTime::currentTime().toString()); };
    showTime();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, clock, showTime);
    timer.start(1000);

    window.show();
    return QApplication::exec();
}
