// The adds of the status: every source hands its effects over as status-plus kinds (base-stat adds, derived
// flat and percent adds, extra values, condition counters, the size). Percent adds that are floored never fall to
// -100 or below, so an influence of -150 followed by an item of +60 gives -39.
#include <algorithm>
#include <initializer_list>

#include "GameSrv/world/ConditionCounters.h"
#include "GameSrv/player/PlayerStatus.h"
#include "common/NumberParse.h"

namespace
{
constexpr float PERCENT_FLOOR = -99.0f;
// The value names what the character refuses: a dispel group, a status code of debuffs, one of buffs.
constexpr std::uint32_t IMMUNE_GROUP = 566, IMMUNE_DEBUFF = 567, IMMUNE_BUFF = 585;

float Floored(float sum)
{
    return sum <= -100.0f ? PERCENT_FLOOR : sum;
}

// Item-ability sums the combination does not read itself, and the status-plus kind each is applied as.
struct ItemAddRange
{
    std::size_t first; // A index
    std::size_t count;
    std::uint32_t kind; // of the first
};
constexpr ItemAddRange ITEM_ADDS[] = {
    {0, 5, 1}, {5, 5, 21}, {34, 16, 126}, {74, 16, 226}, {94, 3, 160}, {101, 3, 260}, {97, 1, 558}, {98, 1, 559},
    {99, 1, 562}, {99, 1, 563}, {100, 1, 564}, {100, 1, 565},
};
} // namespace

void cPlayerStatus::CollectAdds(const StatusSubject& subject, const ItemAbilityBlock& block)
{
    std::fill(std::begin(mBaseFlat), std::end(mBaseFlat), 0.0f);
    std::fill(std::begin(mBasePercent), std::end(mBasePercent), 0.0f);
    std::fill(mFlat, mFlat + DERIVED_COUNT, 0.0f);
    std::fill(mPercent, mPercent + DERIVED_COUNT, 0.0f);
    std::fill(std::begin(mExtra), std::end(mExtra), 0.0f);
    std::fill(std::begin(mConditions), std::end(mConditions), 0);
    mImmunities = {};
    // Influences, passive skills and guild skills come before the equipment.
    for (const StatusPlusAdd& add : subject.influenceAdds)
        ApplyStatusPlus(add.kind, add.value);
    for (const ItemAddRange& range : ITEM_ADDS)
        for (std::size_t i = 0; i < range.count; ++i)
            if (const float value = block.a[range.first + i]; value != 0.0f)
                ApplyStatusPlus(range.kind + static_cast<std::uint32_t>(i), value);
}

void cPlayerStatus::AddPercentFloored(std::size_t index, float value)
{
    mPercent[index] = Floored(mPercent[index] + value);
}

void cPlayerStatus::ApplyStatusPlus(std::uint32_t kind, float value)
{
    auto flats = [&](std::initializer_list<std::size_t> indexes) {
        for (std::size_t i : indexes)
            mFlat[i] += value;
    };
    auto percents = [&](std::initializer_list<std::size_t> indexes) {
        for (std::size_t i : indexes)
            AddPercentFloored(i, value);
    };
    if (kind >= 1 && kind <= 5)
        mBaseFlat[kind - 1] += value;
    else if (kind == 11)
        for (float& add : mBaseFlat)
            add += value;
    else if (kind >= 21 && kind <= 25)
        mBasePercent[kind - 21] += value;
    else if (kind == 31)
        for (float& add : mBasePercent)
            add += value;
    else if (kind >= 101 && kind <= 141)
        mFlat[kind - 101] += value;
    else if (kind == 151)
        flats({0, 1, 3});
    else if (kind == 152)
        flats({2, 4});
    else if (kind == 160)
        flats({41});
    else if (kind == 161)
        flats({42});
    else if (kind == 162)
        flats({41, 42});
    else if (kind >= 201 && kind <= 241)
        AddPercentFloored(kind - 201, value);
    else if (kind == 251)
        percents({0, 1, 3});
    else if (kind == 252)
        percents({2, 4});
    else if (kind == 260)
        percents({41});
    else if (kind == 261)
        percents({42});
    else if (kind == 262)
        percents({41, 42});
    else if (kind >= 301 && kind <= 308)
    {
        float& extra = mExtra[kind - 301];
        extra += value;
        if (kind == 301 || kind == 303 || kind == 305 || kind == 306)
            extra = Floored(extra);
        else if (kind == 307)
            extra = std::max(extra, 0.0f);
        else if (kind == 308)
            extra = std::clamp(extra, 0.0f, 100.0f);
    }
    else if (kind >= 551 && kind <= 585)
    {
        const std::int32_t whole = static_cast<std::int32_t>(value);
        if (kind == IMMUNE_GROUP)
            mImmunities.groups.push_back(static_cast<std::uint32_t>(whole));
        else if (kind == IMMUNE_DEBUFF)
            mImmunities.debuffCodes.push_back(static_cast<std::uint16_t>(whole));
        else if (kind == IMMUNE_BUFF)
            mImmunities.buffCodes.push_back(static_cast<std::uint16_t>(whole));
        AddCondition(kind, value);
    }
    else if (kind == 1001)
        mSizePercentAdd = static_cast<std::int16_t>(mSizePercentAdd + static_cast<std::int16_t>(FloatToInt(value)));
}

void cPlayerStatus::AddCondition(std::uint32_t kind, float value)
{
    AddConditionCounter(mConditions, kind, value);
}

std::uint32_t AdjustSkillCost(std::uint32_t cost, float flat, float percent)
{
    float c = static_cast<float>(cost);
    if (percent != 0.0f)
        c += c * percent / 100.0f;
    c += flat;
    return !(c > 0.0f) ? 0u : static_cast<std::uint32_t>(std::min(c, 4294967040.0f));
}

std::uint32_t AdjustCastTime(std::uint32_t time, float flat, float percent)
{
    if (time == 0)
        return 0;
    float t = static_cast<float>(time);
    if (percent != 0.0f)
        t += t * percent / 100.0f;
    t += flat;
    return !(t >= 1.0f) ? 1u : static_cast<std::uint32_t>(std::min(t, 4294967040.0f));
}
