#pragma once
// The 8-byte header at the start of every TCP frame in both directions (clients, console, agent).
#include <cstdint>
#include <cstring>

#pragma pack(push, 1)
struct PacketHeader
{
    std::uint8_t verHlen; // bits 0-3 VER, bits 4-7 HLEN (always 8)
    std::uint8_t tos;     // type of service: what the frame is
    std::uint16_t tlen;   // whole frame, header included, little-endian
    std::uint32_t seq;    // frame number, 1, 2, 3, ... per connection and direction

    std::uint8_t Ver() const { return verHlen & 0x0F; }
    std::uint8_t Hlen() const { return verHlen >> 4; }
};
#pragma pack(pop)
static_assert(sizeof(PacketHeader) == 8);

inline constexpr std::uint8_t kFrameHlen = 8;
inline constexpr std::uint8_t kTosKeepAlive = 11;
// A connection that sends no keep-alive for this long after its accept or its latest keep-alive is closed.
inline constexpr std::uint64_t kKeepAliveMs = 180'000;
// A hand-over lives this long: a client connection not admitted (member check, login) by then is closed.
inline constexpr std::uint64_t kAdmissionMs = 60'000;

// Reads the header at the start of a frame; the caller has checked that 8 bytes are there.
inline PacketHeader ReadPacketHeader(const void* frame)
{
    PacketHeader header;
    std::memcpy(&header, frame, sizeof(header));
    return header;
}

inline void WritePacketHeader(void* frame, std::uint8_t ver, std::uint8_t tos, std::uint16_t tlen, std::uint32_t seq)
{
    const PacketHeader header{static_cast<std::uint8_t>((kFrameHlen << 4) | (ver & 0x0F)), tos, tlen, seq};
    std::memcpy(frame, &header, sizeof(header));
}
