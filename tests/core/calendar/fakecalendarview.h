/*
 * Stands in for the window so that the calendar routines can be tested without widgets. What a
 * routine writes lands in public fields, which a test reads back or sets beforehand, the current
 * time included. The user's two actions take different paths: a tab choice calls the month
 * routines in turn, while a spinner step goes through the same setter the routines use, so its
 * handler runs in both cases.
 */
#pragma once

#include "core/calendar/calendarview.h"
#include "core/calendar/localetexts.h"
#include "core/calendar/navigation.h"
#include "core/calendar/pagemodeview.h"
#include "core/calendar/yearrange.h"

#include <QStringList>
#include <algorithm>

// Records what the routines write and behaves as the window's controls do: the spinner clamps
// and runs its change handler nested when its number changes.
class FakeCalendarView : public calendar::CalendarView, public calendar::PageModeView
{
public:
    explicit FakeCalendarView(calendar::CalendarDate held,
        const QLocale &locale = QLocale(QLocale::English, QLocale::UnitedStates))
        : date(held)
        , texts(calendar::localeTextsOf(locale))
    { }

    calendar::CalendarDate calendarDate() const override { return date; }
    void setCalendarDate(const calendar::CalendarDate &newDate) override { date = newDate; }
    int selectedTab() const override { return tab; }
    void setSelectedTab(int index) override { tab = index; }
    int spinnerValue() const override { return spinner; }
    void setSpinnerValue(int value) override
    {
        // Clamped before the comparison: a number past the last year counts as no change when the
        // spinner already stands on the last year.
        value = std::clamp(value, calendar::firstYear, calendar::lastYear);
        if (value == spinner)
            return;
        // Stored before the handler runs, so a nested write of the same number returns above
        // instead of recursing.
        spinner = value;
        ++spinnerChanges;
        calendar::SelectYearFromSpinner(*this, state);
    }
    void setStatusPanelText(StatusPanel panel, const QString &text) override
    {
        (panel == MonthPanel ? monthPanel : timePanel) = text;
    }
    void setDayNumberCaption(const QString &text) override { dayNumber = text; }
    void setDayNameCaption(const QString &text) override { dayName = text; }
    void setTabAccessibleName(int index, const QString &name) override { tabNames[index] = name; }
    void setSpinnerAccessibleDescription(const QString &text) override
    {
        spinnerDescription = text;
    }
    bool isPageModeChecked() const override { return pageMode; }
    void setPageModeShown(bool shown) override { pageMode = shown; }
    void setApplicationTitle(const QString &title) override { applicationTitle = title; }
    QDateTime currentDateTime() const override { return now; }
    const calendar::LocaleTexts &localeTexts() const override { return texts; }

    // What the user does: choose a tab, step the spinner.
    void chooseTab(int index)
    {
        // SelectMonthFromTab is given no index, so the tab must be in place before it runs.
        tab = index;
        calendar::SelectMonthFromTab(*this);
        calendar::ShowMonth(*this, state);
    }
    void stepSpinnerTo(int value) { setSpinnerValue(value); }

    calendar::CalendarDate date;
    calendar::LocaleTexts texts;
    calendar::NavigationState state;
    QDateTime now = QDateTime(QDate(2024, 2, 28), QTime(13, 5, 9));
    int tab = 0;
    int spinner = 1800;
    int spinnerChanges = 0;
    QString monthPanel = QStringLiteral("Month");
    QString timePanel = QStringLiteral("Time");
    QString dayNumber;
    QString dayName;
    // The slots are assigned by index, so all twelve must exist from the start.
    QStringList tabNames = QStringList(12);
    QString spinnerDescription;
    QString applicationTitle = QStringLiteral("Dayglass");
    bool pageMode = false;
};
