#pragma once
// A connection's output: whole frames in order, each segment either bytes of its own (in a chunk of the shared
// store) or a reference to a frame many connections share, with this connection's header. The game thread builds a
// frame's output (cFrameOutput) and hands its segments over to the queue the I/O threads write (cOutputQueue)
// without copying a byte; the writer gathers the segments into one vectored write.
#include <sys/uio.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "common/net/ByteQueue.h"
#include "common/net/PacketHeader.h"

// A frame sent to many connections, built and scrambled once. Its header's frame number is the only byte that
// differs between recipients: each one's segment carries its own header copy.
class cSharedFrame
{
public:
    // A frame of `length` bytes held once by the caller, who fills it and then lets go (Drop).
    static cSharedFrame* Make(std::uint16_t length);
    char* Bytes() { return reinterpret_cast<char*>(this + 1); }
    const char* Bytes() const { return reinterpret_cast<const char*>(this + 1); }
    std::uint16_t Length() const { return mLength; }
    // Holds taken at once for as many recipients: one atomic step, not one per recipient (each would wait for the
    // recipient's output line the step before it wrote).
    void Hold(std::uint32_t count) { mHolds.fetch_add(count, std::memory_order_relaxed); }
    // The last hold frees the frame.
    void Drop(std::uint32_t count = 1);

private:
    explicit cSharedFrame(std::uint16_t length) : mLength(length) {}
    std::atomic<std::uint32_t> mHolds{1};
    std::uint16_t mLength;
};

class cOutputSegment
{
public:
    // Own bytes: a chunk with room for at least `atLeast` bytes, none queued yet.
    explicit cOutputSegment(std::size_t atLeast);
    // `frame` for one connection, numbered `seq`; it takes over one of the caller's holds.
    cOutputSegment(cSharedFrame* frame, std::uint32_t seq);
    cOutputSegment(cOutputSegment&& other) noexcept;
    cOutputSegment& operator=(cOutputSegment&& other) noexcept;
    cOutputSegment(const cOutputSegment&) = delete;
    cOutputSegment& operator=(const cOutputSegment&) = delete;
    ~cOutputSegment();

    // Bytes not written yet.
    std::size_t Size() const;
    // Room for `length` more bytes of its own at the end; null for a shared frame or a full chunk.
    char* Room(std::size_t length);
    // The unwritten bytes as pieces of a vectored write (at most two); the count appended.
    void Pieces(std::vector<iovec>& out);
    // Marks up to `bytes` of the front as written (or taken); the count marked.
    std::size_t Skip(std::size_t bytes);
    // Copies up to `length` bytes of the front into `out` and marks them taken; the count copied.
    std::size_t CopyOut(char* out, std::size_t length);

private:
    void Release();

    cByteQueue::Chunk* mChunk = nullptr; // own bytes from chunk->begin to chunk->end
    cSharedFrame* mFrame = nullptr;
    std::uint32_t mDone = 0; // bytes of the shared frame written
    char mHead[sizeof(PacketHeader)]{};
};

// The output being built for the next flush, on the thread that builds it.
class cFrameOutput
{
public:
    // Room for `length` bytes of its own at the end (a frame the caller writes in place).
    char* Reserve(std::size_t length);
    // A shared frame, numbered `seq` for this connection, at the end; the output takes over one of the caller's
    // holds of it.
    void AddShared(cSharedFrame* frame, std::uint32_t seq);
    std::size_t Size() const { return mSize; }
    bool Empty() const { return mSize == 0; }
    // Where the next segment goes: a sender to many asks for it a few recipients ahead.
    const void* Next() const { return mSegments.data() + mSegments.size(); }
    void Clear();
    // Clears and gives the list's memory back (a connection gone idle).
    void Trim();

private:
    friend class cOutputQueue;
    std::vector<cOutputSegment> mSegments;
    std::size_t mSize = 0;
};

// What waits to be written, shared by whoever queues it and the I/O thread writing the socket. Its lock is held
// only to move segments in or out, never across a socket call: queuing output never waits behind a write.
class cOutputQueue
{
public:
    // Appends a copy of the bytes unless the queue would then hold more than `limit`; false then, nothing appended.
    bool Append(const char* bytes, std::size_t length, std::size_t limit);
    // Moves the front segments of `output` that make at most `budget` bytes (the first one whatever its size) behind
    // what waits, unless the queue would then hold more than `limit`: false then, nothing moved.
    bool Splice(cFrameOutput& output, std::size_t budget, std::size_t limit);
    // Copies up to `length` bytes from the front into `out`; the count copied.
    std::size_t Take(char* out, std::size_t length);
    // Everything waiting moves to the writer's `into` (empty); what it leaves unwritten comes back with PutBack.
    void TakeAll(std::vector<cOutputSegment>& into);
    // The segments from `first` on go back to the front, before anything queued meanwhile.
    void PutBack(std::vector<cOutputSegment>& segments, std::size_t first);
    std::size_t Size() const;
    bool Empty() const { return Size() == 0; }
    void Clear();
    // An empty queue gives its list's memory back.
    void Trim();

private:
    mutable std::mutex mLock;
    std::vector<cOutputSegment> mSegments;
    std::size_t mSize = 0;
};
