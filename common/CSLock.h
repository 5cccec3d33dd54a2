#pragma once
// Critical sections and their scoped guard. Sections are re-entrant: a send function may take the game lock
// again while its caller already holds it.
#include <mutex>

class cCriticalSection
{
public:
    void Enter() { mMutex.lock(); }
    void Leave() { mMutex.unlock(); }
    bool TryEnter() { return mMutex.try_lock(); }

    // Lockable, so a section also works with std::unique_lock and std::condition_variable_any.
    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

private:
    std::recursive_mutex mMutex;
};

// Enters the section on construction and leaves it on destruction, also when the guarded block throws.
class cCSLock
{
public:
    explicit cCSLock(cCriticalSection* section) : mSection(section) { mSection->Enter(); }
    explicit cCSLock(cCriticalSection& section) : cCSLock(&section) {}
    virtual ~cCSLock() { mSection->Leave(); }

    cCSLock(const cCSLock&) = delete;
    cCSLock& operator=(const cCSLock&) = delete;

private:
    cCriticalSection* mSection;
};
