#pragma once

namespace calendar {

// The "Page Mode" check mark and the day page: switched by the date routines, set at start by
// the settings routines. The main window implements it once for both.
class PageModeView
{
public:
    virtual ~PageModeView() = default;

    virtual bool isPageModeChecked() const = 0;
    // The check mark and the day page's visibility, always set together.
    virtual void setPageModeShown(bool shown) = 0;
};

} // namespace calendar
