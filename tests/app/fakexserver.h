#pragma once

#include <QByteArray>
#include <atomic>
#include <thread>

// An X server of the test's own, on the abstract socket where libxcb looks for a local display.
// It completes the handshake of the connections it serves and closes the others unanswered, as
// a real server does with the clients that connect while it resets. Like a server started
// without -noreset, it resets when its last client leaves, and drops the next one to connect.
class FakeXServer
{
public:
    // droppedFirst: connections dropped before the first is served, as when the server was
    // still resetting after an earlier client; servedAtMost: how many handshakes it answers in
    // all, dropping the connections after.
    explicit FakeXServer(int droppedFirst = 0, int servedAtMost = 1000);
    ~FakeXServer();
    FakeXServer(const FakeXServer &) = delete;
    FakeXServer &operator=(const FakeXServer &) = delete;

    bool isListening() const { return m_listener >= 0; }
    QByteArray display() const { return m_display; } // ":N"
    int served() const { return m_served; }
    int dropped() const { return m_dropped; }

private:
    void serve(int droppedFirst, int servedAtMost);

    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    QByteArray m_display;
    std::atomic<int> m_served = 0;
    std::atomic<int> m_dropped = 0;
    std::thread m_thread;
};
