#pragma once

// The main window. The month grid Calendar1 holds the date; the routines of
// core/calendar/navigation.h (namespace calendar) read it and write every text that depends on
// it (tabs, spinner, status bar, day page, application title) through the CalendarView interface
// that this window implements. Settings are read into m_settings in FormCreate and written back
// by the routines of core/settings/settingsroutines.h (namespace settings), through the
// window's placement (widgets/placement), which is their SettingsWindow. The window itself only
// shows and forwards: each handler is a line or two that calls a routine, and every connection is
// made in connectHandlers(). The clock runs on the GUI thread in WindowClock, which ticks
// Timer1 on every second by the schedule of core/calendar/clockschedule.h while the window can be
// seen, and only watches for the date while it cannot. The About window (widgets/about) is shown
// by the "About" command.
// Components keep their design names, kind plus number, as members and as object names.

#include "core/calendar/calendarview.h"
#include "core/calendar/localetexts.h"
#include "core/calendar/navigation.h"
#include "core/calendar/pagemodeview.h"
#include "core/desktopcontext.h"
#include "core/settings/settings.h"
#include "widgets/designscale.h"

#include <QWidget>
#include <memory>

class MonthGrid;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QShortcut;
class QTimer;
class StatusBar;
class TabControl;
class TForm2;
class WindowClock;
class WindowPlacement;
class YearSpinner;

class TForm1 final : public QWidget, private calendar::CalendarView, private calendar::PageModeView
{
    Q_OBJECT

public:
    explicit TForm1(DesktopContext context, QWidget *parent = nullptr);
    ~TForm1() override;

    // The About window, created after this one; shown by the "About" command.
    void setAboutWindow(TForm2 *form) { m_aboutWindow = form; }

    // The session manager asks for a save, a checkpoint or the save before the session ends:
    // saves when the option is on and reports a refused write on standard error; false when
    // it was refused. The program runs on; the manager ends it later if the session ends.
    bool FormSaveSession();
    // The session ended after its save: ends the program at once, without the close sequence,
    // so nothing is saved twice and no dialog holds the end; with status 1 unless `saved`.
    void FormSessionEnded(bool saved);
    // The session ends with no save before it (the manager's Die alone, a stop signal): saves
    // as for the session's save, then ends.
    void FormEndSession();

    TabControl *TabControl1 = nullptr;
    QWidget *Panel1 = nullptr;
    YearSpinner *SpinEdit1 = nullptr;
    MonthGrid *Calendar1 = nullptr;
    QFrame *Panel2 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    StatusBar *StatusBar1 = nullptr;
    QTimer *Timer1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *PageMode1 = nullptr;
    QAction *SaveSettingsonExit1 = nullptr;
    QAction *SaveSettingsNow1 = nullptr;
    QAction *About1 = nullptr;
    QAction *Exit1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void createTabControl();
    void createDayArea();
    void createStatusBar();
    void createPopupMenu();
    void createClock();
    void connectHandlers();
    void openPopupMenuFromKeyboard();
    void updateDayAreaDescription();

    // Handlers.
    void FormCreate();
    void FormActivate();
    bool FormClose();
    void TabControl1Change();
    void SpinEdit1Change();
    void Timer1Timer();
    void PageMode1Click();
    void SaveSettingsonExit1Click();
    void SaveSettingsNow1Click();
    void About1Click();
    void Exit1Click();

    // CalendarView
    calendar::CalendarDate calendarDate() const override;
    void setCalendarDate(const calendar::CalendarDate &date) override;
    int selectedTab() const override;
    void setSelectedTab(int index) override;
    int spinnerValue() const override;
    void setSpinnerValue(int value) override;
    void setStatusPanelText(StatusPanel panel, const QString &text) override;
    void setDayNumberCaption(const QString &text) override;
    void setDayNameCaption(const QString &text) override;
    void setTabAccessibleName(int index, const QString &name) override;
    void setSpinnerAccessibleDescription(const QString &text) override;
    void setApplicationTitle(const QString &title) override;
    QDateTime currentDateTime() const override;
    const calendar::LocaleTexts &localeTexts() const override;

    // PageModeView
    bool isPageModeChecked() const override;
    void setPageModeShown(bool shown) override;

    DesktopContext m_context;
    DesignScale m_scale;
    calendar::LocaleTexts m_localeTexts;
    calendar::NavigationState m_navigation;
    settings::Settings m_settings;
    TForm2 *m_aboutWindow = nullptr;
    // Ticks the clock while the window can be seen, and only then. Goes before the window
    // does, so the hiding that ends the window tells it nothing.
    std::unique_ptr<WindowClock> m_clock;
    // Shift+F10, the other usual key for a context menu besides the Menu key.
    QShortcut *m_popupMenuKey = nullptr;
    bool m_shownOnce = false;
    // Where the window stands, and what the settings routines read and set of it.
    WindowPlacement *m_placement = nullptr;
};
