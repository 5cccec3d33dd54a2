/*
 * Ties the console trace switches to the flags of sTraceOptions and copies the three that concern
 * the link into a cLinkTrace.
 */
#include "common/app/TraceOptions.h"

cLinkTrace sTraceOptions::Link() const
{
    cLinkTrace link;
    link.udp = udp;
    link.udpPacket = udpPacket;
    link.udpFrom = udpFrom;
    return link;
}

bool ParseTraceOptions(int argc, char** argv, int first, sTraceOptions& trace, const std::vector<sProgramOption>& own)
{
    std::vector<sProgramOption> options = {{"-VERBOSE", &trace.verbose},     {"-FPS", &trace.fps},
                                           {"-PACKET", &trace.packet},       {"-UDP", &trace.udp},
                                           {"-UDPPACKET", &trace.udpPacket}, {"-UDPFROM", &trace.udpFrom}};
    // A program's own options follow the six standard ones, so one ParseProgramOptions call reads
    // both kinds.
    options.insert(options.end(), own.begin(), own.end());
    return ParseProgramOptions(argc, argv, first, options);
}
