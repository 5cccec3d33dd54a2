// The ability-type table: which sums of the item-ability block an ability type adds to.
#include "GameSrv/player/ItemAbilities.h"

#include <algorithm>

#include "GameSrv/data/ItemAbilityFields.h"

namespace
{
// A run of consecutive ability types adding to consecutive sums.
struct AbilityRun
{
    std::int32_t firstType;
    std::int32_t lastType;
    // Index in mBlock.a that firstType adds to; later types follow in step, so type 103 in the run
    // 101 to 121 lands on 10 + 2 = 12.
    std::size_t firstSum;
};
constexpr AbilityRun RUNS[] = {
    {1, 5, 0},     {11, 15, 5},   {101, 121, 10}, {124, 126, 31}, {127, 142, 34}, {201, 213, 50},
    {215, 217, 64}, {218, 221, 67}, {224, 226, 71}, {227, 242, 74}, {301, 304, 90}, {305, 307, 94},
    {401, 404, 97}, {405, 407, 101},
};
// Types that add to several sums.
struct AbilityGroup
{
    std::int32_t type;
    std::size_t first;
    std::size_t count;
};
// Types 6 and 16 cover the same five sums as 1 to 5 and 11 to 15, and 122 those of 101 and 102. A
// group type must not lie in a run too, since AddAbility returns at the first run that matches.
constexpr AbilityGroup GROUPS[] = {{6, 0, 5}, {16, 5, 5}, {122, 10, 2}, {123, 12, 2}, {222, 50, 2}, {223, 52, 2}};
} // namespace

// A type in neither table adds nothing, so callers pass kinds on unchecked.
void cItemAbilities::AddAbility(std::int32_t type, float value)
{
    for (const AbilityRun& run : RUNS)
        if (type >= run.firstType && type <= run.lastType)
            return void(mBlock.a[run.firstSum + static_cast<std::size_t>(type - run.firstType)] += value);
    for (const AbilityGroup& group : GROUPS)
        if (type == group.type)
            for (std::size_t i = 0; i < group.count; ++i)
                mBlock.a[group.first + i] += value;
}

void cItemAbilities::AddItemAbility(const ItemAbilityRow& row)
{
    for (std::size_t i = 0; i < ITEM_BASE_COUNT; ++i)
        mBlock.b[i] += static_cast<float>(ItemBaseValue(row, i));
    for (const ItemAbilityValue& ability : row.mAbilities)
        AddAbility(ability.mKind, ability.mValue);
    // Zero means no active; a repeated one is appended again.
    if (const std::uint32_t active = ItemActiveIdx(row); active != 0)
        mActives.push_back(active);
}

// Each bonus is a percentage of the row's own base value, not of the running sum, so bonuses do
// not compound.
void cItemAbilities::AddEnhancedAbility(const ItemAbilityRow& row, const ItemEnhancedRow& values, std::uint8_t level)
{
    if (level < 1 || level > 10)
        return;
    // Base value indices: physical defence 0, magic defence 1, physical attack maximum 5, magic attack maximum 7,
    // heal power 8.
    constexpr std::size_t HEAL_POWER_SUM = 29;
    const std::uint32_t entries = EnhancedEntries(values);
    for (std::uint32_t i = 0; i < entries; ++i)
    {
        const ItemEnhancedValueRow& entry = values.mValueRows[i];
        // Levels count from 1, the array from 0: level 3 reads mValues[2], and 20 there on a base
        // of 150 adds 30.
        const float percent = entry.mValues[level - 1] / 100.0f;
        const auto base = [&](std::size_t index) { return static_cast<float>(ItemBaseValue(row, index)) * percent; };
        switch (EnhancedKind(entry))
        {
        // Both sums rise by the same amount, taken from base value 5, so the gap between them
        // stays.
        case 1201:
            mBlock.b[4] += base(5);
            mBlock.b[5] += base(5);
            break;
        case 1202:
            mBlock.b[6] += base(7);
            mBlock.b[7] += base(7);
            break;
        case 1203: mBlock.b[0] += base(0); break;
        case 1204: mBlock.b[1] += base(1); break;
        // Sum 29 is the one ability type 120 adds to: 10 + (120 - 101).
        case 1220: mBlock.a[HEAL_POWER_SUM] += base(8); break;
        default: break;
        }
    }
}

void cItemAbilities::AddSpreadAbility(std::int8_t subType, std::uint8_t level, const ItemEnhancedRow& values)
{
    if (level < 1 || level > 10 || subType < 0 || subType > 4)
        return;
    const std::uint32_t entries = EnhancedEntries(values);
    for (std::uint32_t i = 0; i < entries; ++i)
    {
        const ItemEnhancedValueRow& entry = values.mValueRows[i];
        // Parts count from 1 and subType from 0; the value is added as it stands, not as a
        // percentage.
        if (EnhancedPart(entry) == subType + 1)
            AddAbility(EnhancedKind(entry), entry.mValues[level - 1]);
    }
}

void cItemAbilities::AddSetBonuses(const ItemSetMap& bonuses, std::uint32_t pieces)
{
    // Bonuses are cumulative: three pieces bring those listed for 1, 2 and 3, and a count without
    // an entry is passed over.
    for (std::uint32_t k = 1; k <= pieces; ++k)
    {
        const auto found = bonuses.find(k);
        if (found == bonuses.end() || !found->second)
            continue;
        const ItemSetBonus& bonus = *found->second;
        if (bonus.mTypeA != 0)
            AddAbility(bonus.mTypeA, bonus.mValueA);
        if (bonus.mTypeB != 0)
            AddAbility(bonus.mTypeB, bonus.mValueB);
        if (bonus.mActiveIdx != 0)
            mActives.push_back(bonus.mActiveIdx);
    }
}

std::uint32_t WeaponKindWeight(std::int32_t subType)
{
    // Not simply subType + 1: the last kind, 6, weighs 8.
    static constexpr std::uint32_t WEIGHTS[] = {1, 2, 3, 4, 5, 6, 8};
    return subType >= 0 && subType < 7 ? WEIGHTS[subType] : 0;
}

// Kinds 1, 2 and 3 give 1, 2 and 4; the range check also keeps the shift count from going
// negative.
std::uint16_t ArmourKindBit(std::int32_t armourKind)
{
    return armourKind >= 1 && armourKind <= 3 ? static_cast<std::uint16_t>(1u << (armourKind - 1)) : 0;
}
