// The status a monster's influences give it, recomputed whenever one is added or ends: the flat and percent adds of
// its status blocks, its twenty conditions, the immunities some influences grant, its size and its speed.
#include <algorithm>
#include <array>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/world/ConditionCounters.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/influence/SkillInfluences.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/services/ServerLog.h"
#include "common/NumberParse.h"

namespace
{
// The status slot each status-plus kind 101 to 125 adds to (201 to 225 the same slots' percents); -1: none.
constexpr std::array<int, 25> STATUS_SLOT = {0,  1,  2,  3,  4,  5,  6,  9, 10, -1, -1, 11, 12,
                                             13, -1, 15, 16, 17, 18, 19, -1, -1, 14, 7,  8};
constexpr std::uint32_t ALL_ATTACKS[] = {0, 1, 3};
constexpr std::uint32_t BOTH_DEFENSES[] = {2, 4};

enum : std::uint32_t
{
    IMMUNE_GROUP = 566,   // the value: a dispel group the monster refuses
    IMMUNE_DEBUFF = 567,  // the value: a status code of debuffs it refuses
    IMMUNE_BUFF = 585,    // the value: a status code of buffs it refuses
    SIZE_PERCENT = 1001,
};
} // namespace

void cMonster::ApplyStatusPlus(std::uint32_t kind, float value, std::int32_t (&conditions)[CONDITION_COUNT],
                               std::int16_t& sizePercent)
{
    const auto addAll = [value](float* block, const auto& slots) {
        for (const std::uint32_t slot : slots)
            block[slot] += value;
    };
    if (kind >= 101 && kind <= 125 && STATUS_SLOT[kind - 101] >= 0)
        mStatusPlus[STATUS_SLOT[kind - 101]] += value;
    else if (kind >= 201 && kind <= 225 && STATUS_SLOT[kind - 201] >= 0)
        mStatusPer[STATUS_SLOT[kind - 201]] += value;
    else if (kind == 151)
        addAll(mStatusPlus, ALL_ATTACKS);
    else if (kind == 152)
        addAll(mStatusPlus, BOTH_DEFENSES);
    else if (kind == 251)
        addAll(mStatusPer, ALL_ATTACKS);
    else if (kind == 252)
        addAll(mStatusPer, BOTH_DEFENSES);
    else if (kind == IMMUNE_GROUP)
        AddImmuneEntry(static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
    else if (kind == IMMUNE_DEBUFF)
        AddImmune(2, static_cast<std::uint16_t>(static_cast<std::int32_t>(value)));
    else if (kind == IMMUNE_BUFF)
        AddImmune(1, static_cast<std::uint16_t>(static_cast<std::int32_t>(value)));
    else if (kind >= 551 && kind <= 585)
        AddConditionCounter(conditions, kind, value);
    else if (kind == SIZE_PERCENT)
        sizePercent = static_cast<std::int16_t>(sizePercent + static_cast<std::int16_t>(FloatToInt(value)));
}

void cMonster::CalcStatus()
{
    cInfluencePort* skills = INFLUENCEPORT;
    if (skills == nullptr)
        return;
    cSkillInfluences& influences = skills->Influences();
    const std::uint16_t speed = GetMoveSpeed();
    const float size = mObjectSize;
    std::fill(std::begin(mStatusPlus), std::end(mStatusPlus), 0.0f);
    std::copy(std::begin(mStatusModePer), std::end(mStatusModePer), std::begin(mStatusPer));
    ClearImmuneMaps();
    std::int32_t conditions[CONDITION_COUNT] = {};
    std::int16_t sizePercent = 0;
    for (const std::uint32_t unique : mInfluenceList.Indexes())
    {
        const cInfluenceObject* influence = influences.Map().Find(unique);
        if (influence == nullptr)
        {
            cServerLog::WriteLog("cStatusCalc_Server::CalcMonster pInfluence == NULL");
            continue;
        }
        const sInfluenceInfo* script = influences.World().Script(influence->GetInfluenceIdx());
        if (script == nullptr)
            continue;
        const auto entries = InfluenceEntries(*script);
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            // Only the first entry is left out while it ticks over time.
            if (entries[i].kind != 0 && (i != 0 || entries[i].interval == 0))
                ApplyStatusPlus(entries[i].kind, static_cast<float>(entries[i].value), conditions, sizePercent);
        }
    }
    std::uint32_t counted[CONDITION_COUNT];
    for (std::size_t i = 0; i < CONDITION_COUNT; ++i)
        counted[i] = static_cast<std::uint32_t>(std::max(conditions[i], 0));
    SetConditionState(counted);
    if (GetMoveSpeed() != speed)
        SendMoveSpeed();
    GetFixedObjectSize(sizePercent);
    if (mObjectSize != size)
        SendObjectSize();
}
