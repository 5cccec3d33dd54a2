/*
 * Computes what a kill pays without touching the world, apart from log lines for odd values. The
 * money roll comes first, and its result goes into the split by damage together with both
 * experience values. The other functions then serve single decisions: whether a lone attacker
 * earns, what a bonus adds, and which slot did the most damage.
 */
#include "GameSrv/skill/DropShares.h"

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/DropScript.h"
#include "GameSrv/services/ServerLog.h"
#include "common/NumberParse.h"

std::optional<std::uint32_t> RollMonsterMoney(const DropMoney* row, std::uint32_t percentRoll, std::uint32_t draw)
{
    const DropMoney none{};
    const DropMoney& money = row ? *row : none;
    std::uint32_t gap = static_cast<std::uint32_t>(money.mMaxMoney) - static_cast<std::uint32_t>(money.mMinMoney);
    if (gap > DROP_RANDOM_MAX)
    {
        cServerLog::WriteLog("cDrop::MonsterDropValue[%d] moneyGap > RANDOM_MAX", money.mOwnerIdx);
        gap = DROP_RANDOM_MAX;
    }
    // With rolls from 1 to 100, a chance of 30 pays on 1 to 30 and a chance of 0 does not pay.
    if (!row || static_cast<std::int64_t>(percentRoll) > money.mChance)
        return std::nullopt;
    const auto lowest = static_cast<std::uint32_t>(money.mMinMoney);
    // Minimum 100 and maximum 400 give a gap of 300, so a draw of 250700 leaves 200 and pays 300.
    // The maximum is paid only when it equals the minimum.
    return gap >= 1 ? lowest + draw % gap : lowest;
}

std::vector<DamageShare> ShareByDamage(const std::vector<DamageEntry>& damages, std::uint32_t money,
                                       std::uint32_t exp, std::uint32_t sxp, float mapBonus)
{
    std::uint64_t total = 0;
    for (const DamageEntry& entry : damages)
        total += entry.damage;
    std::vector<DamageShare> shares;
    if (total == 0)
        return shares;
    // Division rounds down and the remainder goes to nobody: damages 1 and 2 share 100 money as 33
    // and 66. The early return above keeps total from being zero here.
    auto part = [total](std::uint32_t damage, std::uint32_t value) {
        return static_cast<float>(static_cast<std::uint64_t>(damage) * value / total);
    };
    for (const DamageEntry& entry : damages)
    {
        if (entry.damage == 0)
            continue;
        shares.push_back(DamageShare{entry.attacker, entry.damage, part(entry.damage, money),
                                     part(entry.damage, exp) * (1.0f + mapBonus),
                                     part(entry.damage, sxp) * (1.0f + mapBonus)});
    }
    return shares;
}

bool EarnsSoloShare(std::uint32_t damage, std::uint32_t maxHp)
{
    return !(static_cast<float>(damage) < static_cast<float>(maxHp) * 0.01f);
}

std::uint32_t MoneyWithBonus(float share, float bonusPercent)
{
    if (bonusPercent < 0.0f)
    {
        cServerLog::WriteLog("cDrop::DropMonsterValue addMoneyPer < 0.0f[%f]", bonusPercent);
        return static_cast<std::uint32_t>(FloatToInt(share));
    }
    // A share of 200 with a bonus of 15 pays 230; fractions are cut off.
    return static_cast<std::uint32_t>(share + share * bonusPercent / 100.0f);
}

int TopDamageSlot(const std::vector<std::optional<std::uint32_t>>& damageBySlot)
{
    int best = -1;
    std::uint32_t bestDamage = 0;
    for (std::size_t slot = 0; slot < damageBySlot.size(); ++slot)
        if (damageBySlot[slot] && (best < 0 || *damageBySlot[slot] > bestDamage))
        {
            best = static_cast<int>(slot);
            bestDamage = *damageBySlot[slot];
        }
    return best;
}
