#include "core/calendar/navigation.h"

#include "core/calendar/calendarview.h"
#include "core/calendar/localetexts.h"
#include "core/calendar/nametables.h"
#include "core/calendar/pagemodeview.h"

namespace calendar {

namespace {
constexpr int february = 2;

// Changes a copy of the held date and hands it back only when it changed, so a refused date
// leaves the view untouched.
DateChange changeCalendarDate(
    CalendarView &view, DateChange (CalendarDate::*setter)(int), int value)
{
    CalendarDate date = view.calendarDate();
    const DateChange change = (date.*setter)(value);
    if (change == DateChange::Changed)
        view.setCalendarDate(date);
    return change;
}
// The change tried again after the day recovery, which makes sure it can no longer be refused;
// should it be all the same, the failure is the program's and goes to the error box.
void changeAfterDayRecovery(CalendarView &view, DateChange (CalendarDate::*setter)(int), int value)
{
    if (changeCalendarDate(view, setter, value) == DateChange::Refused)
        throw EConvertError();
}
void showTimeOf(CalendarView &view, const QDateTime &now)
{
    view.setStatusPanelText(CalendarView::TimePanel, longTimeText(now.time(), view.localeTexts()));
}
} // namespace

void ShowMonth(CalendarView &view, NavigationState &state)
{
    const CalendarDate date = view.calendarDate();
    state.MonthName = monthNameText(date.month());
    view.setStatusPanelText(CalendarView::MonthPanel, state.MonthName);
    view.setSelectedTab(date.month() - 1);
    // May run the spinner's change handler nested; the calendar already holds this year, so
    // that run changes no date and only rewrites the same texts.
    view.setSpinnerValue(date.year());
}

void ShowDayName(CalendarView &view)
{
    view.setDayNameCaption(weekdayNameText(view.calendarDate().weekday()));
}

void ShowDayNumber(CalendarView &view)
{
    view.setDayNumberCaption(QString::number(view.calendarDate().day()));
}

void ShowTime(CalendarView &view)
{
    showTimeOf(view, view.currentDateTime());
}

void ShowAccessibleDate(CalendarView &view)
{
    const CalendarDate date = view.calendarDate();
    const QString text = longDateText(date.toDate(), view.localeTexts());
    for (int month = 1; month <= 12; ++month)
        view.setTabAccessibleName(month - 1, month == date.month() ? text : monthNameText(month));
    view.setSpinnerAccessibleDescription(text);
}

void SelectMonthFromTab(CalendarView &view)
{
    const int tab = view.selectedTab();
    if (changeCalendarDate(view, &CalendarDate::setMonth, tab + 1) == DateChange::Refused) {
        // The day is changed while the old month is still held, so it cannot fail. February
        // always gets 28, also in a leap year; any other month is at most one day short.
        changeCalendarDate(
            view, &CalendarDate::setDay, tab + 1 == february ? 28 : view.calendarDate().day() - 1);
        changeAfterDayRecovery(view, &CalendarDate::setMonth, tab + 1);
    }
    ShowDayName(view);
    ShowDayNumber(view);
    ShowAccessibleDate(view);
}

void SelectYearFromSpinner(CalendarView &view, NavigationState &state)
{
    const int year = view.spinnerValue();
    if (changeCalendarDate(view, &CalendarDate::setYear, year) == DateChange::Refused) {
        // February is recognised by the month name last written to the status bar, not by
        // asking the calendar: NavigationState keeps that name for this reading alone.
        const int day
            = state.MonthName == monthNameText(february) ? 28 : view.calendarDate().day() - 1;
        changeCalendarDate(view, &CalendarDate::setDay, day);
        changeAfterDayRecovery(view, &CalendarDate::setYear, year);
    }
    ShowMonth(view, state);
    ShowDayName(view);
    ShowDayNumber(view);
    ShowAccessibleDate(view);
}

void FirstActivation(CalendarView &view, NavigationState &state)
{
    if (!state.Activated) {
        state.TitleDate = view.currentDateTime().date();
        view.setApplicationTitle(shortDateText(state.TitleDate, view.localeTexts()));
        ShowMonth(view, state);
        ShowDayName(view);
        ShowTime(view);
        ShowDayNumber(view);
        ShowAccessibleDate(view);
    }
    state.Activated = true;
}

QDateTime ClockTick(CalendarView &view, NavigationState &state)
{
    QDateTime now = view.currentDateTime();
    showTimeOf(view, now);
    ShowTitleDate(view, state, now.date());
    return now;
}

void ShowTitleDate(CalendarView &view, NavigationState &state, QDate today)
{
    if (state.Activated && today != state.TitleDate) {
        state.TitleDate = today;
        view.setApplicationTitle(shortDateText(state.TitleDate, view.localeTexts()));
    }
}

void SwitchPageMode(PageModeView &view, bool &PageMode)
{
    PageMode = !view.isPageModeChecked();
    view.setPageModeShown(PageMode);
}

} // namespace calendar
