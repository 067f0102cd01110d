/*
 * Asks Qt's accessibility interfaces what they report for the main window and its parts, and
 * compares roles, names, states and geometry with what is on show. Each test builds its own
 * fixture, whose window starts on Wednesday, January 31, 2024, so no date or mode carries over
 * from one test to the next. The tests then act on the window through clicks, menu actions or the
 * accessible interfaces themselves, and read the same interfaces again to see that they follow.
 */
#include "tform1fixture.h"
#include "widgets/calendar/monthgrid.h"
#include "widgets/calendar/tabcontrol.h"
#include "widgets/calendar/yearspinner.h"

#include <QAccessible>
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QWindow>

namespace {
// Qt keeps one interface per object and owns it, so callers may hold the pointer while the object
// lives and must not delete it.
QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

} // namespace

// What screen readers read of the main window: only what is shown, and Page Mode as it changes.
class TestScreenReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pageModeShowsOnlyThePage();
    void windowIsNotActiveWhileItsMenuIsOpen();
    void tabListHoldsOnlyTheTabs();
    void spinnerTextIsReadOnly();
};

void TestScreenReader::pageModeShowsOnlyThePage()
{
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    QAccessibleInterface *grid = accessible(form.Calendar1);
    // January 2024 starts on a Monday, so its first row begins on Sunday, December 31. Row 4 then
    // begins on January 28, and column 3 is Wednesday the 31st.
    QAccessibleInterface *cell = grid->tableInterface()->cellAt(4, 3);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("31"));
    QCOMPARE(accessible(form.Panel2)->role(), QAccessible::Pane);

    // The grid and the page must swap visibility together. The cell is checked besides the grid,
    // as a reader may hold on to a cell it reached earlier. A failed QCOMPARE returns from the
    // lambda only: the test is marked as failed but runs on.
    const auto check = [&](bool pageShown) {
        QCOMPARE(grid->state().invisible, pageShown);
        QCOMPARE(cell->state().invisible, pageShown);
        QCOMPARE(accessible(form.Panel2)->state().invisible, !pageShown);
        QCOMPARE(accessible(form.Label1)->state().invisible, !pageShown);
        QCOMPARE(accessible(form.Label2)->state().invisible, !pageShown);
        QCOMPARE(accessible(&form)->text(QAccessible::Description),
            pageShown ? QStringLiteral("Page Mode, 31 Wednesday")
                      : QStringLiteral("Wednesday, January 31, 2024"));
    };
    check(false);
    form.PageMode1->trigger();
    check(true);
    QCOMPARE(accessible(form.Label1)->text(QAccessible::Name), QStringLiteral("31"));
    QCOMPARE(accessible(form.Label2)->text(QAccessible::Name), QStringLiteral("Wednesday"));
    // Read in reading order, by tree and by place: the day number, then the weekday under it,
    // both inside the page.
    QAccessibleInterface *page = accessible(form.Panel2);
    QCOMPARE(page->indexOfChild(accessible(form.Label1)), 0);
    QCOMPARE(page->indexOfChild(accessible(form.Label2)), 1);
    const QRect dayNumber = accessible(form.Label1)->rect();
    const QRect weekday = accessible(form.Label2)->rect();
    QVERIFY(dayNumber.bottom() < weekday.top());
    QVERIFY(page->rect().contains(dayNumber) && page->rect().contains(weekday));

    // A new date in Page Mode is what the page says.
    QTabBar *tabs = form.TabControl1->tabBar();
    // Tab 3 is April, which has 30 days, so the held 31st becomes the 30th, a Tuesday.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
    QCOMPARE(
        accessible(&form)->text(QAccessible::Description), QStringLiteral("Page Mode, 30 Tuesday"));

    // The second trigger leaves Page Mode, and the date picked there stays.
    form.PageMode1->trigger();
    QVERIFY(!grid->state().invisible);
    QVERIFY(accessible(form.Label1)->state().invisible);
    QCOMPARE(accessible(&form)->text(QAccessible::Description),
        QStringLiteral("Tuesday, April 30, 2024"));
}

void TestScreenReader::windowIsNotActiveWhileItsMenuIsOpen()
{
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    form.activateWindow();
    // The window must be active first, or the check under the open menu would pass without the
    // menu having any effect.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(accessible(&form)->state().active);

    // popup() returns at once, where exec() would block until the menu closes, so the state can be
    // read while it is open.
    form.PopupMenu1->popup(form.mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(form.PopupMenu1->isVisible());
    QVERIFY(!accessible(&form)->state().active);
    form.PopupMenu1->close();
    QTRY_VERIFY(accessible(&form)->state().active);
}

void TestScreenReader::tabListHoldsOnlyTheTabs()
{
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    QAccessibleInterface *list = accessible(form.TabControl1->tabBar());
    QCOMPARE(list->role(), QAccessible::PageTabList);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Wednesday, January 31, 2024"));
    // The current tab reads as the whole held date, the others as their month alone.
    const QStringList names = {"Wednesday, January 31, 2024", "February", "March", "April", "May",
        "June", "July", "August", "September", "October", "November", "December"};
    // A tab bar also has scroll buttons of its own; they must not count as children.
    QCOMPARE(list->childCount(), 12);
    for (int index = 0; index < 12; ++index) {
        QAccessibleInterface *tab = list->child(index);
        QCOMPARE(tab->role(), QAccessible::PageTab);
        QCOMPARE(tab->text(QAccessible::Name), names[index]);
        QCOMPARE(tab->state().selected, index == 0);
        QVERIFY(!tab->state().invisible);
        QCOMPARE(tab->parent(), list);
        QCOMPARE(list->indexOfChild(tab), index);
        // rect() and childAt() both work in screen coordinates, so a tab's centre must lead back
        // to that tab.
        QCOMPARE(list->childAt(tab->rect().center().x(), tab->rect().center().y()), tab);
    }
    QVERIFY(!list->child(12));

    // Pressed as a screen reader presses it: the month changes as for a click.
    list->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // March has 31 days, so the held day stays the 31st.
    QCOMPARE(form.Calendar1->date(), calendar::CalendarDate(2024, 3, 31));
    QVERIFY(list->child(2)->state().selected);
    QCOMPARE(list->child(2)->text(QAccessible::Name), QStringLiteral("Sunday, March 31, 2024"));
    QCOMPARE(list->child(0)->text(QAccessible::Name), QStringLiteral("January"));
}

void TestScreenReader::spinnerTextIsReadOnly()
{
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    QAccessibleInterface *spinner = accessible(form.SpinEdit1);
    QCOMPARE(spinner->role(), QAccessible::SpinBox);
    QVERIFY(spinner->state().readOnly);
    QVERIFY(!spinner->state().editable);
    // Without children, a reader meets the spinner as one item, with no separate edit field
    // inside.
    QCOMPARE(spinner->childCount(), 0);

    QAccessibleValueInterface *value = spinner->valueInterface();
    QCOMPARE(value->currentValue().toInt(), 2024);
    QCOMPARE(value->minimumValue().toInt(), 1800);
    QCOMPARE(value->maximumValue().toInt(), 3000);
    // Read-only applies to the text: a year set through the value interface still reaches the
    // calendar, keeping month and day.
    value->setCurrentValue(1999);
    QCOMPARE(form.Calendar1->date(), calendar::CalendarDate(1999, 1, 31));

    QAccessibleTextInterface *text = spinner->textInterface();
    QCOMPARE(text->characterCount(), 4);
    QCOMPARE(text->text(0, 4), QStringLiteral("1999"));
    // An end past the text is cut to its length: from offset 2, "1999" gives "99".
    QCOMPARE(text->text(2, 99), QStringLiteral("99"));
    QVERIFY(text->characterRect(0).isValid());
    QVERIFY(text->characterRect(0).left() < text->characterRect(3).left());
    // Offsets 0 to 3 have a rectangle; 4 is just past the last digit.
    QVERIFY(!text->characterRect(4).isValid());
    QCOMPARE(text->offsetAtPoint(text->characterRect(2).center()), 2);
}

QTEST_MAIN(TestScreenReader)
#include "tst_screenreader.moc"
