#pragma once
// The console trace of the reliable link, switched by a program's options: "-UDPFROM" prints each received
// datagram's source, "-UDPPACKET" its header, "-UDP" the resends served, newer numbers, gaps asked for, numbers
// lost and numbers recovered. The receiver and the sender of a program share one; the programs word the source
// and resend lines each their own way.
#include <netinet/in.h>

#include <cstdint>

#include "common/net/NetLog.h"

struct sLinkTraceTexts
{
    const char* from;   // "%d.%d.%d.%d" and the port
    const char* resend; // the number and the result
};
inline constexpr sLinkTraceTexts kLinkTraceTexts{"#Packets: Addr(%d.%d.%d.%d):Port(%d)\n",
                                                 "#Packets: ReSendPost->Seq(%08x) = %d\n"};

// Numbers of one lost gap traced one by one; the rest of the gap is one range line.
inline constexpr std::uint64_t kMaxLossTraceLines = 65'536;

class cLinkTrace
{
public:
    bool udp = false;       // "-UDP"
    bool udpPacket = false; // "-UDPPACKET"
    bool udpFrom = false;   // "-UDPFROM"
    sLinkTraceTexts texts = kLinkTraceTexts;
    NetLogSink print; // where the lines go; standard output when empty

    void Received(const sockaddr_in& source, const char* datagram, std::uint32_t bytes) const;
    void Resent(std::uint32_t seq, bool result) const;
    void Newer(std::uint32_t highest, std::uint32_t seq) const;
    // The numbers of a gap given up, first to last (`count` of them).
    void Loss(std::uint32_t first, std::uint32_t last, std::uint64_t count) const;
    void Lost(std::uint32_t seq) const;
    void Recovery(std::uint32_t seq) const;

private:
    void Print(const char* format, ...) const;
};
