#include "common/net/ByteQueue.h"

#include <algorithm>
#include <cstring>

cByteQueue::Chunk& cByteQueue::NewChunk(std::size_t atLeast)
{
    const std::size_t capacity = std::max(atLeast, kChunkSize);
    mChunks.push_back({std::make_unique_for_overwrite<char[]>(capacity), capacity, 0, 0});
    return mChunks.back();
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
        Chunk* last = mChunks.empty() || mChunks.back().end == mChunks.back().capacity ? &NewChunk(length)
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
            mChunks.pop_front();
    }
    mSize -= taken;
    return taken;
}

void cByteQueue::Clear()
{
    std::deque<Chunk>().swap(mChunks);
    mSize = 0;
}
