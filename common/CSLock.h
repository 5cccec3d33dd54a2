#pragma once
// Critical sections and their scoped guard. Sections are re-entrant: a send function may take the game lock
// again while its caller already holds it. The clang thread-safety annotations let -Wthread-safety check the
// members a section guards.
#include <atomic>
#include <mutex>
#include <thread>

#if defined(__clang__)
#define NYRA_TSA(x) __attribute__((x))
#else
#define NYRA_TSA(x)
#endif
#define NYRA_CAPABILITY(name) NYRA_TSA(capability(name))
#define NYRA_SCOPED_CAPABILITY NYRA_TSA(scoped_lockable)
#define NYRA_GUARDED_BY(section) NYRA_TSA(guarded_by(section))
#define NYRA_ACQUIRE(...) NYRA_TSA(acquire_capability(__VA_ARGS__))
#define NYRA_RELEASE(...) NYRA_TSA(release_capability(__VA_ARGS__))
#define NYRA_TRY_ACQUIRE(...) NYRA_TSA(try_acquire_capability(__VA_ARGS__))
#define NYRA_REQUIRES(...) NYRA_TSA(requires_capability(__VA_ARGS__))
#define NYRA_EXCLUDES(...) NYRA_TSA(locks_excluded(__VA_ARGS__))

class NYRA_CAPABILITY("mutex") cCriticalSection
{
public:
    void Enter() NYRA_ACQUIRE()
    {
        mMutex.lock();
        Entered();
    }
    void Leave() NYRA_RELEASE()
    {
        if (--mDepth == 0)
            mOwner.store(std::thread::id{}, std::memory_order_relaxed);
        mMutex.unlock();
    }
    bool TryEnter() NYRA_TRY_ACQUIRE(true)
    {
        if (!mMutex.try_lock())
            return false;
        Entered();
        return true;
    }
    // Whether the calling thread holds the section (for the debug checks of who may touch what it guards).
    bool HeldByCurrentThread() const { return mOwner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

    // Lockable, so a section also works with std::unique_lock and std::condition_variable_any.
    void lock() NYRA_ACQUIRE() { Enter(); }
    void unlock() NYRA_RELEASE() { Leave(); }
    bool try_lock() NYRA_TRY_ACQUIRE(true) { return TryEnter(); }

private:
    void Entered()
    {
        if (mDepth++ == 0)
            mOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }

    std::recursive_mutex mMutex;
    std::atomic<std::thread::id> mOwner{};
    unsigned mDepth = 0; // only its owner changes it
};

// Enters the section on construction and leaves it on destruction, also when the guarded block throws.
class NYRA_SCOPED_CAPABILITY cCSLock
{
public:
    explicit cCSLock(cCriticalSection* section) NYRA_ACQUIRE(section) : mSection(section) { mSection->Enter(); }
    explicit cCSLock(cCriticalSection& section) NYRA_ACQUIRE(section) : cCSLock(&section) {}
    virtual ~cCSLock() NYRA_RELEASE() { mSection->Leave(); }

    cCSLock(const cCSLock&) = delete;
    cCSLock& operator=(const cCSLock&) = delete;

private:
    cCriticalSection* mSection;
};
