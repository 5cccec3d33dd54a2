#pragma once
// The memory blocks that argon2 computations work in (19 MiB each with today's parameters), shared by every thread
// that checks or makes a password. A block is mapped for a computation and kept for the next one while others run,
// so a burst of logins maps each block once (mapping fresh pages per check tripled its cost); when the last running
// computation ends, all but a few kept blocks go back to the system. Taken from the heap instead, a freed block
// that size lifts the allocator's mapping and trimming thresholds, and every database worker that had ever checked
// a password held one for good.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class cHashBlocks
{
public:
    // Blocks kept while no computation runs: logins one after another map none.
    static constexpr std::size_t KEPT_IDLE = 2;

    explicit cHashBlocks(std::size_t keptIdle = KEPT_IDLE) : mKeptIdle(keptIdle) {}
    ~cHashBlocks();
    cHashBlocks(const cHashBlocks&) = delete;
    cHashBlocks& operator=(const cHashBlocks&) = delete;

    // The blocks the password hash uses.
    static cHashBlocks& Shared();

    // A block of `bytes`: a kept one of that size, or a new one (zero); null when no memory can be had.
    std::uint8_t* Take(std::size_t bytes);
    // Gives back a block of Take, wiped by the caller.
    void Give(std::uint8_t* memory, std::size_t bytes);
    // Bytes mapped: blocks in use and kept.
    std::size_t MappedBytes();

private:
    struct sBlock
    {
        std::uint8_t* memory;
        std::size_t bytes;
    };
    // Under the lock: one computation fewer runs; when none does, the kept blocks beyond mKeptIdle are unmapped.
    void EndOne();

    std::mutex mLock;
    const std::size_t mKeptIdle;
    std::vector<sBlock> mKept; // the most recently given back last
    std::size_t mRunning = 0;
    std::size_t mMappedBytes = 0;
};
