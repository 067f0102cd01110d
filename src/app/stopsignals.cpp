#include "app/stopsignals.h"

#include <QSocketNotifier>
#include <array>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr std::array stopSignals = {SIGTERM, SIGINT, SIGHUP};

// A signal handler can reach nothing but a file-level value: the socket pair's two ends.
std::array<int, 2> signalSockets = {-1, -1};

extern "C" void writeSignalNumber(int signalNumber)
{
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const auto written = ::write(signalSockets[0], &number, 1);
}
} // namespace

StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets.data())
        != 0)
        return;
    m_notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::readSignal);

    struct sigaction action = {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : stopSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

StopSignals::~StopSignals()
{
    // Gone only as the program ends, its status decided: a stop signal during the rest of the
    // teardown must not end it by the signal instead (status 143 after a completed save).
    for (int signalNumber : stopSignals)
        std::signal(signalNumber, SIG_IGN);
    for (int &socket : signalSockets) {
        if (socket >= 0)
            ::close(socket);
        socket = -1;
    }
}

void StopSignals::readSignal()
{
    unsigned char number = 0;
    while (::read(signalSockets[1], &number, 1) == 1)
        Q_EMIT received(number);
}
