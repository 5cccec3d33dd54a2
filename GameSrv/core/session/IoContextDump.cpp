// The world server's dump of an I/O context whose used bytes overflow its buffer, written before the pool throws:
// the record's fields, its frame header and message, the client's session, and the raw buffer.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "GameSrv/core/session/SessionHost.h"

// Writes what can be read step by step, each part only after its own check, since the context is
// known to be inconsistent. If the log cannot be opened, nothing is written.
void cSessionHost::DumpOverflow(const PerIoContext& context)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills a local structure instead of the C library's shared one, as several threads may give
    // contexts back.
    localtime_r(&now, &local);
    char name[64];
    // One log for each local day. Years count from 1900 and months from 0, so 124, 2 and 5 give
    // 20240305.
    std::snprintf(name, sizeof(name), "GAMESRV_RELEASEIOCONTEXT_%04d%02d%02d.log", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday);
    // Appends, so that further dumps on the same day keep the earlier ones.
    std::FILE* file = std::fopen(name, "a");
    if (!file)
        return;
    // The address is stored in network byte order, so its bytes in memory are already in dotted
    // order.
    const auto* ip = reinterpret_cast<const unsigned char*>(&context.addr.sin_addr);
    std::fprintf(file,
                 "IP:%d.%d.%d.%d / offset:%u / length:%u / internal:%u / internalHigh:%u / requestType:%u / "
                 "requestResult:%u / iParam:0x%04d / lParam:0x%04d\n",
                 ip[0], ip[1], ip[2], ip[3], context.offset, context.length, context.internal, context.internalHigh,
                 context.requestType, context.requestResult, context.iParam, static_cast<int>(context.lParam));
    // Only receive and send contexts are taken to hold a frame and a connection in lParam. The
    // length here is the buffer's size, so the header can be read within it.
    if ((context.requestType == IO_REQUEST_RECV || context.requestType == IO_REQUEST_SEND) && context.buffer &&
        context.length >= sizeof(PacketHeader))
    {
        const PacketHeader header = ReadPacketHeader(context.buffer);
        std::fprintf(file, "ver:%d, hlen:%d, tos:%d, tlen:%d, seq:%d\n", header.Ver(), header.Hlen(), header.tos,
                     header.tlen, header.seq);
        // Only the bytes the buffer holds are unscrambled and read.
        const std::uint32_t tlen = std::min<std::uint32_t>(header.tlen, context.length);
        if (tlen >= sizeof(PacketHeader) + 2)
        {
            // Unscrambled in a copy, so that the raw buffer written at the end stays as it was
            // found.
            std::vector<char> frame(context.buffer, context.buffer + tlen);
            ScramblePayload(mScramble, header.Ver(), static_cast<std::uint16_t>(tlen), frame.data());
            std::fprintf(file, "Category:%d, Protocol:%d\n", frame[sizeof(PacketHeader)],
                         frame[sizeof(PacketHeader) + 1]);
        }
        const auto* connection = reinterpret_cast<const PerSocketContext*>(context.lParam);
        // The index is checked against the session list before use, and a record may have no
        // session.
        if (connection && connection->index < mSessions.size() && mSessions[connection->index])
        {
            const clientInfo& client = *mSessions[connection->index];
            // The gotoCID packs the server number above 16 bits of channel: 196615 prints as 3,7.
            std::fprintf(file,
                         "memberIdx:%d, loginIdx:%d, lastChannel:%d, characterIdx:%d, slevel:%d, pc:%d, "
                         "(gotoCID:%d,%d), themeRoomIdx:%d, themeMode:%d, cheatYN:%d\n",
                         client.memberIdx, client.loginIdx, client.lastChannel, client.characterIdx, client.slevel,
                         client.pc, client.gotoCID >> 16, client.gotoCID & 0xFFFF, client.themeRoomIdx,
                         client.themeMode, client.cheatYN);
        }
    }
    std::fputs("\nbuffer:", file);
    // Writes the buffer's size, not the used count, which here runs past its end.
    std::fwrite(context.buffer, 1, context.length, file);
    std::fclose(file);
}
