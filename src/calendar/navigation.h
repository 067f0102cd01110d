#pragma once

#include <QDate>
#include <QString>

class CalendarView;

// The date routines' own state.
struct NavigationState
{
    // The month name last written to the status bar; the year change reads it back.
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

// Move the calendar to the chosen month or year, correcting a day that does not exist there.
void SelectMonthFromTab(CalendarView &view);
void SelectYearFromSpinner(CalendarView &view, NavigationState &state);

// Brings every text in line with the calendar date, once.
void FirstActivation(CalendarView &view, NavigationState &state);

// After midnight the application title becomes the new date; the calendar keeps the held date,
// which is the user's choice rather than "today".
void ShowTodayInTitle(CalendarView &view, NavigationState &state);

// Swaps the grid and the day page; PageMode follows the check mark.
void SwitchPageMode(CalendarView &view, bool &PageMode);
