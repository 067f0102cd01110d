#pragma once

#include "core/calendar/calendardate.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace calendar {

struct LocaleTexts;

// What the date routines need of the main window. The window implements it over its controls;
// tests implement it with a fake.
class CalendarView
{
public:
    enum StatusPanel : std::uint8_t { MonthPanel, TimePanel };

    virtual ~CalendarView() = default;

    virtual CalendarDate calendarDate() const = 0;
    virtual void setCalendarDate(const CalendarDate &date) = 0;

    // 0 = January ... 11 = December. Setting it raises no change event.
    virtual int selectedTab() const = 0;
    virtual void setSelectedTab(int index) = 0;

    // Setting clamps to the spinner's range and, when the shown number changes, runs the
    // spinner's change handler at once, before returning.
    virtual int spinnerValue() const = 0;
    virtual void setSpinnerValue(int value) = 0;

    virtual void setStatusPanelText(StatusPanel panel, const QString &text) = 0;
    virtual void setDayNumberCaption(const QString &text) = 0;
    virtual void setDayNameCaption(const QString &text) = 0;

    // What a screen reader reads; the visible captions stay as they are.
    virtual void setTabAccessibleName(int index, const QString &name) = 0;
    virtual void setSpinnerAccessibleDescription(const QString &text) = 0;

    virtual void setApplicationTitle(const QString &title) = 0;

    virtual QDateTime currentDateTime() const = 0;
    virtual const LocaleTexts &localeTexts() const = 0;
};

} // namespace calendar
