#pragma once
// The console trace switches of "Gatehost /TEST" (-VERBOSE, -FPS, -PACKET, -UDP, -UDPPACKET, -UDPFROM); their
// lines go through ConsoleTrace. Passwords never reach a trace line.
#include <atomic>

#include "common/app/ConsoleTrace.h"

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
