/*
 * Writes the link's trace lines. Each public method checks its own switch first and then formats
 * through Print, which hands the line to the sink if one is set and otherwise to standard output.
 */
#include "common/net/LinkTrace.h"

#include <arpa/inet.h>

#include <cstdarg>
#include <cstdio>

#include "common/net/LinkSeq.h"
#include "common/net/UdpPacketHeader.h"

void cLinkTrace::Print(const char* format, ...) const
{
    // Longer lines are cut to 159 characters, losing their newline.
    char line[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (print)
    {
        print(line);
        return;
    }
    std::fputs(line, stdout);
    std::fflush(stdout);
}

void cLinkTrace::Received(const sockaddr_in& source, const char* datagram, std::uint32_t bytes) const
{
    if (udpFrom)
    {
        // The address is in network order, so its bytes in memory already stand in dotted order on
        // every host.
        const auto* ip = reinterpret_cast<const unsigned char*>(&source.sin_addr.s_addr);
        Print(texts.from, ip[0], ip[1], ip[2], ip[3], ntohs(source.sin_port));
    }
    // A datagram too short for a header is not decoded, which keeps the read inside the received
    // bytes.
    if (udpPacket && bytes >= kUdpHlen)
    {
        const UdpPacketHeader header = ReadUdpPacketHeader(datagram);
        Print("#Packets: VER:%02x/HLEN:%02x/TOS:%02x/TLEN:%04x/SEQ:%08x\n", header.Ver(), header.Hlen(), header.tos,
              header.tlen, header.seq);
    }
}

void cLinkTrace::Resent(std::uint32_t seq, bool result) const
{
    if (udp)
        Print(texts.resend, seq, result ? 1 : 0);
}

void cLinkTrace::Newer(std::uint32_t highest, std::uint32_t seq) const
{
    if (udp)
        Print("PacketBuffer->Seq(%08x) < Packet->Seq(%08x)\n", highest, seq);
}

void cLinkTrace::Loss(std::uint32_t first, std::uint32_t last, std::uint64_t count) const
{
    if (!udp)
        return;
    // Counted rather than compared with `last`, because numbers wrap: from ffffffff a count of 2
    // prints ffffffff and 1.
    std::uint32_t seq = first;
    for (std::uint64_t i = 0; i < count; ++i, seq = NextSeq(seq))
    {
        // A gap of 65,537 is still printed singly, since a range of one number would save nothing;
        // 65,538 gives 65,536 lines and a range of two.
        if (i == kMaxLossTraceLines && count > kMaxLossTraceLines + 1)
        {
            Print("\tPackets: Loss = %08x - %08x\n", seq, last);
            return;
        }
        Print("\tPackets: Loss = %08x\n", seq);
    }
}

void cLinkTrace::Lost(std::uint32_t seq) const
{
    if (udp)
        Print("\tPackets: Lost = %08x\n", seq);
}

void cLinkTrace::Recovery(std::uint32_t seq) const
{
    if (udp)
        Print("\tPackets: Recovery = %08x\n", seq);
}
