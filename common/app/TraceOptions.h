#pragma once
// The trace switches every program's console mode reads ("-VERBOSE", "-FPS", "-PACKET", "-UDP", "-UDPPACKET",
// "-UDPFROM"); a program uses the ones it has lines for and accepts the others. They are fixed before the parts
// start and only read afterwards.
#include <vector>

#include "common/app/ProgramOptions.h"
#include "common/net/LinkTrace.h"

struct sTraceOptions
{
    bool verbose = false;   // "-VERBOSE": start-up information and the program's general lines
    bool fps = false;       // "-FPS": a frame rate line once a second
    bool packet = false;    // "-PACKET": client frames and messages
    bool udp = false;       // "-UDP": the link's resend, loss and recovery lines
    bool udpPacket = false; // "-UDPPACKET": every received datagram's header
    bool udpFrom = false;   // "-UDPFROM": every received datagram's origin

    // The link's part of the switches, with the standard texts.
    cLinkTrace Link() const;
};

// The trace switches and the program's own options in argv[first] .. argv[argc - 1], read as ParseProgramOptions
// reads them.
bool ParseTraceOptions(int argc, char** argv, int first, sTraceOptions& trace,
                       const std::vector<sProgramOption>& own = {});
