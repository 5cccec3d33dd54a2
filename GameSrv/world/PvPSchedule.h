#pragma once
// The PvP event's calendar and its team draw: when the next event of a PvP channel starts, and which of the event's
// registrations take a seat in its matches.
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "common/Timestamp.h"

struct PvPTimeRecord;

// A start time of the channel's table on a date, and the table entry it came from.
struct PvPEventTime
{
    TIMESTAMP_STRUCT time{};
    std::uint32_t index = 0;
};

using PvPTimes = std::vector<std::unique_ptr<PvPTimeRecord>>;

// The first entry (sorted ascending, at least one) whose time today lies after `now`; else entry 0 tomorrow.
PvPEventTime PvPFirstEvent(const PvPTimes& times, std::time_t now);
// The event after `current` started: the next entry on its date, else entry 0 on the date a day after `now`.
PvPEventTime PvPFollowingEvent(const PvPTimes& times, const PvPEventTime& current, std::time_t now);
// Seconds from `now` until the event (negative once it passed).
std::int64_t PvPSecondsUntil(const PvPEventTime& event, std::time_t now);

// One registration of the event, in the order the database lists them.
struct PvPRegistration
{
    std::uint16_t channel; // the character's own field channel
    std::uint32_t characterIdx;
    std::uint8_t level;
};

// The draw's count of one level block.
struct PvPBlockDraw
{
    std::uint32_t registered = 0;
    std::uint32_t matches = 0;
    std::uint32_t seats[2] = {};
};

// Counts each registration into its level's block (`blockOf` answers -1 for a level without one), gives each block
// registered / (2 x most) matches and one more when the rest reaches 2 x fewest members, then seats registration i on
// side i mod 2 while that side has seats left in its block. The selected flags, one per registration.
template <class BlockOf>
std::vector<std::uint8_t> PvPTeamDraw(const std::vector<PvPRegistration>& registrations, std::vector<PvPBlockDraw>& blocks,
                                      std::uint32_t fewest, std::uint32_t most, BlockOf blockOf)
{
    for (PvPBlockDraw& block : blocks)
        block = {};
    for (const PvPRegistration& r : registrations)
    {
        if (const int b = blockOf(r.level); b >= 0)
            ++blocks[static_cast<std::size_t>(b)].registered;
    }
    for (PvPBlockDraw& block : blocks)
    {
        if (most == 0)
            continue;
        block.matches = block.registered / (2 * most);
        if (block.registered % (2 * most) >= 2 * fewest)
            ++block.matches;
    }
    std::vector<std::uint8_t> selected(registrations.size(), 0);
    for (std::size_t i = 0; i < registrations.size(); ++i)
    {
        const int b = blockOf(registrations[i].level);
        if (b < 0)
            continue;
        PvPBlockDraw& block = blocks[static_cast<std::size_t>(b)];
        std::uint32_t& seats = block.seats[i % 2];
        if (block.matches != 0 && seats < most * block.matches)
        {
            ++seats;
            selected[i] = 1;
        }
    }
    return selected;
}
