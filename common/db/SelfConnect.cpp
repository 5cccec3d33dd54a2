/*
 * Detects TCP sockets that are connected to themselves, and probes a target for that case before
 * it is used. The probe resolves the host, rules out targets where it cannot happen, then makes
 * one non-blocking connect and compares both ends of the socket. Each step that fails counts as no
 * self connection.
 */
#include "common/db/SelfConnect.h"

#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace
{
bool IsLocalAddress(const in_addr& address)
{
    if ((ntohl(address.s_addr) >> 24) == 127)
        return true;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool local = false;
    for (const ifaddrs* entry = list; entry && !local; entry = entry->ifa_next)
        local = entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET &&
                reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr == address.s_addr;
    freeifaddrs(list);
    return local;
}

bool InEphemeralRange(std::uint16_t port)
{
    // These values stand when the file cannot be opened, as extraction then writes nothing. With
    // them port 40000 is in range and 3306 is not.
    unsigned low = 32768, high = 60999;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
    return port >= low && port <= high;
}
} // namespace

bool IsSelfConnected(int socket)
{
    sockaddr_in local{}, remote{};
    socklen_t localLength = sizeof(local), remoteLength = sizeof(remote);
    // An unconnected socket has no peer, so getpeername fails and the answer is false. Ports and
    // addresses are compared in network order on both sides.
    return getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localLength) == 0 &&
           getpeername(socket, reinterpret_cast<sockaddr*>(&remote), &remoteLength) == 0 &&
           local.sin_family == AF_INET && remote.sin_family == AF_INET && local.sin_port == remote.sin_port &&
           local.sin_addr.s_addr == remote.sin_addr.s_addr;
}

bool ReachesOtherThanItself(const std::string& host, std::uint16_t port, int limitMs)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0)
        return true;
    sockaddr_in target{};
    // The hints admit only IPv4 results, so the copy fits sockaddr_in; just the first address
    // found is probed.
    std::memcpy(&target, found->ai_addr, sizeof(target));
    freeaddrinfo(found);
    target.sin_port = htons(port);
    if (!IsLocalAddress(target.sin_addr) || !InEphemeralRange(port))
        return true;

    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return true;
    bool self = false;
    if (::connect(probe, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) == 0)
        self = IsSelfConnected(probe);
    else if (errno == EINPROGRESS)
    {
        pollfd wait{probe, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof(error);
        // A socket also turns writable when its connect failed, so SO_ERROR must be 0 before the
        // ends are compared. On a timeout poll returns 0 and self stays false.
        self = ::poll(&wait, 1, limitMs) == 1 && getsockopt(probe, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
               error == 0 && IsSelfConnected(probe);
    }
    ::close(probe);
    return !self;
}
