#include "common/net/ByteQueue.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace
{
using Chunk = cByteQueue::Chunk;

Chunk* AllocateChunk(std::size_t capacity)
{
    return new (::operator new(sizeof(Chunk) + capacity)) Chunk{nullptr, capacity, 0, 0};
}

void FreeChunk(Chunk* chunk)
{
    ::operator delete(chunk);
}

// The chunks of the standard size that queues gave back. A server's queues take and drop a chunk for each
// connection with output in each frame, often on different threads: given back to the allocator, that memory was
// unmapped (a TLB flush on every processor) and faulted in again a frame later.
class cChunkStore
{
public:
    Chunk* Take()
    {
        {
            std::lock_guard lock(mLock);
            if (!mSpare.empty())
            {
                Chunk* chunk = mSpare.back();
                mSpare.pop_back();
                return chunk;
            }
        }
        return AllocateChunk(cByteQueue::kChunkSize);
    }
    void Give(Chunk* chunk)
    {
        {
            std::lock_guard lock(mLock);
            if (mSpare.size() < KEPT)
            {
                mSpare.push_back(chunk);
                return;
            }
        }
        FreeChunk(chunk);
    }

private:
    // Enough for a frame's output to every connection of a full world server; beyond it chunks are freed.
    static constexpr std::size_t KEPT = 4096;
    std::mutex mLock;
    std::vector<Chunk*> mSpare;
};

// Never destroyed: queues that outlive every other static still give their chunks back.
cChunkStore& Store()
{
    static auto* store = new cChunkStore;
    return *store;
}
} // namespace

cByteQueue& cByteQueue::operator=(cByteQueue&& other) noexcept
{
    if (this != &other)
    {
        Clear();
        mFirst = std::exchange(other.mFirst, nullptr);
        mLast = std::exchange(other.mLast, nullptr);
        mSize = std::exchange(other.mSize, 0);
    }
    return *this;
}

cByteQueue::Chunk* cByteQueue::TakeChunk(std::size_t atLeast)
{
    Chunk* chunk = atLeast <= kChunkSize ? Store().Take() : AllocateChunk(atLeast);
    chunk->next = nullptr;
    chunk->begin = chunk->end = 0;
    return chunk;
}

void cByteQueue::GiveChunk(Chunk* chunk)
{
    if (chunk->capacity == kChunkSize)
        Store().Give(chunk);
    else
        FreeChunk(chunk);
}

cByteQueue::Chunk* cByteQueue::NewChunk(std::size_t atLeast)
{
    Chunk* chunk = TakeChunk(atLeast);
    (mLast ? mLast->next : mFirst) = chunk;
    mLast = chunk;
    return chunk;
}

void cByteQueue::PopFront()
{
    Chunk* first = mFirst;
    mFirst = first->next;
    if (!mFirst)
        mLast = nullptr;
    GiveChunk(first);
}

char* cByteQueue::Reserve(std::size_t length)
{
    Chunk* last = mLast;
    if (!last || last->capacity - last->end < length)
        last = NewChunk(length);
    char* room = last->Bytes() + last->end;
    last->end += length;
    mSize += length;
    return room;
}

void cByteQueue::Append(const char* bytes, std::size_t length)
{
    while (length > 0)
    {
        // Appended bytes may be split: they fill chunks of the standard size.
        Chunk* last = !mLast || mLast->end == mLast->capacity ? NewChunk(0) : mLast;
        const std::size_t part = std::min(length, last->capacity - last->end);
        std::memcpy(last->Bytes() + last->end, bytes, part);
        last->end += part;
        mSize += part;
        bytes += part;
        length -= part;
    }
}

std::size_t cByteQueue::Take(char* out, std::size_t length)
{
    std::size_t taken = 0;
    while (taken < length && mFirst)
    {
        Chunk& first = *mFirst;
        const std::size_t part = std::min(length - taken, first.end - first.begin);
        std::memcpy(out + taken, first.Bytes() + first.begin, part);
        first.begin += part;
        taken += part;
        if (first.begin == first.end)
            PopFront();
    }
    mSize -= taken;
    return taken;
}

void cByteQueue::Clear()
{
    while (mFirst)
        PopFront();
    mSize = 0;
}
