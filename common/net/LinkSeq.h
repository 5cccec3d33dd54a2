#pragma once
// Numbers of the reliable link: 1, 2, ..., 0xFFFFFFFF, 1, ... per destination; 0 is never sent. A receiver
// orders them as positions, numbers counted without wrapping, so that every comparison and distance is plain
// arithmetic however often the 32 bits have wrapped; a number is placed at the position nearest to a known one.
#include <cstdint>

inline constexpr std::uint64_t kSeqPeriod = 0xFFFF'FFFFull; // numbers in one turn: 0 is not one of them

// The number given after `seq`.
constexpr std::uint32_t NextSeq(std::uint32_t seq)
{
    return seq == 0xFFFF'FFFFu ? 1u : seq + 1u;
}

// The number at a position.
constexpr std::uint32_t SeqAt(std::uint64_t position)
{
    return static_cast<std::uint32_t>(position % kSeqPeriod) + 1u;
}

// The position of an origin's first number: one turn in, so that positions before it stay positive.
constexpr std::uint64_t FirstPosition(std::uint32_t seq)
{
    return kSeqPeriod + seq - 1u;
}

// The position of `seq` (not 0) nearest to `near`, a position of at least one turn: at most half a turn ahead
// of it or behind it.
constexpr std::uint64_t PositionOf(std::uint32_t seq, std::uint64_t near)
{
    const std::uint64_t ahead = (std::uint64_t{seq} - 1u + kSeqPeriod - near % kSeqPeriod) % kSeqPeriod;
    return ahead <= kSeqPeriod / 2 ? near + ahead : near - (kSeqPeriod - ahead);
}
