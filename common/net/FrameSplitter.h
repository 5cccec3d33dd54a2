#pragma once
// The frame splitter of both TCP servers (the world server's client connections and the framed servers of
// common/net): it walks the bytes a receive gathered, checks each frame's header (header length 8, a total length
// within bounds, the next sequence number of the connection) and hands every whole frame on; a partial frame at
// the end waits for the next receive.
#include <cstdint>

#include "common/net/PacketHeader.h"

struct FrameSplit
{
    bool kept;              // false: a malformed frame, a sequence gap or a refused frame; the connection closes
    std::uint32_t consumed; // bytes of whole frames taken from the front
};

// `take(frame, header)` returns false to refuse the frame. A frame longer than `maxFrame` could never be completed
// and is refused at once. `recvSeq` is the connection's last frame number.
template <class Take>
FrameSplit SplitFrames(char* bytes, std::uint32_t available, std::uint32_t maxFrame, std::uint32_t& recvSeq,
                       Take&& take)
{
    std::uint32_t position = 0;
    while (available - position >= sizeof(PacketHeader))
    {
        char* frame = bytes + position;
        const PacketHeader header = ReadPacketHeader(frame);
        if (header.Hlen() != kFrameHlen || header.tlen < sizeof(PacketHeader) || header.tlen > maxFrame)
            return {false, position};
        if (header.tlen > available - position)
            break;
        if (header.seq != ++recvSeq || !take(frame, header))
            return {false, position};
        position += header.tlen;
    }
    return {true, position};
}
