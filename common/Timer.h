#pragma once
// The game thread's frame timer and the calendar operations on database timestamps. The frame timer reads the
// 64-bit millisecond clock, so no reading wraps; the elapsed time it hands out is 32 bits and saturates.
#include <cstdint>
#include <ctime>

#include "common/Timestamp.h"

class cTimer
{
public:
    // The first instance registers itself behind TIMER; it starts stopped.
    cTimer();
    ~cTimer();
    cTimer(const cTimer&) = delete;
    cTimer& operator=(const cTimer&) = delete;

    static cTimer* GetInstance();
    // Unregisters this instance from TIMER.
    void Clear();

    void Start();
    void Stop();
    // Milliseconds since the previous call (or Start); 0 again and again while stopped.
    std::uint32_t GetElapsedTime();

    // Now, to the second.
    TIMESTAMP_STRUCT& GetCurrentTimestamp(TIMESTAMP_STRUCT& out) const;
    // Now plus the whole seconds of the milliseconds (the rest dropped), normalised by the calendar.
    TIMESTAMP_STRUCT& GetTimestampAfter(TIMESTAMP_STRUCT& out, std::uint64_t milliseconds) const;
    // The same from another starting time.
    static TIMESTAMP_STRUCT& AddToTimestamp(TIMESTAMP_STRUCT& out, const TIMESTAMP_STRUCT& from,
                                            std::uint64_t milliseconds);
    // Date and time fields only; the record's other fields stay as they were.
    static std::tm& TimestampToTm(std::tm& out, const TIMESTAMP_STRUCT& timestamp);
    // Fraction 0.
    static TIMESTAMP_STRUCT& MakeTimestamp(TIMESTAMP_STRUCT& out, const std::tm& calendar);
    // Seconds from now until the local time given; negative when it has passed.
    int DiffRealTime(const TIMESTAMP_STRUCT& timestamp) const;

private:
    bool mStopped = true;
    std::uint64_t mLastTime;
    std::uint64_t mStopTime; // meaningful while stopped
};

#define TIMER (cTimer::GetInstance())
