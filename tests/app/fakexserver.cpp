#include "fakexserver.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// The shortest handshake reply libxcb takes: success, protocol 11.0, no vendor, no screens.
QByteArray setupReply()
{
    QByteArray reply(40, '\0');
    reply[0] = 1; // success
    reply[2] = 11; // protocol major version, little-endian
    reply[6] = 8; // 32 more bytes, in 4-byte units
    reply[26] = char(0xff); // maximum request length 0xffff
    reply[27] = char(0xff);
    return reply;
}

} // namespace

FakeXServer::FakeXServer(int droppedFirst, int servedAtMost)
{
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        return;
    // A display number no server on this machine has taken: its abstract name is free.
    for (int number = 3900; number < 4000 && m_listener < 0; ++number) {
        const QByteArray name = "/tmp/.X11-unix/X" + QByteArray::number(number);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.constData(), static_cast<size_t>(name.size()));
        const auto length = static_cast<socklen_t>(
            offsetof(sockaddr_un, sun_path) + 1 + static_cast<size_t>(name.size()));
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const auto *where = reinterpret_cast<const sockaddr *>(&address);
        if (socket >= 0 && ::bind(socket, where, length) == 0 && ::listen(socket, 16) == 0) {
            m_listener = socket;
            m_display = ':' + QByteArray::number(number);
        } else {
            ::close(socket);
        }
    }
    if (m_listener >= 0)
        m_thread = std::thread(&FakeXServer::serve, this, droppedFirst, servedAtMost);
}

FakeXServer::~FakeXServer()
{
    if (m_thread.joinable()) {
        [[maybe_unused]] const auto written = ::write(m_wake[1], "x", 1);
        m_thread.join();
    }
    for (int fd : {m_listener, m_wake[0], m_wake[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void FakeXServer::serve(int droppedFirst, int servedAtMost)
{
    int toDrop = droppedFirst;
    std::map<int, bool> clients; // socket → handshake answered
    for (;;) {
        std::vector<pollfd> watched;
        watched.reserve(clients.size() + 2);
        for (const auto &client : clients)
            watched.push_back({client.first, POLLIN, 0});
        watched.push_back({m_listener, POLLIN, 0});
        watched.push_back({m_wake[0], POLLIN, 0});
        if (::poll(watched.data(), watched.size(), -1) < 0)
            continue;
        if (watched.back().revents != 0)
            break;
        // Clients first: one that left before the next knocked makes the server reset first.
        for (size_t index = 0; index + 2 < watched.size(); ++index) {
            if (watched[index].revents == 0)
                continue;
            const int socket = watched[index].fd;
            std::array<char, 4096> buffer{};
            if (::read(socket, buffer.data(), buffer.size()) > 0) {
                if (clients[socket])
                    continue;
                if (m_served >= servedAtMost) {
                    ++m_dropped;
                    ::close(socket);
                    clients.erase(socket);
                    continue;
                }
                clients[socket] = true;
                ++m_served; // before the answer, which the client may wait for to count
                static const QByteArray reply = setupReply();
                // A client may be gone by now: no SIGPIPE for that.
                [[maybe_unused]] const auto written = ::send(
                    socket, reply.constData(), static_cast<size_t>(reply.size()), MSG_NOSIGNAL);
                continue;
            }
            const bool wasClient = clients[socket];
            ::close(socket);
            clients.erase(socket);
            // Only a client that completed its handshake counts; a bare knock at the socket
            // does not.
            if (wasClient && std::none_of(clients.cbegin(), clients.cend(), [](const auto &c) {
                    return c.second;
                }))
                toDrop = 1;
        }
        if (watched[watched.size() - 2].revents != 0) {
            const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket < 0)
                continue;
            if (toDrop > 0) {
                --toDrop;
                ++m_dropped;
                ::close(socket);
            } else {
                clients[socket] = false;
            }
        }
    }
    for (const auto &client : clients)
        ::close(client.first);
}
