#pragma once
// The one millisecond clock of every program: monotonic and 64 bits wide, so due times never wrap.
// Tests replace it with a cManualClock to move time without sleeping.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace clock_detail
{
inline std::atomic<const std::atomic<std::uint64_t>*> gManualNow{nullptr};
}

inline std::uint64_t TickMs()
{
    if (const auto* manual = clock_detail::gManualNow.load(std::memory_order_acquire))
        return manual->load(std::memory_order_acquire);
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// While one exists, TickMs() reads its value instead of the system clock (one at a time, for tests).
class cManualClock
{
public:
    explicit cManualClock(std::uint64_t start = 1'000'000) : mNow(start)
    {
        clock_detail::gManualNow.store(&mNow, std::memory_order_release);
    }
    ~cManualClock() { clock_detail::gManualNow.store(nullptr, std::memory_order_release); }
    cManualClock(const cManualClock&) = delete;
    cManualClock& operator=(const cManualClock&) = delete;

    std::uint64_t Now() const { return mNow.load(); }
    void Set(std::uint64_t now) { mNow.store(now, std::memory_order_release); }
    void Advance(std::uint64_t ms) { mNow.fetch_add(ms, std::memory_order_acq_rel); }

private:
    std::atomic<std::uint64_t> mNow;
};
