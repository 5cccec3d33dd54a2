#pragma once
// How a guild grows: the experience a member's gain, an influence or a day check gives it, the levels that
// experience reaches through the guild level table, and the finance share of a member's money gain.
#include <cstdint>
#include <functional>

struct GuildManageRecord;

// The guild level table by level (null past its end).
using GuildLevelTable = std::function<const GuildManageRecord*(std::int8_t level)>;

// A member's experience with the guild's bonus factor (kept value 4) and the party factor (0 alone): at least 1.
std::uint32_t GuildExpGain(std::uint32_t memberExp, std::uint32_t bonusFactor, float partyFactor, float divisor);
// A day check: the member's level's day-check experience by the guild level's divisor and multiplier; at least 1.
std::uint32_t GuildDayCheckGain(std::uint32_t dayExp, float divisor, float multiplier);

struct GuildGrowthStep
{
    std::uint32_t exp;    // within the level reached
    std::int8_t levels;   // levels gained
    bool pastTable;       // a further level was due but the table has no record for it
};
// The experience added at `level`: each threshold crossed is one level more.
GuildGrowthStep GrowGuild(std::int8_t level, std::uint32_t exp, std::uint32_t gain, const GuildLevelTable& table);

// The finance share of a member's money gain at the level's rate (percent), cut so that the finance stays at most
// 3,000,000,000.
std::uint32_t GuildFinanceShare(std::uint32_t finance, std::uint32_t money, float rate);
