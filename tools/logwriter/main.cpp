// LogWriter: sends sample log records to a collector over the reliable link and waits until the collector has
// had them all. Usage: LogWriter <collector address> <LOG_PORT> [count] [kind] [message]. With the environment
// variable NYRA_LINK_KEY_FILE naming the installation's link key file, the datagrams carry their link code.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/net/LinkKey.h"
#include "tools/logwriter/LogRecordSender.h"
#include "tools/logwriter/LogRecordWriter.h"

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s <collector address> <LOG_PORT> [count] [kind 0-19] [message]\n", argv[0]);
        return 2;
    }
    const long port = std::strtol(argv[2], nullptr, 10);
    const long count = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 1;
    const long kind = argc > 4 ? std::strtol(argv[4], nullptr, 10) : 0;
    const std::string message = argc > 5 ? argv[5] : "LogWriter sample record";
    if (port < 1 || port > 65535 || count < 1 || count > 1'000'000 || kind < 0 || kind > 255)
    {
        std::fprintf(stderr, "port 1-65535, count 1-1000000, kind 0-255\n");
        return 2;
    }
    cLogRecordSender sender(static_cast<std::uint16_t>(port));
    if (const char* keyFile = std::getenv("NYRA_LINK_KEY_FILE"); keyFile && *keyFile)
    {
        std::string error;
        auto key = cLinkKey::Load(keyFile, error);
        if (!key)
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        sender.Sender().SetLinkKey(std::move(key), {});
    }
    // One datagram per millisecond: well inside what a receiver takes without losing any.
    if (!sender.Open(argv[1], "0.0.0.0", 1))
    {
        std::fprintf(stderr, "cannot open the sender towards %s\n", argv[1]);
        return 1;
    }
    for (long n = 0; n < count; ++n)
    {
        if (!sender.Send(cLogRecordWriter::Sample(static_cast<std::uint8_t>(kind), static_cast<std::uint32_t>(n),
                                                  message + " " + std::to_string(n))))
        {
            std::fprintf(stderr, "record %ld not sent\n", n);
            return 1;
        }
    }
    // The last datagrams stay in the resend ring until a heartbeat has shown the collector has them all.
    std::this_thread::sleep_for(std::chrono::milliseconds(count + 2'500));
    std::printf("%ld records of kind %ld sent to %s:%ld\n", count, kind, argv[1], port);
    return 0;
}
