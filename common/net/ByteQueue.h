#pragma once
// Bytes waiting to be written, in order, held in a queue of chunks: appending and taking from the front copy each
// byte once, however much waits (taking from the front of one growing buffer would move all that stays behind).
// Drained chunks of the standard size go back at once to a store that every queue shares, so a queue that empties
// holds no memory and the next one to fill takes pages already mapped.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>

class cByteQueue
{
public:
    static constexpr std::size_t kChunkSize = 0x4000;

    cByteQueue() = default;
    ~cByteQueue() { GiveBackChunks(); }
    cByteQueue(cByteQueue&& other) noexcept
        : mChunks(std::move(other.mChunks)), mSize(std::exchange(other.mSize, 0))
    {
    }
    cByteQueue& operator=(cByteQueue&& other) noexcept;
    cByteQueue(const cByteQueue&) = delete;
    cByteQueue& operator=(const cByteQueue&) = delete;

    std::size_t Size() const { return mSize; }
    bool Empty() const { return mSize == 0; }
    // Contiguous room for `length` bytes at the end, counted as queued at once (the caller writes them in place).
    // A length that does not fit the last chunk's rest starts a chunk of its own.
    char* Reserve(std::size_t length);
    // Appends `length` bytes, filling the last chunk's rest first.
    void Append(const char* bytes, std::size_t length);
    // Moves up to `length` bytes from the front into `out`; the count moved.
    std::size_t Take(char* out, std::size_t length);
    // Drops everything, giving the chunks back.
    void Clear();

private:
    struct Chunk
    {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
        std::size_t begin = 0; // first byte not taken yet
        std::size_t end = 0;   // one past the last byte queued
    };
    Chunk& NewChunk(std::size_t atLeast);
    void PopFront();
    // Every chunk back to the store; the deque keeps its own memory (Clear frees it too).
    void GiveBackChunks();

    std::deque<Chunk> mChunks;
    std::size_t mSize = 0;
};
