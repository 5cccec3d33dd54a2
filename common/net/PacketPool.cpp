/*
 * Keeps one record per origin key, reachable through an index and the active list, and moves
 * released records to a free list that AllocPacket draws on before it goes to the heap. A record
 * sits in one of the two lists at a time, and the total count is the sum of the other two.
 */
#include "common/net/PacketPool.h"

#include <new>

#include "common/IntrusiveList.h"

std::uint64_t OriginKey(const sockaddr_in& source)
{
    return (std::uint64_t{ntohl(source.sin_addr.s_addr)} << 16) | ntohs(source.sin_port);
}

sockaddr_in OriginAddress(std::uint64_t key)
{
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(static_cast<std::uint32_t>(key >> 16));
    source.sin_port = htons(static_cast<std::uint16_t>(key & 0xFFFF));
    return source;
}

PacketPool::~PacketPool()
{
    ReleaseAll();
}

PacketBuffer* PacketPool::AllocPacket(std::uint64_t key)
{
    if (mIndex.count(key))
        return nullptr;
    // A reused record was wiped when it was released, so both branches hand out zeroed fields; a
    // Seq of 0 marks an origin without a run.
    PacketBuffer* packet = mFreeHead;
    if (packet)
    {
        UnlinkRecord(mFreeHead, packet);
        --mFreeCount;
    }
    else
    {
        packet = new (std::nothrow) PacketBuffer{};
        if (!packet)
            return nullptr;
        ++mTotalCount;
    }
    packet->originKey = key;
    mIndex.emplace(key, packet);
    PushRecordFront(mActiveHead, packet);
    ++mActiveCount;
    return packet;
}

PacketBuffer* PacketPool::FindPacket(std::uint64_t key) const
{
    const auto found = mIndex.find(key);
    return found == mIndex.end() ? nullptr : found->second;
}

void PacketPool::ReleasePacket(PacketBuffer* packet)
{
    // Comes first because originKey is gone once the record is deleted or wiped below.
    mIndex.erase(packet->originKey);
    UnlinkRecord(mActiveHead, packet);
    --mActiveCount;
    if (mFreeCount >= kPacketReserve)
    {
        delete packet;
        --mTotalCount;
        return;
    }
    *packet = PacketBuffer{};
    PushRecordFront(mFreeHead, packet);
    ++mFreeCount;
}

void PacketPool::GetPacketCount(std::uint32_t& active, std::uint32_t& free, std::uint32_t& total) const
{
    active = mActiveCount;
    free = mFreeCount;
    total = mTotalCount;
}

void PacketPool::ReleaseAll()
{
    for (PacketBuffer** head : {&mActiveHead, &mFreeHead})
    {
        while (PacketBuffer* packet = *head)
        {
            *head = packet->next;
            delete packet;
        }
    }
    mIndex.clear();
    mActiveCount = mFreeCount = mTotalCount = 0;
}
