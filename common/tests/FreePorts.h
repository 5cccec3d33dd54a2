#pragma once
// Endpoints for programs that a test starts from a configuration file: ports and addresses nobody holds right
// now, instead of numbers derived from the process id, which collide with the ports other tests were given.
#include <unistd.h>

#include <array>
#include <atomic>
#include <memory>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <asio.hpp>

// `count` distinct UDP ports that are free on every local address (the programs' receivers bind 0.0.0.0). Taken
// below the kernel's ephemeral range: a port the kernel handed out and this test gave back again could be handed
// to another program's sender (every link sender binds an ephemeral port) before this test's program binds it.
// Each process starts at a block of its own, as the addresses below do, and goes on from there at its next call.
inline constexpr std::uint32_t UDP_PROBE_FIRST = 10000, UDP_PROBE_SPAN = 22000; // ports 10000 to 31999

// The next UDP port number this process tries, shared by every call.
inline std::atomic<std::uint32_t>& NextUdpProbe()
{
    static std::atomic<std::uint32_t> next{static_cast<std::uint32_t>(::getpid()) * 8 % UDP_PROBE_SPAN};
    return next;
}

template <std::size_t count>
std::array<std::uint16_t, count> FreeUdpPorts()
{
    asio::io_context io;
    std::array<std::unique_ptr<asio::ip::udp::socket>, count> held;
    std::array<std::uint16_t, count> ports{};
    std::size_t found = 0;
    while (found < count)
    {
        const auto port = static_cast<std::uint16_t>(UDP_PROBE_FIRST + NextUdpProbe()++ % UDP_PROBE_SPAN);
        auto probe = std::make_unique<asio::ip::udp::socket>(io);
        asio::error_code error;
        probe->open(asio::ip::udp::v4(), error);
        probe->bind({asio::ip::udp::v4(), port}, error);
        if (!error)
        {
            held[found] = std::move(probe);
            ports[found++] = port;
        }
    }
    return ports;
}

// `count` distinct loopback addresses of this process (127.x.y.8) on which the fixed TCP port of a program is free.
inline std::vector<std::string> FreeLoopbackAddresses(std::uint16_t port, std::size_t count)
{
    asio::io_context io;
    std::vector<std::unique_ptr<asio::ip::tcp::acceptor>> held; // kept bound until all are found, so all differ
    std::vector<std::string> addresses;
    // Each process starts at a block of its own: tests started one after another have neighbouring process ids,
    // and a neighbour's first address must not be this one's second while neither has bound it yet.
    for (std::uint32_t n = static_cast<std::uint32_t>(::getpid()) * 8 % (254 * 256); addresses.size() < count; ++n)
    {
        const std::string address = "127." + std::to_string(1 + (n >> 8) % 254) + "." + std::to_string(n & 0xFF) + ".8";
        auto probe = std::make_unique<asio::ip::tcp::acceptor>(io);
        asio::error_code error;
        probe->open(asio::ip::tcp::v4(), error);
        probe->bind({asio::ip::make_address_v4(address), port}, error);
        if (!error)
        {
            held.push_back(std::move(probe));
            addresses.push_back(address);
        }
    }
    return addresses;
}

// A loopback address of this process (127.x.y.8) on which the fixed TCP port of a program is free.
inline std::string FreeLoopbackAddress(std::uint16_t port)
{
    return FreeLoopbackAddresses(port, 1).front();
}
