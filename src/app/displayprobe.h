#pragma once

#include <memory>

struct xcb_connection_t;

// What the probe found, kept until the application object has opened the display itself.
//
// An X server with no -noreset (Xvfb, Xephyr) resets when its last client leaves, and drops
// every client that connected while it does. The probe's X connection therefore stays open
// until Qt has its own: closing it first would start a reset just as Qt connects. Should Qt
// fail to open the display all the same, the program says so as when none was found, and exits
// with 1 instead of Qt's abort.
class PreparedDisplay
{
public:
    PreparedDisplay() = default;
    explicit PreparedDisplay(xcb_connection_t *probeConnection);
    ~PreparedDisplay();
    // Not movable: while found and not yet opened, this object owns the program's message
    // handler.
    PreparedDisplay(const PreparedDisplay &) = delete;
    PreparedDisplay &operator=(const PreparedDisplay &) = delete;

    bool found() const { return m_found; }
    // To be called once the application object exists: the probe's connection closes.
    void opened();

private:
    struct CloseConnection
    {
        void operator()(xcb_connection_t *connection) const;
    };
    bool m_found = false;
    std::unique_ptr<xcb_connection_t, CloseConnection> m_probeConnection;
};

// Finds the display the program will open and sets the Qt platform for it, before the
// application object exists. When there is none it prints why on standard error and what it
// returns is not found(): Qt itself would abort.
PreparedDisplay prepareDisplay();
