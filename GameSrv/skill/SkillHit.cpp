#include "GameSrv/skill/SkillHit.h"

#include <algorithm>
#include <cstdlib>

#include "GameSrv/world/BaseObject.h"
#include "common/NumberParse.h"

namespace
{
// Percent of an amount, the product taken in whole numbers first.
std::int64_t PercentOf(std::int64_t percent, std::int64_t amount)
{
    return FloatToInt(static_cast<float>(static_cast<double>(percent * amount) * 0.01));
}

std::int32_t Drain(std::int32_t percent, std::int64_t damage)
{
    const std::int32_t clamped = std::clamp(percent, -100, 100);
    const auto amount = static_cast<std::int32_t>(PercentOf(std::abs(clamped), damage));
    return clamped < 0 ? -amount : amount;
}
} // namespace

SkillGuard GuardOf(cBaseObject& target, std::uint32_t attributeType)
{
    return [&target, attributeType](std::uint32_t damage) { return target.AbsorbDamageByGuard(attributeType, damage); };
}

SkillSplit SplitOf(cBaseObject& target, std::uint32_t attributeType, bool toHP)
{
    return [&target, attributeType, toHP](std::uint32_t damage) {
        return target.AbsorbDamageByMP(attributeType, damage, toHP ? 1 : 0);
    };
}

SkillHitResult ComputeSkillHit(const SkillHitRoll& roll, const SkillHitDefence& defence, const SkillGuard& guard,
                               const SkillSplit& split)
{
    SkillHitResult out;
    out.detail.result = SKILL_HIT_NONE;
    if (!roll.landed)
        return out;

    const double whole = static_cast<double>(roll.base) * roll.rate * (roll.critical ? 1.5 : 1.0);
    std::int64_t damage = FloatToInt(static_cast<float>(whole));
    bool blocked = false;
    const auto block = [&damage, &blocked] {
        damage = 0;
        blocked = true;
    };
    if (defence.immune)
        block();
    if (damage != 0)
    {
        damage = guard(static_cast<std::uint32_t>(damage));
        if (damage == 0)
            block();
    }
    if (defence.resist != 0 || defence.extraResist != 0 || defence.flat != 0)
    {
        const std::int32_t resist = std::clamp(defence.resist + defence.extraResist, -100, 100);
        damage = PercentOf(100 - resist, damage) - defence.flat;
        if (damage <= 0)
            block();
    }
    if (defence.reflect != 0)
    {
        out.detail.reflect = static_cast<std::int32_t>(static_cast<double>(defence.reflect) * 0.01 *
                                                       static_cast<double>(damage));
        damage -= std::abs(out.detail.reflect);
        if (damage <= 0)
            block();
    }
    out.detail.hpDrain = Drain(roll.hpDrain, damage);
    out.detail.mpDrain = Drain(roll.mpDrain, damage);

    bool mpBound = !roll.toHP;
    std::int64_t hpPart = damage;
    std::int64_t mpPart = 0;
    if (damage != 0)
    {
        const std::int64_t h = std::min<std::int64_t>(split(static_cast<std::uint32_t>(damage)), damage);
        if (!roll.toHP)
            mpPart = h != 0 ? h : damage;
        else if (h == 0)
            mpBound = true;
        else
        {
            hpPart = h;
            mpPart = damage - h;
        }
    }
    out.detail.result = static_cast<std::uint8_t>((roll.critical ? SKILL_HIT_CRITICAL : SKILL_HIT) + (mpBound ? 2 : 0));
    // A one-point target takes exactly 1 of every landed hit; an unblocked hit does at least 1.
    if (defence.onePoint || (!blocked && damage < 1))
    {
        damage = 1;
        hpPart = mpBound ? 0 : 1;
        mpPart = mpBound ? 1 : 0;
    }
    out.shown = static_cast<std::uint32_t>(damage);
    if (mpBound)
    {
        out.detail.hp = 0;
        out.detail.mp = static_cast<std::int32_t>(roll.toHP ? damage : mpPart);
    }
    else
    {
        out.detail.hp = static_cast<std::int32_t>(hpPart);
        out.detail.mp = static_cast<std::int32_t>(mpPart);
    }
    return out;
}
