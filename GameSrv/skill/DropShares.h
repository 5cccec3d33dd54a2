#pragma once
// The arithmetic of a kill's payout: the money roll, the shares of money and experience by damage, the solo
// earner's rules and the damage rule's receiver. Pure functions; the drop object applies them to the world.
#include <cstdint>
#include <optional>
#include <vector>

struct DropMoney;

inline constexpr std::uint32_t DROP_RANDOM_MAX = 1000000;

struct DamageEntry
{
    std::uint32_t attacker;
    std::uint32_t damage;
};

struct DamageShare
{
    std::uint32_t attacker;
    std::uint32_t damage;
    float money;
    float exp;
    float sxp;
};

// A monster's money: none when the percent roll is above the chance (or without a row); otherwise the lowest
// plus the draw (a per-million value) modulo the gap, which is bounded by 1,000,000 (an inverted row gives a
// huge unsigned gap).
std::optional<std::uint32_t> RollMonsterMoney(const DropMoney* row, std::uint32_t percentRoll, std::uint32_t draw);

// Each attacker's share (damage x value / total damage, whole numbers in 64 bits so large values cannot wrap);
// experience and SXP grow by the map bonus. Damage 0 earns no entry.
std::vector<DamageShare> ShareByDamage(const std::vector<DamageEntry>& damages, std::uint32_t money,
                                       std::uint32_t exp, std::uint32_t sxp, float mapBonus);

// A player alone earns from a kill only with at least 1 % of the monster's hit points dealt.
bool EarnsSoloShare(std::uint32_t damage, std::uint32_t maxHp);

// The solo money share with the player's money bonus (percent); a negative bonus is ignored.
std::uint32_t MoneyWithBonus(float share, float bonusPercent);

// The damage rule's receiver: the slot of the highest damage among the members in range (none: not in range);
// the lower slot wins a tie. -1 when nobody is in range.
int TopDamageSlot(const std::vector<std::optional<std::uint32_t>>& damageBySlot);
