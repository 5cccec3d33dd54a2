/*
 * Holds a pointer to one registered lock, which debug builds use to abort when the calling thread
 * does not hold it.
 */
#include "common/GameThreadCheck.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace
{
std::atomic<const cCriticalSection*> gGameLock{nullptr};
}

void RegisterGameLock(const cCriticalSection* lock)
{
    gGameLock.store(lock);
}

void WithdrawGameLock(const cCriticalSection* lock)
{
    const cCriticalSection* expected = lock;
    // A lock that has since been replaced by another does not clear the newer one.
    gGameLock.compare_exchange_strong(expected, nullptr);
}

#ifndef NDEBUG
void AssertGameThread()
{
    const cCriticalSection* lock = gGameLock.load();
    // Passes while no lock is registered.
    if (lock == nullptr || lock->HeldByCurrentThread())
        return;
    std::fputs("game state touched off the game thread (the game lock is not held)\n", stderr);
    std::abort();
}
#endif
