/*
 * Drives one TForm1 window through Qt's own events and reads back the texts, accessible names,
 * menu state and timer interval it shows. Each test builds its own TForm1Fixture, whose form takes
 * the time and locale from values the test can overwrite through fixture.now and fixture.locale,
 * so the clock moves when a test says so. Most tests first call showExposed, because the first
 * showing replaces the design texts with those of the held date; input and checks come after that.
 * Timer1 still runs in real time, so its effects are waited for with the QTRY macros, while the
 * interval it is given depends on the fixture's time and can be compared exactly.
 */
#include "core/calendar/wallclocktimer.h"
#include "tform1fixture.h"
#include "widgets/calendar/monthgrid.h"
#include "widgets/calendar/statusbar.h"
#include "widgets/calendar/statusbarpanel.h"
#include "widgets/calendar/tabcontrol.h"
#include "widgets/calendar/yearspinner.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTimer>

// The main window offscreen: its design, the texts it keeps in line, the menu and the clock.
class TestTForm1 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void designTexts();
    void popupMenuItemsInOrder();
    void firstShowingBringsTextsInLine();
    void tabsMoveTheCalendar();
    // QtTest runs each of these slots as a test and takes the rows for a slot from the slot of the
    // same name ending in _data. Renaming one of a pair without the other breaks that link, and
    // QFETCH then finds no data.
    void eachTabShowsItsMonth_data();
    void eachTabShowsItsMonth();
    void spinnerMovesTheYear();
    void pageModeSwapsGridAndDayPage();
    void rightClickOpensMenu_data();
    void rightClickOpensMenu();
    void keyboardOpensMenuOnItsFirstItem_data();
    void keyboardOpensMenuOnItsFirstItem();
    void clockTickRepaintsOnlyItsPanel();
    void textsAreReadableByAssistiveTechnologies();
    void localeChangeRereadsTheTexts();
    void screenReaderHearsTheHeldDate();
    void clockFollowsJumps_data();
    void clockFollowsJumps();

private:
    // Runs every posted event, and those that running them posts, until none is left.
    static void flushPostedEvents()
    {
        // The count is fixed and the queue is not looked at, so an event that keeps posting itself
        // cannot hang the test. processEvents also fires timers that are due, which is why a
        // caller that wants no clock tick stops Timer1 first.
        for (int round = 0; round < 10; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    static StatusBarPanel *panel(
        const TForm1Fixture &fixture, calendar::CalendarView::StatusPanel which)
    {
        return fixture.form->StatusBar1->panel(which);
    }
};

// Checks the window as constructed, so showExposed is left out on purpose: showing it would
// already replace these texts, the year and the timer state.
void TestTForm1::designTexts()
{
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Dayglass"));
    QCOMPARE(form.windowIconText(), QStringLiteral("Dayglass"));

    QTabBar *tabs = form.TabControl1->tabBar();
    const QStringList captions
        = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Comparing the counts first keeps the index into captions within range, since a failed
    // QCOMPARE leaves the test function at once.
    QCOMPARE(tabs->count(), captions.size());
    for (int i = 0; i < tabs->count(); ++i) {
        QCOMPARE(tabs->tabText(i), captions[i]);
        // Every tab is measured against the first one, so the strip must have equal widths
        // whatever the caption's length or the font.
        QCOMPARE(tabs->tabRect(i).width(), tabs->tabRect(0).width());
    }
    QCOMPARE(tabs->currentIndex(), 0);

    QCOMPARE(form.SpinEdit1->minimum(), 1800);
    QCOMPARE(form.SpinEdit1->maximum(), 3000);
    // The spinner still stands at its minimum here although the calendar below already holds 2024;
    // the first showing brings the two together.
    QCOMPARE(form.SpinEdit1->value(), 1800);
    QCOMPARE(form.SpinEdit1->toolTip(), QStringLiteral("Select Year"));
    QCOMPARE(panel(fixture, calendar::CalendarView::MonthPanel)->text(), QStringLiteral("Month"));
    QCOMPARE(panel(fixture, calendar::CalendarView::TimePanel)->text(), QStringLiteral("Time"));
    QVERIFY(form.Label1->text().isEmpty());
    QVERIFY(!form.Calendar1->isEnabled());
    QCOMPARE(form.Calendar1->date(), calendar::CalendarDate(2024, 1, 31));
    QVERIFY(form.Panel2->isHidden());
    // A coarse timer may be off by about five percent, some 50 ms in a second, which would make
    // the seconds change visibly late.
    QCOMPARE(form.Timer1->timerType(), Qt::PreciseTimer);
    // Not yet shown, nobody sees the clock: it waits, and only the date is looked at.
    QVERIFY(!form.Timer1->isActive());
    // The timer is looked up by type and object name, so changing either one in the window makes
    // this null and fails the next check.
    const auto *dateChange
        = form.findChild<calendar::WallClockTimer *>(QStringLiteral("dateChangeTimer"));
    QVERIFY(dateChange && dateChange->isActive());

    // Every component can be found by its design name, inside the component the design nests it
    // in (Timer1 and PopupMenu1 are only owned by the window).
    const auto nestedIn = [&form](const char *name) {
        // The search is recursive and finds a component at any depth; the walk up the parents
        // below then tells where it really sits.
        const QObject *found = form.findChild<QObject *>(QLatin1String(name));
        if (!found)
            return QStringLiteral("nothing");
        const QObject *parent = found->parent();
        // Parents without an object name are passed over, so an unnamed container in between does
        // not change the answer. A component with no named ancestor gives an empty string, which
        // differs from the "nothing" of a component that was not found.
        while (parent && parent->objectName().isEmpty())
            parent = parent->parent();
        return parent ? parent->objectName() : QString();
    };
    QCOMPARE(nestedIn("TabControl1"), "Form1");
    QCOMPARE(nestedIn("Panel1"), "TabControl1");
    QCOMPARE(nestedIn("SpinEdit1"), "Panel1");
    QCOMPARE(nestedIn("Calendar1"), "TabControl1");
    QCOMPARE(nestedIn("Panel2"), "TabControl1");
    QCOMPARE(nestedIn("Label1"), "Panel2");
    QCOMPARE(nestedIn("Label2"), "Panel2");
    QCOMPARE(nestedIn("StatusBar1"), "Form1");
    QCOMPARE(nestedIn("Timer1"), "Form1");
    QCOMPARE(nestedIn("PopupMenu1"), "Form1");
}

void TestTForm1::popupMenuItemsInOrder()
{
    TForm1Fixture fixture;
    // A menu keeps its actions in the order it displays them, so comparing by index checks the
    // order as well as the contents.
    const QList<QAction *> items = fixture.form->PopupMenu1->actions();
    const QStringList names
        = {QStringLiteral("PageMode1"), QStringLiteral("N1"), QStringLiteral("SaveSettingsonExit1"),
            QStringLiteral("SaveSettingsNow1"), QStringLiteral("N3"), QStringLiteral("About1"),
            QStringLiteral("N2"), QStringLiteral("Exit1")};
    // An empty caption marks a separator: entries 1, 4 and 6 are N1, N3 and N2. The three lists
    // run in parallel, so a new menu item needs an entry at the same place in each.
    const QStringList captions = {QStringLiteral("Page Mode"), QString(),
        QStringLiteral("Save Settings on Exit"), QStringLiteral("Save Settings Now"), QString(),
        QStringLiteral("About"), QString(), QStringLiteral("Exit")};
    const QList<bool> checkItems = {true, false, true, false, false, false, false, false};
    QCOMPARE(items.size(), names.size());
    for (int i = 0; i < items.size(); ++i) {
        QCOMPARE(items[i]->objectName(), names[i]);
        QCOMPARE(items[i]->isSeparator(), captions[i].isEmpty());
        if (!items[i]->isSeparator())
            QCOMPARE(items[i]->text(), captions[i]);
        QCOMPARE(items[i]->isCheckable(), checkItems[i]);
        QVERIFY(!items[i]->isChecked());
        QVERIFY(items[i]->shortcut().isEmpty());
    }
}

// Compares the texts after the first showing with the fixture's default moment, 31 January 2024 at
// 1:05:09 PM, and then checks that a later activation does not repeat that step.
void TestTForm1::firstShowingBringsTextsInLine()
{
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    // The icon text takes the short date while the window title keeps the program's name; in the
    // design both were the same.
    QCOMPARE(form.windowIconText(), QStringLiteral("1/31/24"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Dayglass"));
    QCOMPARE(panel(fixture, calendar::CalendarView::MonthPanel)->text(), QStringLiteral("January"));
    QCOMPARE(
        panel(fixture, calendar::CalendarView::TimePanel)->text(), QStringLiteral("1:05:09 PM"));
    QCOMPARE(form.Label1->text(), QStringLiteral("31"));
    QCOMPARE(form.Label2->text(), QStringLiteral("Wednesday"));
    QCOMPARE(form.SpinEdit1->value(), 2024);

    // A later activation changes nothing.
    *fixture.now = fixture.now->addDays(3);
    // Three days on is 3 February, so a window that read the date again would show 2/3/24 and 3.
    // The event is also sent by hand, so that the handler runs whether or not activateWindow
    // changes anything.
    form.activateWindow();
    QEvent activation(QEvent::ActivationChange);
    QCoreApplication::sendEvent(&form, &activation);
    QCOMPARE(form.windowIconText(), QStringLiteral("1/31/24"));
    QCOMPARE(form.Label1->text(), QStringLiteral("31"));
}

void TestTForm1::tabsMoveTheCalendar()
{
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    QTabBar *tabs = form.TabControl1->tabBar();

    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    // There is no 31 February, and the day expected is 28 even though February 2024 has 29 days.
    QCOMPARE(form.Calendar1->date(), calendar::CalendarDate(2024, 2, 28));
    QCOMPARE(
        panel(fixture, calendar::CalendarView::MonthPanel)->text(), QStringLiteral("February"));
    QCOMPARE(form.Label1->text(), QStringLiteral("28"));
    QCOMPARE(form.Label2->text(), QStringLiteral("Wednesday"));

    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    // March has 31 days, but the day stays at 28: the shortened day becomes the held one, and the
    // earlier 31 is not remembered.
    QCOMPARE(form.Calendar1->date(), calendar::CalendarDate(2024, 3, 28));
    QCOMPARE(tabs->currentIndex(), 2);
}

void TestTForm1::eachTabShowsItsMonth_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("monthName");
    const QStringList captions
        = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QStringList names = {"January", "February", "March", "April", "May", "June", "July",
        "August", "September", "October", "November", "December"};
    // addRow takes a printf-style format, hence the "%s" in front of the name. The tab index
    // counts from 0, so the month number is tab + 1.
    for (int tab = 0; tab < 12; ++tab)
        QTest::addRow("%s", qPrintable(names[tab])) << tab << captions[tab] << names[tab];
}

// Clicked from another month, each tab moves the calendar to its month and names it.
void TestTForm1::eachTabShowsItsMonth()
{
    QFETCH(int, tab);
    QFETCH(QString, caption);
    QFETCH(QString, monthName);

    // The start lies six months from the month clicked, so the click has to change the tab: tab 0
    // starts in July (6 % 12 + 1 = 7) and tab 6 in January (12 % 12 + 1 = 1).
    const int startMonth = (tab + 6) % 12 + 1;
    // Every month has a 15th, so the day is not shortened on the way and the expected date differs
    // from the start in its month alone.
    TForm1Fixture fixture(QDateTime(QDate(2024, startMonth, 15), QTime(9, 0)));
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    QTabBar *tabs = form.TabControl1->tabBar();
    QCOMPARE(tabs->tabText(tab), caption);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    QCOMPARE(form.Calendar1->date(), calendar::CalendarDate(2024, tab + 1, 15));
    QCOMPARE(tabs->currentIndex(), tab);
    QCOMPARE(panel(fixture, calendar::CalendarView::MonthPanel)->text(), monthName);
}

// Starts on a leap day, the one date that a step of a single year cannot keep. Stepping to 2025
// gives 28 February, and stepping back leaves the 28th instead of restoring the 29th.
void TestTForm1::spinnerMovesTheYear()
{
    TForm1Fixture fixture(QDateTime(QDate(2024, 2, 29), QTime(9, 0)));
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    form.SpinEdit1->setFocus();
    // The key goes straight to the spinner and is handled before keyClick returns, so the date can
    // be compared without waiting.
    QTest::keyClick(form.SpinEdit1, Qt::Key_Up);
    QCOMPARE(form.SpinEdit1->value(), 2025);
    QCOMPARE(form.Calendar1->date(), calendar::CalendarDate(2025, 2, 28));
    QCOMPARE(form.Label1->text(), QStringLiteral("28"));
    QTest::keyClick(form.SpinEdit1, Qt::Key_Down);
    QCOMPARE(form.Calendar1->date(), calendar::CalendarDate(2024, 2, 28));
    QCOMPARE(form.Label2->text(), QStringLiteral("Wednesday"));
}

void TestTForm1::pageModeSwapsGridAndDayPage()
{
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());

    // Triggering the action takes the same path as choosing it in the menu: a checkable action
    // flips its check mark, and the window reacts to it.
    form.PageMode1->trigger();
    QVERIFY(form.PageMode1->isChecked());
    QVERIFY(form.Panel2->isVisible());
    QCOMPARE(form.Label1->text(), QStringLiteral("31"));

    // The tabs still work behind the page.
    QTabBar *tabs = form.TabControl1->tabBar();
    // From 31 January to April the day is shortened to 30, a Tuesday in 2024. The page must follow
    // the tabs while it covers the grid.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
    QCOMPARE(form.Label1->text(), QStringLiteral("30"));
    QCOMPARE(form.Label2->text(), QStringLiteral("Tuesday"));

    form.PageMode1->trigger();
    QVERIFY(!form.PageMode1->isChecked());
    QVERIFY(form.Panel2->isHidden());
}

void TestTForm1::rightClickOpensMenu_data()
{
    // Each row is the object name of a widget, used below to look it up, so these strings must
    // match the names that designTexts checks.
    QTest::addColumn<QString>("target");
    QTest::newRow("disabled grid") << "Calendar1";
    QTest::newRow("tab strip") << "TabControl1";
    QTest::newRow("status bar") << "StatusBar1";
    QTest::newRow("day page") << "Panel2";
    QTest::newRow("spinner panel") << "Panel1";
}

void TestTForm1::rightClickOpensMenu()
{
    QFETCH(QString, target);
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    // The day page is hidden until page mode is on, and a hidden widget cannot receive the click;
    // the other targets are tried with page mode off.
    if (target == QLatin1String("Panel2"))
        form.PageMode1->trigger();
    auto *widget = form.findChild<QWidget *>(target);
    QVERIFY(widget);

    // The click is sent to the window, so the widget's centre is converted to the form's
    // coordinates first.
    const QPoint point = widget->mapTo(&form, widget->rect().center());
    // Clicking the window handle rather than the widget sends the event through Qt's own dispatch,
    // which picks the receiver and turns the right click into a context-menu request. A click sent
    // directly to the widget would skip that step.
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {}, point);
    QTRY_VERIFY(form.PopupMenu1->isVisible());
    // The menu normally opens with its corner at the click, but Qt moves it when it would not fit
    // on the screen. It is then enough that it covers the pixel just right of and below the click.
    QVERIFY(form.PopupMenu1->geometry().contains(form.mapToGlobal(point) + QPoint(1, 1))
        || form.PopupMenu1->pos() == form.mapToGlobal(point));
    // Opened by mouse, the menu has no item highlighted; opened by keyboard, it starts on the
    // first one, as the next test checks.
    QCOMPARE(form.PopupMenu1->activeAction(), nullptr);
    form.PopupMenu1->hide();
}

// Crosses two focused controls with two ways of asking for the menu, because the request reaches
// the window through whichever control has the focus.
void TestTForm1::keyboardOpensMenuOnItsFirstItem_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("menuKey");
    QTest::newRow("Menu key on the tabs") << "TabControl1" << true;
    QTest::newRow("Shift+F10 on the tabs") << "TabControl1" << false;
    QTest::newRow("Menu key on the spinner") << "SpinEdit1" << true;
    QTest::newRow("Shift+F10 on the spinner") << "SpinEdit1" << false;
}

void TestTForm1::keyboardOpensMenuOnItsFirstItem()
{
    QFETCH(QString, focus);
    QFETCH(bool, menuKey);
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    form.activateWindow();
    // Keyboard focus belongs to the active window, so setting it before the window is active might
    // not take effect in time for the key press.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    if (focus == QLatin1String("TabControl1"))
        form.TabControl1->tabBar()->setFocus();
    else
        form.SpinEdit1->setFocus();
    QTRY_COMPARE(QApplication::focusWidget()->window(), &form);

    if (menuKey) {
        // What the X11 platform makes of the Menu key: a keyboard context-menu request to the
        // window, which Qt hands to the focused control.
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        // Sent to the window handle, not to the control, so that the test also covers Qt finding
        // the focused control.
        QCoreApplication::sendEvent(form.windowHandle(), &request);
    } else {
        QTest::keyClick(form.windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
    }
    QTRY_VERIFY(form.PopupMenu1->isVisible());
    // With the first item active, arrow keys and Enter work straight away, without first having to
    // move into the menu.
    QCOMPARE(form.PopupMenu1->activeAction(), form.PageMode1);
    // The menu only opened: the year and the check marks stay.
    QCOMPARE(form.SpinEdit1->value(), 2024);
    QVERIFY(!form.PageMode1->isChecked());
    form.PopupMenu1->hide();
}

void TestTForm1::clockTickRepaintsOnlyItsPanel()
{
    // Just before a second turns, so the phased timer fires at once.
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    // The test runs the tick itself; what showing the window painted is done first.
    form.Timer1->stop();
    flushPostedEvents();

    // Notes each paint event with its receiver and its rectangle in the form's coordinates, so
    // that rectangles from different widgets can be compared with one area.
    struct PaintRecorder : QObject
    {
        QWidget *top = nullptr;
        QList<QPair<QObject *, QRect>> painted;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint) {
                // The cast holds because the filter is installed on widgets alone: the form and
                // its descendants.
                auto *widget = static_cast<QWidget *>(watched);
                const QRect rect = static_cast<QPaintEvent *>(event)->rect();
                painted.append({watched, QRect(widget->mapTo(top, rect.topLeft()), rect.size())});
            }
            // Returning false lets the event go on to the widget, so the window paints as usual
            // while it is being watched.
            return false;
        }
    } recorder;
    recorder.top = &form;
    // findChildren returns descendants but not the form itself, which therefore gets the filter
    // separately. The recorder is declared after the fixture and so destroyed before the form, and
    // Qt drops a filter that is destroyed.
    for (QWidget *widget : form.findChildren<QWidget *>())
        widget->installEventFilter(&recorder);
    form.installEventFilter(&recorder);

    *fixture.now = QDateTime(QDate(2024, 1, 31), QTime(13, 5, 10, 3));
    // An interval of 0 makes the tick run as soon as the event loop is entered, and it reads the
    // time set just above.
    form.Timer1->start(0);
    QTRY_COMPARE(
        panel(fixture, calendar::CalendarView::TimePanel)->text(), QStringLiteral("1:05:10 PM"));
    // The changed text posts its repaint for later, so the test waits for one; with an empty list
    // the loop below would pass without checking anything.
    QTRY_VERIFY(!recorder.painted.isEmpty());
    // Whatever else the tick asked to repaint is posted by now.
    flushPostedEvents();

    StatusBarPanel *clock = panel(fixture, calendar::CalendarView::TimePanel);
    const QRect clockArea(clock->mapTo(&form, QPoint(0, 0)), clock->size());
    for (const auto &[widget, rect] : std::as_const(recorder.painted)) {
        // The whole rectangle has to lie inside the clock's panel, so a repaint of the full status
        // bar fails too, and the message names the widget that caused it.
        QVERIFY2(clockArea.contains(rect), qPrintable(widget->objectName()));
        QVERIFY(widget != form.Calendar1);
        QVERIFY(widget != form.TabControl1->tabBar());
    }
    // Re-armed for the next wall-clock second: 997 ms to go, and the 2 ms margin.
    QVERIFY(form.Timer1->isActive());
    // The time was set to 3 ms past the second, so 1000 - 3 + 2 = 999.
    QCOMPARE(form.Timer1->interval(), 999);
}

void TestTForm1::textsAreReadableByAssistiveTechnologies()
{
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    // An object without an accessible interface gives an empty string, so it shows up as a failed
    // comparison instead of a null dereference.
    const auto accessibleText = [](QObject *object) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    QCOMPARE(accessibleText(panel(fixture, calendar::CalendarView::MonthPanel)),
        QStringLiteral("January"));
    QCOMPARE(accessibleText(panel(fixture, calendar::CalendarView::TimePanel)),
        QStringLiteral("1:05:09 PM"));
    QCOMPARE(accessibleText(form.Label1), QStringLiteral("31"));
    QCOMPARE(accessibleText(form.Label2), QStringLiteral("Wednesday"));
    QCOMPARE(accessibleText(form.SpinEdit1), QStringLiteral("Select Year"));
    QCOMPARE(accessibleText(form.Calendar1), QStringLiteral("Wednesday, January 31, 2024"));
    // The grid's first child is its first heading, Sunday's.
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(form.Calendar1);
    // The seven headings come before the day cells among the grid's children, while cellAt counts
    // rows of weeks without them.
    QAccessibleInterface *firstHeading = grid->child(0);
    QVERIFY(firstHeading);
    QCOMPARE(firstHeading->text(QAccessible::Name), QStringLiteral("Sun"));
    QCOMPARE(firstHeading->role(), QAccessible::ColumnHeader);
    QCOMPARE(grid->tableInterface()->columnDescription(0), QStringLiteral("Sun"));
    // The held day, 31 January 2024, in the fifth week's Wednesday column: a selectable cell,
    // selected, with nothing inside it.
    QAccessibleInterface *held = grid->tableInterface()->cellAt(4, 3);
    QVERIFY(held);
    QCOMPARE(held->text(QAccessible::Name), QStringLiteral("31"));
    QVERIFY(held->state().selectable);
    QVERIFY(held->state().selected);
    QCOMPARE(held->childCount(), 0);
    QCOMPARE(firstHeading->childCount(), 0);
    QCOMPARE(
        QAccessible::queryAccessibleInterface(panel(fixture, calendar::CalendarView::TimePanel))
            ->role(),
        QAccessible::StaticText);
    QAccessibleInterface *spinner = QAccessible::queryAccessibleInterface(form.SpinEdit1);
    QCOMPARE(spinner->text(QAccessible::Value), QStringLiteral("2024"));
    QCOMPARE(QAccessible::queryAccessibleInterface(&form)->role(), QAccessible::Window);
    QCOMPARE(accessibleText(&form), QStringLiteral("Dayglass"));
    QCOMPARE(
        QAccessible::queryAccessibleInterface(form.StatusBar1)->role(), QAccessible::StatusBar);
}

// Follows the full date as it moves: the current tab carries it as its accessible name and the
// spinner as its description, while the captions seen on the screen stay short.
void TestTForm1::screenReaderHearsTheHeldDate()
{
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    QTabBar *tabs = form.TabControl1->tabBar();
    // The accessible children of a tab bar begin with its tabs in order, so a tab index serves as
    // a child index.
    const auto tabName = [tabs](int index) {
        return QAccessible::queryAccessibleInterface(tabs)->child(index)->text(QAccessible::Name);
    };
    const auto spinnerDescription = [&form] {
        return QAccessible::queryAccessibleInterface(form.SpinEdit1)
            ->text(QAccessible::Description);
    };
    // Before the first showing every tab is named by its month.
    QCOMPARE(tabName(0), QStringLiteral("January"));
    QCOMPARE(tabName(10), QStringLiteral("November"));

    QVERIFY(fixture.showExposed());
    QCOMPARE(tabName(0), QStringLiteral("Wednesday, January 31, 2024"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("Jan"));
    QCOMPARE(spinnerDescription(), QStringLiteral("Wednesday, January 31, 2024"));

    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    // The tab that was left must get its month name back, or two tabs would be read out with a
    // date.
    QCOMPARE(tabName(0), QStringLiteral("January"));
    QCOMPARE(tabName(1), QStringLiteral("Wednesday, February 28, 2024"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Feb"));
    QCOMPARE(spinnerDescription(), QStringLiteral("Wednesday, February 28, 2024"));

    form.SpinEdit1->setFocus();
    QTest::keyClick(form.SpinEdit1, Qt::Key_Up);
    // A change of year keeps the tab but not its accessible name: 28 February is a Wednesday in
    // 2024 and a Friday in 2025.
    QCOMPARE(tabName(1), QStringLiteral("Friday, February 28, 2025"));
    QCOMPARE(spinnerDescription(), QStringLiteral("Friday, February 28, 2025"));
    // The date goes into the description, so the spinner's name still says what the control is
    // for.
    QCOMPARE(QAccessible::queryAccessibleInterface(form.SpinEdit1)->text(QAccessible::Name),
        QStringLiteral("Select Year"));
}

void TestTForm1::localeChangeRereadsTheTexts()
{
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    QCOMPARE(
        panel(fixture, calendar::CalendarView::TimePanel)->text(), QStringLiteral("1:05:09 PM"));

    // The desktop now uses a 24-hour clock with leading zeros; the window hears of it.
    *fixture.locale = QLocale(QLocale::German, QLocale::Germany);
    // Assigning the fixture's locale notifies nobody, so the event that a desktop change would
    // bring is sent by hand.
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(&form, &change);
    *fixture.now = fixture.now->addSecs(1);
    // Ticks at once instead of waiting for the second to turn. The time is one second on, so the
    // expected text differs from the old one in its digits as well as its format.
    form.Timer1->start(0);
    QTRY_COMPARE(
        panel(fixture, calendar::CalendarView::TimePanel)->text(), QStringLiteral("13:05:10"));
}

// The last column is the rest of the wall-clock second plus the 2 ms margin: 1000 - 400 + 2 = 602,
// 1000 - 800 + 2 = 202 and, exactly on a second, 1000 - 0 + 2 = 1002.
void TestTForm1::clockFollowsJumps_data()
{
    QTest::addColumn<QTime>("after");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("nextTickIn");
    QTest::newRow("resume three hours later") << QTime(16, 5, 9, 400) << "4:05:09 PM" << 602;
    QTest::newRow("clock set back an hour") << QTime(12, 5, 10, 800) << "12:05:10 PM" << 202;
    QTest::newRow("clock set forward a second") << QTime(13, 5, 11, 0) << "1:05:11 PM" << 1002;
}

void TestTForm1::clockFollowsJumps()
{
    QFETCH(QTime, after);
    QFETCH(QString, shown);
    QFETCH(int, nextTickIn);

    // At 995 ms past the second the first tick is due in 5 + 2 = 7 ms, so the jump is picked up
    // almost at once. A tick that comes before the jump reads the same time and arms the timer for
    // another 7 ms.
    TForm1Fixture fixture(QDateTime(QDate(2024, 1, 31), QTime(13, 5, 9, 995)));
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    *fixture.now = QDateTime(QDate(2024, 1, 31), after);

    // The tick that was due reads the time afresh and re-arms for the next wall-clock second:
    // no burst of catch-up ticks, no stall.
    QTRY_COMPARE(panel(fixture, calendar::CalendarView::TimePanel)->text(), shown);
    QVERIFY(form.Timer1->isActive());
    // The fixture's time stands still after the jump, so a further tick would compute the same
    // interval and the comparison does not depend on how fast the test runs.
    QCOMPARE(form.Timer1->interval(), nextTickIn);
}

// Supplies a main with a QApplication, which widgets need. The moc output is included afterwards
// because the Q_OBJECT class is declared in a source file rather than a header.
QTEST_MAIN(TestTForm1)
#include "tst_tform1.moc"
