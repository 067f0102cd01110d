#include "widgets/calendar/tform1.h"

#include "core/calendar/nametables.h"
#include "core/calendar/yearrange.h"
#include "core/settings/settingsroutines.h"
#include "widgets/about/showabout.h"
#include "widgets/accessiblefactory.h"
#include "widgets/calendar/monthgrid.h"
#include "widgets/calendar/monthgridaccessible.h"
#include "widgets/calendar/popupmenuaccessible.h"
#include "widgets/calendar/statusbar.h"
#include "widgets/calendar/statusbarpanel.h"
#include "widgets/calendar/tabcontrol.h"
#include "widgets/calendar/windowclock.h"
#include "widgets/calendar/yearspinner.h"
#include "widgets/defaulthandler.h"
#include "widgets/placement/windowplacement.h"
#include "widgets/x11iconname.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdio>

namespace {
// Off by default; QT_LOGGING_RULES="dayglass.clock=true" turns it on.
Q_LOGGING_CATEGORY(clockTrace, "dayglass.clock", QtWarningMsg)

const QString productName = QStringLiteral("Dayglass");
const QString labelFontFamily = QStringLiteral("Arial");

// The main window a window to screen readers (an AT-SPI frame), not a plain panel, so that Orca
// finds the title and the status bar of the window that has the focus; the day page a panel,
// since a frame is a window to them; the grid a table.
void installScreenReaderRoles()
{
    installAccessibleFactory<TForm1, AccessibleWindow>();
    installAccessibleFactory<QFrame, AccessibleWithRole<QAccessible::Pane>>();
    installMonthGridAccessibleFactory();
    installPopupMenuAccessibleFactory();
}
} // namespace

TForm1::TForm1(DesktopContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_scale(QStringLiteral("MS Sans Serif"), 13, m_context.logicalDpi, m_context.devicePixelRatio)
    , m_localeTexts(calendar::localeTextsOf(m_context.locale()))
{
    installScreenReaderRoles();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(productName);
    // The application title: what the taskbar shows, and the caption of error boxes.
    setWindowIconText(productName);
    mirrorIconNameToIcccm(this);
    // Made first, so that the window manager answers the frame request while the controls are
    // built.
    m_placement = new WindowPlacement(*this, m_context.settingsPath);
    setFont(m_scale.windowFont());

    createTabControl();
    createDayArea();
    createStatusBar();
    createPopupMenu();
    createClock();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TabControl1, 1);
    layout->addWidget(StatusBar1);
    m_placement->setSaveOnExitItem(*SaveSettingsonExit1);

    connectHandlers();
    m_placement->awaitFrame();
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::createTabControl()
{
    QStringList tabs;
    for (int month = 1; month <= 12; ++month)
        tabs.append(calendar::monthTabText(month));
    // The tab row reaches down to Panel1's top, less the client area's margin.
    TabControl1 = new TabControl(tabs, m_scale(35), m_scale(27) - m_scale(4), m_scale(4), this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    for (int month = 1; month <= 12; ++month)
        TabControl1->setTabAccessibleName(month - 1, calendar::monthNameText(month));

    Panel1 = new QWidget(TabControl1->clientArea());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(m_scale(34));
    TabControl1->clientArea()->layout()->addWidget(Panel1);

    SpinEdit1 = new YearSpinner(Panel1);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(calendar::firstYear, calendar::lastYear);
    SpinEdit1->setValue(calendar::firstYear);
    SpinEdit1->setGeometry(m_scale.rect(4, 4, 121, 26));
    SpinEdit1->setToolTip(QStringLiteral("Select Year"));
    SpinEdit1->setAccessibleName(QStringLiteral("Select Year"));
    // The right click goes on to the window's menu.
    SpinEdit1->setContextMenuPolicy(Qt::NoContextMenu);
    SpinEdit1->findChild<QLineEdit *>()->setContextMenuPolicy(Qt::NoContextMenu);
}

void TForm1::createDayArea()
{
    auto *dayArea = new QWidget(TabControl1->clientArea());
    auto *stack = new QGridLayout(dayArea);
    stack->setContentsMargins(0, 0, 0, 0);
    TabControl1->clientArea()->layout()->addWidget(dayArea);

    Calendar1 = new MonthGrid(
        calendar::CalendarDate::fromDate(m_context.clock().date()), m_localeTexts.locale, dayArea);
    Calendar1->setObjectName(QStringLiteral("Calendar1"));
    Calendar1->setEnabled(false);
    Calendar1->setFocusPolicy(Qt::NoFocus);

    // The day page lies in front of the grid and covers it while shown.
    Panel2 = new QFrame(dayArea);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // Two rings: a lowered outer bevel around a raised inner one.
    Panel2->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Panel2->setLineWidth(qMax(1, m_scale(1)));
    Panel2->setMidLineWidth(0);
    Panel2->setAutoFillBackground(true);
    Panel2->hide();

    const auto createLabel = [this](const QString &name) {
        auto *label = new QLabel(Panel2);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(m_scale.font(labelFontFamily, 20));
        label->setFixedHeight(m_scale(23));
        return label;
    };
    Label1 = createLabel(QStringLiteral("Label1"));
    Label2 = createLabel(QStringLiteral("Label2"));
    auto *page = new QVBoxLayout(Panel2);
    // The labels sit right inside the two rings.
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(Label1);
    page->addStretch(1);
    page->addWidget(Label2);

    stack->addWidget(Calendar1, 0, 0);
    stack->addWidget(Panel2, 0, 0);
    Panel2->raise();
}

void TForm1::createStatusBar()
{
    // The design width suits the design font; a wider substitute must still show "September".
    const QFontMetrics metrics(font());
    int widestMonth = 0;
    for (int month = 1; month <= 12; ++month)
        widestMonth = qMax(widestMonth, metrics.horizontalAdvance(calendar::monthNameText(month)));
    StatusBar1 = new StatusBar(qMax(m_scale(80), widestMonth + 2 * m_scale(4)), this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(m_scale(23));
    StatusBar1->panel(MonthPanel)->setObjectName(QStringLiteral("StatusBar1Panel0"));
    StatusBar1->panel(TimePanel)->setObjectName(QStringLiteral("StatusBar1Panel1"));
    StatusBar1->panel(MonthPanel)->setText(QStringLiteral("Month"));
    StatusBar1->panel(TimePanel)->setText(QStringLiteral("Time"));
}

void TForm1::createPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const auto item = [this](const QString &name, const QString &caption, bool checkItem) {
        QAction *action = PopupMenu1->addAction(caption);
        action->setObjectName(name);
        action->setCheckable(checkItem);
        return action;
    };
    // The separators keep their design names as object names only: nothing refers to them.
    const auto separator
        = [this](const QString &name) { PopupMenu1->addSeparator()->setObjectName(name); };
    PageMode1 = item(QStringLiteral("PageMode1"), QStringLiteral("Page Mode"), true);
    separator(QStringLiteral("N1"));
    SaveSettingsonExit1 = item(
        QStringLiteral("SaveSettingsonExit1"), QStringLiteral("Save Settings on Exit"), true);
    SaveSettingsNow1
        = item(QStringLiteral("SaveSettingsNow1"), QStringLiteral("Save Settings Now"), false);
    separator(QStringLiteral("N3"));
    About1 = item(QStringLiteral("About1"), QStringLiteral("About"), false);
    separator(QStringLiteral("N2"));
    Exit1 = item(QStringLiteral("Exit1"), QStringLiteral("Exit"), false);

    m_popupMenuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
}

// Timer1 ticks the clock; WindowClock starts and stops it as the window is seen or not.
void TForm1::createClock()
{
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);
    calendar::CalendarView &view = *this;
    m_clock = std::make_unique<WindowClock>(
        this, Timer1, StatusBar1->panel(TimePanel), view, m_navigation);
}

void TForm1::connectHandlers()
{
    connect(TabControl1, &TabControl::changed, this, &TForm1::TabControl1Change);
    connect(SpinEdit1, &QSpinBox::valueChanged, this, &TForm1::SpinEdit1Change);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    // Qt flips a check item's mark before it reports the click, with the new mark; the handlers
    // decide from the mark the user saw, which is put back first, in the same connection, and
    // quietly: screen readers hear only the marks the handlers give.
    const auto connectCheckItem = [this](QAction *checkItem, void (TForm1::*handler)()) {
        connect(checkItem, &QAction::triggered, this, [this, checkItem, handler](bool checked) {
            {
                const QSignalBlocker quiet(checkItem);
                checkItem->setChecked(!checked);
            }
            (this->*handler)();
        });
    };
    connectCheckItem(PageMode1, &TForm1::PageMode1Click);
    connectCheckItem(SaveSettingsonExit1, &TForm1::SaveSettingsonExit1Click);
    connect(SaveSettingsNow1, &QAction::triggered, this, &TForm1::SaveSettingsNow1Click);
    connect(About1, &QAction::triggered, this, &TForm1::About1Click);
    connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
    connect(m_popupMenuKey, &QShortcut::activated, this, &TForm1::openPopupMenuFromKeyboard);
}

// Qt's events, forwarded to the handlers.

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Under a window manager that never focuses new windows the window is never activated; its
    // texts must still be in line when it is first shown.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormActivate();
    }
}

void TForm1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    else if (event->type() == QEvent::LocaleChange)
        m_localeTexts = calendar::localeTextsOf(m_context.locale());
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

void TForm1::contextMenuEvent(QContextMenuEvent *event)
{
    PopupMenu1->popup(event->globalPos());
    // Opened from the keyboard, the menu starts on its first item, which a screen reader then
    // speaks at once; opened by the mouse, no item is active until the pointer moves, unless a
    // screen reader listens: it would otherwise hear nothing, and know of no place in the menu.
    if (event->reason() == QContextMenuEvent::Keyboard || QAccessible::isActive())
        PopupMenu1->setActiveAction(PageMode1);
}

void TForm1::openPopupMenuFromKeyboard()
{
    // The same way in as the Menu key: Qt places the menu at the focused control.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QCoreApplication::sendEvent(windowHandle(), &event);
}

// Handlers.

void TForm1::FormCreate()
{
    settings::LoadSettings(m_settings, m_context.settingsPath);
    settings::ApplySettings(*m_placement, *this, m_settings);
}

bool TForm1::FormSaveSession()
{
    try {
        const QString refused = settings::SaveSettingsAtSessionEnd(*m_placement, m_settings);
        if (!refused.isEmpty())
            std::fprintf(stderr, "dayglass: %s.\n", qPrintable(refused));
        return refused.isEmpty();
    } catch (const std::exception &error) {
        // Even the message found no memory; the save was refused all the same.
        std::fprintf(stderr, "dayglass: the settings were not saved: %s.\n", error.what());
        return false;
    }
}

void TForm1::FormSessionEnded(bool saved)
{
    // Not quit(): that would run the close sequence, saving again or holding the end in a dialog.
    QCoreApplication::exit(saved ? 0 : 1);
}

void TForm1::FormEndSession()
{
    FormSessionEnded(FormSaveSession());
}

void TForm1::FormActivate()
{
    runHandler(this, [this] { calendar::FirstActivation(*this, m_navigation); });
}

bool TForm1::FormClose()
{
    return runHandler(this, [this] {
        if (m_settings.SaveOnExit)
            settings::SaveSettings(*m_placement, m_settings);
    });
}

void TForm1::TabControl1Change()
{
    runHandler(this, [this] {
        calendar::SelectMonthFromTab(*this);
        calendar::ShowMonth(*this, m_navigation);
    });
}

void TForm1::SpinEdit1Change()
{
    runHandler(this, [this] { calendar::SelectYearFromSpinner(*this, m_navigation); });
}

void TForm1::Timer1Timer()
{
    m_clock->tick();
}

void TForm1::PageMode1Click()
{
    calendar::SwitchPageMode(*this, m_settings.PageMode);
}

void TForm1::SaveSettingsonExit1Click()
{
    settings::ToggleSaveOnExit(*m_placement, m_settings);
}

void TForm1::SaveSettingsNow1Click()
{
    runHandler(this, [this] { settings::SaveSettings(*m_placement, m_settings); });
}

void TForm1::About1Click()
{
    if (m_aboutWindow)
        ShowAbout(*m_aboutWindow);
}

void TForm1::Exit1Click()
{
    close();
}

// CalendarView

calendar::CalendarDate TForm1::calendarDate() const
{
    return Calendar1->date();
}

void TForm1::setCalendarDate(const calendar::CalendarDate &date)
{
    Calendar1->setDate(date);
    updateDayAreaDescription();
}

int TForm1::selectedTab() const
{
    return TabControl1->currentIndex();
}

void TForm1::setSelectedTab(int index)
{
    TabControl1->setCurrentIndexQuietly(index);
}

int TForm1::spinnerValue() const
{
    return SpinEdit1->value();
}

void TForm1::setSpinnerValue(int value)
{
    SpinEdit1->setValue(value);
}

void TForm1::setStatusPanelText(StatusPanel panel, const QString &text)
{
    StatusBarPanel *label = StatusBar1->panel(panel);
    if (label->text() == text)
        return;
    label->setText(text);
    // For the clock-phase benchmark: when, by the real wall clock, the text changed.
    if (panel == TimePanel)
        qCInfo(clockTrace, "%lld %s", QDateTime::currentMSecsSinceEpoch(), qPrintable(text));
}

void TForm1::setDayNumberCaption(const QString &text)
{
    Label1->setText(text);
    updateDayAreaDescription();
}

void TForm1::setDayNameCaption(const QString &text)
{
    Label2->setText(text);
    updateDayAreaDescription();
}

void TForm1::setTabAccessibleName(int index, const QString &name)
{
    TabControl1->setTabAccessibleName(index, name);
}

void TForm1::setSpinnerAccessibleDescription(const QString &text)
{
    SpinEdit1->setAccessibleDescription(text);
}

bool TForm1::isPageModeChecked() const
{
    return PageMode1->isChecked();
}

void TForm1::setPageModeShown(bool shown)
{
    PageMode1->setChecked(shown);
    Panel2->setVisible(shown);
    // Covered by the page, the grid is hidden too, so that screen readers read only the page.
    Calendar1->setVisible(!shown);
    updateDayAreaDescription();
}

// The window's accessible description is what its day area shows: the day page's two texts after
// the mode's name, or the grid's date. Screen readers say it after the title whenever the window
// becomes active again, as it does when the menu that switched Page Mode closes: so the switch
// is heard at once, and which mode it left. (Qt does not tell them the menu item's new mark.)
void TForm1::updateDayAreaDescription()
{
    const QString shown = Panel2->isVisibleTo(this)
        ? PageMode1->text() + QLatin1String(", ") + Label1->text() + u' ' + Label2->text()
        : Calendar1->accessibleName();
    if (accessibleDescription() != shown)
        setAccessibleDescription(shown);
}

void TForm1::setApplicationTitle(const QString &title)
{
    setWindowIconText(title);
}

QDateTime TForm1::currentDateTime() const
{
    return m_context.clock();
}

const calendar::LocaleTexts &TForm1::localeTexts() const
{
    return m_localeTexts;
}
