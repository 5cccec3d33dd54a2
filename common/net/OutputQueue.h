#pragma once
// A connection's output waiting to be written, shared by whoever queues it and the I/O thread writing the socket.
// Its lock is held only to move bytes in or out, never across a socket call: queuing a frame's output never waits
// behind a write, a read or a thread that was preempted in one.
#include <cstddef>
#include <mutex>

#include "common/net/ByteQueue.h"

class cOutputQueue
{
public:
    // Appends the bytes unless the queue would then hold more than `limit`; false then, and nothing is appended.
    bool Append(const char* bytes, std::size_t length, std::size_t limit);
    // Moves up to `length` bytes from the front into `out`; the count moved.
    std::size_t Take(char* out, std::size_t length);
    std::size_t Size() const;
    bool Empty() const { return Size() == 0; }
    void Clear();

private:
    mutable std::mutex mLock;
    cByteQueue mBytes;
};
