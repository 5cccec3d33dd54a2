#pragma once
// Bytes waiting to be written, in order, held in a list of chunks: appending and taking from the front copy each
// byte once, however much waits (taking from the front of one growing buffer would move all that stays behind).
// An empty queue owns no memory at all (every connection record has one, most of them empty), and drained chunks
// of the standard size go back at once to a store that every queue shares, so the next queue to fill takes pages
// already mapped.
#include <cstddef>
#include <cstdint>
#include <utility>

class cByteQueue
{
public:
    static constexpr std::size_t kChunkSize = 0x4000;

    cByteQueue() = default;
    ~cByteQueue() { Clear(); }
    cByteQueue(cByteQueue&& other) noexcept
        : mFirst(std::exchange(other.mFirst, nullptr)), mLast(std::exchange(other.mLast, nullptr)),
          mSize(std::exchange(other.mSize, 0))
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

    // A chunk: this header, then `capacity` bytes.
    struct Chunk
    {
        Chunk* next;
        std::size_t capacity;
        std::size_t begin; // first byte not taken yet
        std::size_t end;   // one past the last byte queued
        char* Bytes() { return reinterpret_cast<char*>(this + 1); }
    };
    // A chunk of at least `atLeast` bytes, empty; the standard size comes from the shared store.
    static Chunk* TakeChunk(std::size_t atLeast);
    // Back to the store (the standard size) or the allocator.
    static void GiveChunk(Chunk* chunk);

private:
    Chunk* NewChunk(std::size_t atLeast);
    void PopFront();

    Chunk* mFirst = nullptr;
    Chunk* mLast = nullptr;
    std::size_t mSize = 0;
};
