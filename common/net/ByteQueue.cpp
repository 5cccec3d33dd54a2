#include "common/net/ByteQueue.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{
// The chunks of the standard size that queues gave back. A server's queues take and drop a chunk for each
// connection with output in each frame, often on different threads: given back to the allocator, that memory was
// unmapped (a TLB flush on every processor) and faulted in again a frame later.
class cChunkStore
{
public:
    std::unique_ptr<char[]> Take()
    {
        {
            std::lock_guard lock(mLock);
            if (!mSpare.empty())
            {
                std::unique_ptr<char[]> chunk = std::move(mSpare.back());
                mSpare.pop_back();
                return chunk;
            }
        }
        return std::make_unique_for_overwrite<char[]>(cByteQueue::kChunkSize);
    }
    void Give(std::unique_ptr<char[]> chunk)
    {
        std::lock_guard lock(mLock);
        if (mSpare.size() < KEPT)
            mSpare.push_back(std::move(chunk));
    }

private:
    // Enough for a frame's output to every connection of a full world server; beyond it chunks are freed.
    static constexpr std::size_t KEPT = 4096;
    std::mutex mLock;
    std::vector<std::unique_ptr<char[]>> mSpare;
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
        GiveBackChunks();
        mChunks = std::move(other.mChunks);
        mSize = std::exchange(other.mSize, 0);
    }
    return *this;
}

cByteQueue::Chunk& cByteQueue::NewChunk(std::size_t atLeast)
{
    if (atLeast <= kChunkSize)
        mChunks.push_back({Store().Take(), kChunkSize, 0, 0});
    else
        mChunks.push_back({std::make_unique_for_overwrite<char[]>(atLeast), atLeast, 0, 0});
    return mChunks.back();
}

void cByteQueue::PopFront()
{
    if (mChunks.front().capacity == kChunkSize)
        Store().Give(std::move(mChunks.front().bytes));
    mChunks.pop_front();
}

char* cByteQueue::Reserve(std::size_t length)
{
    Chunk* last = mChunks.empty() ? nullptr : &mChunks.back();
    if (!last || last->capacity - last->end < length)
        last = &NewChunk(length);
    char* room = last->bytes.get() + last->end;
    last->end += length;
    mSize += length;
    return room;
}

void cByteQueue::Append(const char* bytes, std::size_t length)
{
    while (length > 0)
    {
        // Appended bytes may be split: they fill chunks of the standard size.
        Chunk* last = mChunks.empty() || mChunks.back().end == mChunks.back().capacity ? &NewChunk(0)
                                                                                        : &mChunks.back();
        const std::size_t part = std::min(length, last->capacity - last->end);
        std::memcpy(last->bytes.get() + last->end, bytes, part);
        last->end += part;
        mSize += part;
        bytes += part;
        length -= part;
    }
}

std::size_t cByteQueue::Take(char* out, std::size_t length)
{
    std::size_t taken = 0;
    while (taken < length && !mChunks.empty())
    {
        Chunk& first = mChunks.front();
        const std::size_t part = std::min(length - taken, first.end - first.begin);
        std::memcpy(out + taken, first.bytes.get() + first.begin, part);
        first.begin += part;
        taken += part;
        if (first.begin == first.end)
            PopFront();
    }
    mSize -= taken;
    return taken;
}

void cByteQueue::GiveBackChunks()
{
    while (!mChunks.empty())
        PopFront();
}

void cByteQueue::Clear()
{
    GiveBackChunks();
    std::deque<Chunk>().swap(mChunks);
    mSize = 0;
}
