#pragma once
// Per-origin reorder rings of the reliable link's receiving half and the pool that keeps them. Used by the
// receiver's backend thread alone, so it has no lock.
#include <netinet/in.h>

#include <cstdint>
#include <unordered_map>

#include "common/IoContextPool.h"
#include "common/net/UdpPacketHeader.h"

// An origin is the full IPv4 source address and port of its datagrams.
std::uint64_t OriginKey(const sockaddr_in& source);
// The source address and port a key stands for.
sockaddr_in OriginAddress(std::uint64_t key);

struct PacketBuffer
{
    std::uint64_t originKey;
    // Positions (LinkSeq.h), not the wrapping numbers: the ring holds datagrams from deliverSeq to Seq, each in
    // slot position & 0xFF.
    std::uint64_t Seq;        // highest position received; 0 while none
    std::uint64_t deliverSeq; // next position to deliver
    PerIoContext* ring[kUdpRingSlots];
    std::uint32_t topSlot;  // highest slot ever used
    std::uint64_t expire;   // tick at which the origin is forgotten
    bool established;       // more than one datagram taken: given back after the origins heard from once
    std::uint64_t resendSeq; // position last asked for
    std::uint64_t resendDue; // tick at which that request is repeated while its gap stays open
    // A datagram numbered 1 that arrived after delivery had passed 1: kept until the origin's next datagram
    // shows whether the origin restarted its numbering or it was a stray copy.
    PerIoContext* restartProbe;
    PacketBuffer* next;
    PacketBuffer* prev;
};

// Records kept for new origins after theirs were forgotten.
inline constexpr std::uint32_t kPacketReserve = 64;

class PacketPool
{
public:
    PacketPool() = default;
    ~PacketPool();
    PacketPool(const PacketPool&) = delete;
    PacketPool& operator=(const PacketPool&) = delete;

    // A fresh record for a new key; null when the key is present or no memory can be had.
    PacketBuffer* AllocPacket(std::uint64_t key);
    PacketBuffer* FindPacket(std::uint64_t key) const;
    // The caller has released the datagrams the record holds. A few records are kept for new origins, the rest
    // freed.
    void ReleasePacket(PacketBuffer* packet);
    PacketBuffer* GetActiveHead() const { return mActiveHead; }
    void GetPacketCount(std::uint32_t& active, std::uint32_t& free, std::uint32_t& total) const;

private:
    void ReleaseAll();

    PacketBuffer* mActiveHead = nullptr;
    PacketBuffer* mFreeHead = nullptr;
    std::unordered_map<std::uint64_t, PacketBuffer*> mIndex;
    std::uint32_t mActiveCount = 0;
    std::uint32_t mFreeCount = 0;
    std::uint32_t mTotalCount = 0;
};
