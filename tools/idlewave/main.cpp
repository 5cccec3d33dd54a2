// idlewave: a wave of idle connections against a running server, and what the server's resident memory does with
// it. Opens N connections from several loopback addresses (a server limits the connections of one address), sends
// each one keep-alive and waits for its first bytes (the login server's greeting, the world server's welcome),
// holds them, closes them all, and prints the server's RSS at start, with the wave open, just after the close and
// a while after it.
//   idlewave -p PORT -pid PID [-h HOST] [-n CONNECTIONS] [-a ADDRESSES] [-s FIRST_SOURCE] [-o HOLD_S] [-w AFTER_S]
#include <asio.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/bench/ResidentMemory.h"
#include "common/net/PacketHeader.h"

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: idlewave -p PORT -pid PID [-h HOST] [-n CONNECTIONS] [-a ADDRESSES] "
                         "[-s FIRST_SOURCE] [-o HOLD_SECONDS] [-w AFTER_SECONDS]\n");
    return 2;
}

double RssMb(unsigned long pid)
{
    return ResidentMb(std::to_string(pid));
}
} // namespace

int main(int argc, char** argv)
{
    std::string host = "127.0.0.1", firstSource = "127.78.1.1";
    unsigned long port = 0, pid = 0, connections = 3000, addresses = 10, holdSeconds = 5, afterSeconds = 60;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string arg = argv[i];
        const char* value = argv[i + 1];
        if (arg == "-h")
            host = value;
        else if (arg == "-s")
            firstSource = value;
        else if (arg == "-p")
            port = std::strtoul(value, nullptr, 10);
        else if (arg == "-pid")
            pid = std::strtoul(value, nullptr, 10);
        else if (arg == "-n")
            connections = std::strtoul(value, nullptr, 10);
        else if (arg == "-a")
            addresses = std::strtoul(value, nullptr, 10);
        else if (arg == "-o")
            holdSeconds = std::strtoul(value, nullptr, 10);
        else if (arg == "-w")
            afterSeconds = std::strtoul(value, nullptr, 10);
        else
            return Usage();
    }
    if (argc % 2 == 0 || port == 0 || port > 0xFFFF || pid == 0 || addresses == 0 || RssMb(pid) <= 0)
        return Usage();

    asio::error_code error;
    const asio::ip::tcp::endpoint server(asio::ip::make_address_v4(host, error), static_cast<unsigned short>(port));
    const asio::ip::address_v4 source = asio::ip::make_address_v4(firstSource, error);
    if (error)
        return Usage();

    const double start = RssMb(pid);
    asio::io_context io;
    std::vector<asio::ip::tcp::socket> wave;
    wave.reserve(connections);
    unsigned long refused = 0;
    char keepAlive[kFrameHlen];
    WritePacketHeader(keepAlive, 1, kTosKeepAlive, kFrameHlen, 1);
    for (unsigned long i = 0; i < connections; ++i)
    {
        asio::ip::tcp::socket& socket = wave.emplace_back(io);
        socket.open(asio::ip::tcp::v4());
        socket.bind({asio::ip::address_v4(source.to_uint() + static_cast<unsigned>(i % addresses)), 0}, error);
        if (!error)
            socket.connect(server, error);
        if (!error)
            asio::write(socket, asio::buffer(keepAlive), error);
        char first[kFrameHlen];
        if (!error)
            asio::read(socket, asio::buffer(first), error);
        if (error)
            ++refused;
    }
    std::this_thread::sleep_for(std::chrono::seconds(holdSeconds));
    const double open = RssMb(pid);

    for (asio::ip::tcp::socket& socket : wave)
        socket.close(error);
    wave.clear();
    std::this_thread::sleep_for(std::chrono::seconds(3)); // the server's passes release the records
    const double closed = RssMb(pid);
    std::this_thread::sleep_for(std::chrono::seconds(afterSeconds));
    const double after = RssMb(pid);

    std::printf("connections %lu (%lu not greeted)\nRSS MB: start %.1f, open %.1f, at close %.1f, %lus after %.1f "
                "(%+.0f %% of start)\n",
                connections, refused, start, open, closed, afterSeconds, after, (after - start) * 100.0 / start);
    return refused == 0 ? 0 : 1;
}
