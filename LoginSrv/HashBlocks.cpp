/*
 * Recycles anonymous memory mappings between computations under one lock. Every successful Take
 * must be paired with one Give of the same size, because the count of running computations decides
 * when surplus blocks are unmapped.
 */
#include "LoginSrv/HashBlocks.h"

#include <sys/mman.h>

#include <algorithm>
#include <iterator>

cHashBlocks::~cHashBlocks()
{
    for (const sBlock& block : mKept)
        ::munmap(block.memory, block.bytes);
}

cHashBlocks& cHashBlocks::Shared()
{
    static cHashBlocks blocks;
    return blocks;
}

std::uint8_t* cHashBlocks::Take(std::size_t bytes)
{
    std::lock_guard lock(mLock);
    ++mRunning;
    const auto kept =
        std::find_if(mKept.rbegin(), mKept.rend(), [bytes](const sBlock& block) { return block.bytes == bytes; });
    if (kept != mKept.rend())
    {
        std::uint8_t* memory = kept->memory;
        // A reverse iterator's base is one element further on: for a match at index 2 it is 3, so
        // stepping once first erases the right block.
        mKept.erase(std::next(kept).base());
        return memory;
    }
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
    {
        // Undoes the count raised above. EndOne does not lock, as the mutex is already held.
        EndOne();
        return nullptr;
    }
    mMappedBytes += bytes;
    return static_cast<std::uint8_t*>(memory);
}

void cHashBlocks::Give(std::uint8_t* memory, std::size_t bytes)
{
    std::lock_guard lock(mLock);
    mKept.push_back({memory, bytes});
    EndOne();
}

void cHashBlocks::EndOne()
{
    if (--mRunning > 0 || mKept.size() <= mKeptIdle)
        return;
    // The oldest blocks go first: with 5 kept and a limit of 2, the first 3 are unmapped.
    const auto end = mKept.end() - static_cast<std::ptrdiff_t>(mKeptIdle);
    for (auto block = mKept.begin(); block != end; ++block)
    {
        ::munmap(block->memory, block->bytes);
        mMappedBytes -= block->bytes;
    }
    mKept.erase(mKept.begin(), end);
}

std::size_t cHashBlocks::MappedBytes()
{
    std::lock_guard lock(mLock);
    return mMappedBytes;
}
