#pragma once
// A party's share of a kill: the money, experience and skill experience its members earned are gathered on the
// party and divided among the members near the monster. Pure arithmetic for the loot and experience code, which
// gathers the sums, picks the members and applies the shares.
#include <cstdint>
#include <vector>

// What the party's attackers of one kill earned.
struct PartyDropSums
{
    float money = 0.0f;
    float exp = 0.0f;
    float sxp = 0.0f;
    std::uint32_t maxHp = 0; // the monster's, the last value given
    std::uint32_t damage = 0;

    void Add(std::uint32_t monsterMaxHp, std::uint32_t dealt, float moneyPart, float expPart, float sxpPart);
};

// The four party experience constants of the drop tables (keys 101 to 104).
struct PartyExpConstants
{
    float bonusDivisor; // 101
    float bonusFactor;  // 102
    float ownExponent;  // 103
    float sumExponent;  // 104
};

// A member who qualified (near the monster or damaged it), in slot order.
struct PartyShareMember
{
    std::uint8_t level;
    bool paid;        // still connected, alive, on the monster's map within 4,000 units
    float moneyBonus; // percent; a negative bonus is ignored
};

struct PartyShare
{
    std::uint32_t expTotal, expBase, expExtra;
    std::uint32_t sxpTotal, sxpBase, sxpExtra;
    std::uint32_t money;
};

// A float sum as a whole number: cut, and raised by one when the cut fraction is at least 0.999.
std::uint32_t RoundDropSum(float sum);

// The shares, one per member in order (unpaid members get zeros); none when the party dealt under 1 % of the
// monster's hit points or nobody weighs. `exp` and `sxp` are the sums already adjusted to the party's highest
// level; `money` is the rounded money sum.
std::vector<PartyShare> DividePartyDrop(std::uint32_t partyType, const PartyExpConstants& constants,
                                        std::uint32_t maxHp, std::uint32_t damage, std::uint32_t money,
                                        std::uint32_t exp, std::uint32_t sxp,
                                        const std::vector<PartyShareMember>& members);
