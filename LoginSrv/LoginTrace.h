#pragma once
// The console trace switches of "Gatehost /TEST" (-VERBOSE, -FPS, -PACKET, -UDP, -UDPPACKET, -UDPFROM) and the
// one print function behind them. Passwords never reach a trace line.
#include <atomic>
#include <cstdarg>
#include <cstdio>

struct sLoginTrace
{
    std::atomic<bool> verbose{false};
    std::atomic<bool> fps{false};
    std::atomic<bool> packet{false};
    std::atomic<bool> udp{false};
    std::atomic<bool> udpPacket{false};
    std::atomic<bool> udpFrom{false};
};

inline sLoginTrace gLoginTrace;

inline void TracePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void TracePrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}
