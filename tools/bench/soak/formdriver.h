#pragma once

#include <QDateTime>

class TForm1;

// Works the main window the way its events do: a tab chosen, the spinner stepped, the clock timer
// run after the injected clock moved on by a second.
class FormDriver
{
public:
    FormDriver(TForm1 &form, QDateTime &clock);

    void changeMonth(int step);
    void changeYear(int step);
    // False when the clock text did not change.
    bool tick();
    QDateTime clock() const { return m_clock; }

private:
    TForm1 &m_form;
    QDateTime &m_clock;
};

// Runs the event loop for the given time, so that posted updates are painted.
void processEventsFor(int milliseconds);
