#pragma once

#include <QDateTime>
#include <QString>

namespace calendar {

class CalendarView;
class PageModeView;

// The date routines' own state.
struct NavigationState
{
    // The month name last written to the status bar; the year change reads it back to know
    // February.
    QString MonthName;
    // Whether the first activation has run.
    bool Activated = false;
    // The date the application title shows.
    QDate TitleDate;
};

// Rewrite the texts that depend on the calendar date or the time.
void ShowMonth(CalendarView &view, NavigationState &state);
void ShowDayName(CalendarView &view);
void ShowDayNumber(CalendarView &view);
void ShowTime(CalendarView &view);
// The held date for a screen reader: the name of the current month's tab and the spinner's
// description. Every other tab is named by its month.
void ShowAccessibleDate(CalendarView &view);

// Move the calendar to the chosen month or year, correcting a day that does not exist there.
void SelectMonthFromTab(CalendarView &view);
void SelectYearFromSpinner(CalendarView &view, NavigationState &state);

// Brings every text in line with the calendar date, once.
void FirstActivation(CalendarView &view, NavigationState &state);

// One clock tick from one reading of the clock: the time, and after midnight the new date in the
// application title (the calendar keeps the held date: that is the user's choice, not "today").
// Returns the reading, from which the next tick is phased.
QDateTime ClockTick(CalendarView &view, NavigationState &state);
// After midnight, the new date in the application title; nothing before the first activation.
void ShowTitleDate(CalendarView &view, NavigationState &state, QDate today);

// Swaps the grid and the day page; PageMode follows the check mark.
void SwitchPageMode(PageModeView &view, bool &PageMode);

} // namespace calendar
