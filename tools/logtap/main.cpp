// logtap PORT [LINK_KEY_FILE]: counts the log records broadcast to a collector's LOG_PORT until SIGTERM or SIGINT
// (with the programs' link key file when they sign their datagrams), then prints
//   records N (kinds 0-14, the stored ones)  warned N (kinds 15-19)  other N  missed N  malformed N  origins N
// "listening" comes first, once the socket is bound.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/logtap/LogTap.h"

namespace
{
volatile std::sig_atomic_t gStop = 0;
void Stop(int) { gStop = 1; }
} // namespace

int main(int argc, char** argv)
{
    char* end = nullptr;
    const unsigned long port = argc == 2 || argc == 3 ? std::strtoul(argv[1], &end, 10) : 0;
    if (port == 0 || *end != '\0' || port > 65535)
    {
        std::fprintf(stderr, "usage: logtap LOG_PORT [LINK_KEY_FILE]\n");
        return 2;
    }
    std::string error;
    std::shared_ptr<const cLinkKey> key;
    if (argc == 3 && !(key = cLinkKey::Load(argv[2], error)))
    {
        std::fprintf(stderr, "logtap: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    const int socket = OpenTapSocket(static_cast<std::uint16_t>(port), error);
    if (socket < 0)
    {
        std::fprintf(stderr, "logtap: port %lu: %s\n", port, error.c_str());
        return 1;
    }
    std::signal(SIGTERM, Stop);
    std::signal(SIGINT, Stop);
    std::printf("listening\n");
    std::fflush(stdout);
    cLogTap tap(key);
    while (!gStop)
        TapOne(socket, tap, 100);
    while (TapOne(socket, tap, 0)) // what already arrived
        ;
    ::close(socket);
    const std::uint64_t all = tap.Records(0, 255), stored = tap.Records(0, 14), warned = tap.Records(15, 19);
    std::printf("records %llu warned %llu other %llu missed %llu malformed %llu origins %zu\n",
                static_cast<unsigned long long>(stored), static_cast<unsigned long long>(warned),
                static_cast<unsigned long long>(all - stored - warned),
                static_cast<unsigned long long>(tap.Missed()), static_cast<unsigned long long>(tap.Malformed()),
                tap.Origins());
    return 0;
}
