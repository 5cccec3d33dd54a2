#pragma once
// Which server messages concern this channel: the origin rules of every type, one table for all handlers.
#include <cstdint>

struct sOwnChannel
{
    std::uint32_t serverNo;
    std::uint32_t channelNo;
};

// `id` is the message's origin id; for types 1 and 2 the entry's channel id. `pvpChannel` is the body's PvP
// channel number of type 10 (unused by the other types).
bool ServerMessageAccepted(std::uint8_t type, std::uint32_t id, const sOwnChannel& own,
                           std::uint32_t pvpChannel = 0);

// A field channel: the only ones that take PvP and theme channel messages.
inline bool IsFieldChannel(std::uint32_t channelNo)
{
    return channelNo >= 1 && channelNo <= 22;
}
