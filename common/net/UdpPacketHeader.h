#pragma once
// The 14-byte header at the start of every server-to-server datagram of the reliable link.
#include <cstdint>
#include <cstring>

#pragma pack(push, 1)
struct UdpPacketHeader
{
    std::uint8_t verHlen;     // 0xE2: VER 2 in bits 0-3, HLEN 14 in bits 4-7
    std::uint8_t tos;         // 2/6 message, 5/9 log record, 12 heartbeat, 13 resend request
    std::uint16_t tlen;       // whole datagram, header included, little-endian
    std::uint32_t seq;        // number per destination; for a resend request the number wanted
    std::uint32_t originAddr; // sender's receive address, network order
    std::uint16_t originPort; // sender's receive port, network order

    std::uint8_t Ver() const { return verHlen & 0x0F; }
    std::uint8_t Hlen() const { return verHlen >> 4; }
};
#pragma pack(pop)
static_assert(sizeof(UdpPacketHeader) == 14);

inline constexpr std::uint8_t kUdpVerHlen = 0xE2;
inline constexpr std::uint16_t kUdpHlen = 14;
inline constexpr std::uint8_t kTosHeartbeat = 12;
inline constexpr std::uint8_t kTosResend = 13;
// Slots of the resend and reorder rings: slot = SEQ & 0xFF.
inline constexpr std::uint32_t kUdpRingSlots = 256;
// An idle destination gets a heartbeat this often; an origin silent this long is forgotten.
inline constexpr std::uint64_t kHeartbeatMs = 1'000;
inline constexpr std::uint64_t kOriginExpireMs = 180'000;
// Origins a receiver keeps at once unless configured otherwise: far more programs than a system runs, few enough
// that a flood of made-up sources costs a few megabytes.
inline constexpr std::uint32_t kDefaultLinkOrigins = 4'096;

inline UdpPacketHeader ReadUdpPacketHeader(const void* datagram)
{
    UdpPacketHeader header;
    std::memcpy(&header, datagram, sizeof(header));
    return header;
}

inline void WriteUdpPacketHeader(void* datagram, const UdpPacketHeader& header)
{
    std::memcpy(datagram, &header, sizeof(header));
}

// The header of a whole datagram: false unless `bytes` holds a header and TLEN names exactly those bytes.
inline bool ReadWholeDatagram(const void* datagram, std::uint32_t bytes, UdpPacketHeader& header)
{
    if (bytes < kUdpHlen)
        return false;
    header = ReadUdpPacketHeader(datagram);
    return header.tlen == bytes;
}
