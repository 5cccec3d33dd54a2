/*
 * Carries one damaging use from the two parties' data to the numbers of each hit. SideOf reads
 * attacker and target into plain records; ApplySkillCode and AddItemBonuses gather the attacker's
 * modifiers in a SkillWorking, and TargetDefence gathers what the target sets against them.
 * ComputeSkillHit then needs only a roll, those defences and two callbacks for the guards and the
 * mana share. Slot 1 codes must be applied before slot 2 codes and item bonuses, because slot 1
 * overwrites several fields that the others add to.
 */
#include "GameSrv/skill/SkillHit.h"

#include <algorithm>
#include <cstdlib>

#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/ObjectConditions.h"
#include "GameSrv/world/monster/Monster.h"
#include "common/NumberParse.h"

namespace
{
// Percent of an amount, the product taken in whole numbers first.
std::int64_t PercentOf(std::int64_t percent, std::int64_t amount)
{
    return FloatToInt(static_cast<float>(static_cast<double>(percent * amount) * 0.01));
}

// The item bonuses of a player not in a monster's form are those of kind 9 and grade 4; kind 10 and grade 4
// have none.
constexpr std::uint8_t PLAYER_KIND = 9;
constexpr std::uint8_t NO_BONUS_KIND = 10;
constexpr std::uint8_t PLAYER_GRADE = 4;
constexpr std::size_t PLAYER_KIND_ADD = 40;
// The index is this base plus the kind. Kind 9 would land on 36, where the grade indexes begin, so
// players have index 40 of their own.
constexpr std::size_t KIND_ADD_BASE = 27;
constexpr std::size_t GRADE_ADD_BASE = 36;
// The derived adds a player target takes off physical and magic hits.
constexpr std::size_t REDUCTION_PHYSICAL = 41;
constexpr std::size_t REDUCTION_MAGIC = 42;

// Slot 1 discards what the field held, slot 2 adds to it. The cast lets a negative amount carried
// in the unsigned value come out negative.
void Put(std::int32_t& field, bool first, std::uint32_t value)
{
    field = (first ? 0 : field) + static_cast<std::int32_t>(value);
}

// Percentages add up and do not compound: 20 in slot 1 and 10 in slot 2 give 1.3, not 1.32.
void PutFactor(SkillWorking& w, bool first, std::uint32_t value)
{
    w.damageFactor = (first ? 1.0f : w.damageFactor) + static_cast<float>(value) * 0.01f;
}

void PutAdd(SkillWorking& w, bool first, std::uint32_t value)
{
    w.damageAdd = (first ? 0.0f : w.damageAdd) + static_cast<float>(value);
}

// The monster kind a bonus code names, or -1 for a code outside 416 to 439.
int KindOfCode(std::uint16_t code)
{
    // Codes come in pairs for each kind: 416 and 417 give kind 1, 430 and 431 give kind 8.
    if (code >= 416 && code <= 431)
        return (code - 416) / 2 + 1;
    if (code >= 432 && code <= 439)
        return (code - 432) / 2;
    return -1;
}

std::int32_t Drain(std::int32_t percent, std::int64_t damage)
{
    // The clamp keeps a drain from exceeding the damage it is taken from. The sign survives: -30
    // percent of 200 gives -60.
    const std::int32_t clamped = std::clamp(percent, -100, 100);
    const auto amount = static_cast<std::int32_t>(PercentOf(std::abs(clamped), damage));
    return clamped < 0 ? -amount : amount;
}
} // namespace

SkillGuard GuardOf(cBaseObject& target, std::uint32_t attributeType)
{
    // The target is captured by reference, so the guard must not outlive it; the same holds for
    // the split below.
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

    // A base of 200 at rate 0.5 gives 100, or 150 on a critical hit.
    const double whole = static_cast<double>(roll.base) * roll.rate * (roll.critical ? 1.5 : 1.0);
    std::int64_t damage = FloatToInt(static_cast<float>(whole));
    bool blocked = false;
    // Remembers that the defences stopped the hit, so that the minimum of 1 further down raises
    // only damage that came to nothing by rounding.
    const auto block = [&damage, &blocked] {
        damage = 0;
        blocked = true;
    };
    if (defence.immune)
        block();
    // A hit already at zero is not put to the target's guards.
    if (damage != 0)
    {
        damage = guard(static_cast<std::uint32_t>(damage));
        if (damage == 0)
            block();
    }
    if (defence.resist != 0 || defence.extraResist != 0 || defence.flat != 0)
    {
        // Both resistances are summed before the clamp. With 30 and 20 percent and a flat 10, 200
        // damage becomes 100 and then 90. A negative sum raises the damage, at most to double.
        const std::int32_t resist = std::clamp(defence.resist + defence.extraResist, -100, 100);
        damage = PercentOf(100 - resist, damage) - defence.flat;
        if (damage <= 0)
            block();
    }
    if (defence.reflect != 0)
    {
        // Reflection works on what resistance left: 20 percent of 90 turns back 18 and leaves 72
        // for the target.
        out.detail.reflect = static_cast<std::int32_t>(static_cast<double>(defence.reflect) * 0.01 *
                                                       static_cast<double>(damage));
        damage -= std::abs(out.detail.reflect);
        if (damage <= 0)
            block();
    }
    // Drains are measured after reflection but before the mana split and the minimum of 1, so a
    // blocked hit drains nothing.
    out.detail.hpDrain = Drain(roll.hpDrain, damage);
    out.detail.mpDrain = Drain(roll.mpDrain, damage);

    bool mpBound = !roll.toHP;
    std::int64_t hpPart = damage;
    std::int64_t mpPart = 0;
    if (damage != 0)
    {
        // The split answers the hit point share, capped so the mana part cannot go negative. For
        // an HP skill with 72 damage and an answer of 50, hit points lose 50 and mana 22; an
        // answer of 0 sends the whole hit to mana. A mana skill deals the answer to mana, or the
        // full damage when the answer is 0.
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
    // Adding 2 turns the two hit point results, 1 and 2, into their mana counterparts, 3 and 4.
    out.detail.result = static_cast<std::uint8_t>((roll.critical ? SKILL_HIT_CRITICAL : SKILL_HIT) + (mpBound ? 2 : 0));
    // A one-point target takes exactly 1 of every landed hit; an unblocked hit does at least 1.
    if (defence.onePoint || (!blocked && damage < 1))
    {
        // Both parts are rewritten along with the total, so the single point lands on one pool
        // only.
        damage = 1;
        hpPart = mpBound ? 0 : 1;
        mpPart = mpBound ? 1 : 0;
    }
    out.shown = static_cast<std::uint32_t>(damage);
    if (mpBound)
    {
        out.detail.hp = 0;
        // An HP skill that mana took whole never filled mpPart, so the total is used instead.
        out.detail.mp = static_cast<std::int32_t>(roll.toHP ? damage : mpPart);
    }
    else
    {
        out.detail.hp = static_cast<std::int32_t>(hpPart);
        out.detail.mp = static_cast<std::int32_t>(mpPart);
    }
    return out;
}

SkillSide SideOf(cBaseObject& object)
{
    SkillSide side;
    const cMonsterScript* record = nullptr;
    if (auto* player = dynamic_cast<cPlayer*>(&object))
    {
        side.player = true;
        const std::uint32_t form = player->Character().GetExrInfo().chgMonsterIdx;
        side.monsterForm = form != 0;
        if (const cMonsterTable* monsters = MONSTERTABLE; monsters != nullptr && form != 0)
            record = monsters->GetMonsterScript(form);
        // The callbacks below refer to the player's own status, so the side must not be kept
        // longer than the player.
        const cPlayerStatus& status = player->Combat().Status();
        side.flatAdd = [&status](std::size_t index) { return status.FlatAdd(index); };
        side.percentAdd = [&status](std::size_t index) { return status.PercentAdd(index); };
        side.resists = [&status](std::uint16_t code) { return status.HoldsItemSkill(code); };
    }
    else if (auto* monster = dynamic_cast<cMonster*>(&object))
    {
        record = monster->GetMonsterInfo();
        side.onePoint = monster->IsTrial() == 1;
        side.resists = [monster](std::uint16_t code) {
            return monster->IsImmuneByKind(1, code) || monster->IsImmuneByKind(2, code);
        };
    }
    // Without a record, a player in a monster's form gets the item bonuses of a player in his own
    // form.
    if (record != nullptr)
    {
        side.hasRecord = true;
        side.kind = record->mKind;
        side.grade = record->mValue7;
    }
    return side;
}

bool ApplySkillCode(SkillWorking& w, bool first, std::uint16_t code, std::uint32_t value, const SkillSide& attacker,
                    const SkillSide& target)
{
    switch (code)
    {
    // An empty slot counts as known, so it is not reported as a code the damage steps lack.
    case 0: return true;
    case 401: Put(w.hitA, first, value); return true;
    case 402: Put(w.hitB, first, value); return true;
    case 403: Put(w.critA, first, value); return true;
    case 404: Put(w.critB, first, value); return true;
    case 405:
    case 414:
        // One reaction is held at a time: a later code replaces an earlier one.
        w.effectCode = code;
        w.effectValue = value;
        return true;
    case 406: w.effectCode = code; return true;
    case 407: Put(w.attackPercent, first, value); return true;
    case 408: Put(w.attackFlat, first, value); return true;
    // Drains add up in either slot, so what the working already holds is kept even for slot 1.
    case 409: w.hpDrain += static_cast<std::int32_t>(value); return true;
    case 410: w.mpDrain += static_cast<std::int32_t>(value); return true;
    case 415: w.ignoreDefence = true; return true;
    case 441:
    case 442:
        // Against other targets the code has no effect but still answers true, because it is
        // known.
        if (target.player && !target.monsterForm)
            (code == 441 ? PutFactor : PutAdd)(w, first, value);
        return true;
    default: break;
    }
    const int kind = KindOfCode(code);
    if (kind < 0)
        return false;
    // A monster's use against a monster gets no kind bonus.
    if (target.hasRecord && (attacker.player || target.player) && target.kind == kind)
        ((code < 432 ? code - 416 : code - 432) % 2 == 0 ? PutFactor : PutAdd)(w, first, value);
    return true;
}

void AddItemBonuses(SkillWorking& w, const SkillSide& attacker, const SkillSide& target)
{
    if (!attacker.player || !attacker.flatAdd || !attacker.percentAdd || (!target.player && !target.hasRecord))
        return;
    const auto add = [&w, &attacker](std::size_t index) {
        w.damageAdd += attacker.flatAdd(index);
        w.damageFactor += attacker.percentAdd(index) * 0.01f;
    };
    // A target of kind 3 and grade 1 reads indexes 30 and 37; a player in his own form reads only
    // 40.
    const std::uint8_t kind = target.hasRecord ? target.kind : PLAYER_KIND;
    const std::uint8_t grade = target.hasRecord ? target.grade : PLAYER_GRADE;
    if (kind != NO_BONUS_KIND)
        add(kind == PLAYER_KIND ? PLAYER_KIND_ADD : KIND_ADD_BASE + kind);
    if (grade != PLAYER_GRADE)
        add(GRADE_ADD_BASE + grade);
}

SkillHitDefence TargetDefence(cBaseObject& target, const SkillSide& attacker, const SkillSide& side, bool physical,
                              bool ranged)
{
    const auto condition = [&target](std::uint32_t index) {
        return static_cast<std::int32_t>(target.GetConditionState(index));
    };
    SkillHitDefence defence;
    defence.resist = condition(physical ? CONDITION_RESIST_PHYSICAL : CONDITION_RESIST_MAGIC);
    defence.reflect = condition(physical ? CONDITION_REFLECT_PHYSICAL : CONDITION_REFLECT_MAGIC);
    defence.extraResist = physical && ranged ? condition(CONDITION_RESIST_RANGED) : 0;
    defence.immune = condition(physical ? CONDITION_IMMUNE_PHYSICAL : CONDITION_IMMUNE_MAGIC) != 0;
    if (side.player && side.flatAdd && side.percentAdd)
    {
        const std::size_t index = physical ? REDUCTION_PHYSICAL : REDUCTION_MAGIC;
        // Joins the condition's resistance, so ComputeSkillHit clamps the two together; the cast
        // drops any fraction of a percent.
        defence.resist += static_cast<std::int32_t>(side.percentAdd(index));
        defence.flat = static_cast<std::int32_t>(side.flatAdd(index));
    }
    // A one-point monster on either side is enough to bind the hit to 1.
    defence.onePoint = (!attacker.player && attacker.onePoint) || (!side.player && side.onePoint);
    return defence;
}

bool SettleHitReaction(SkillTargetInfo& info, const SkillWorking& w, bool hit, const SkillSide& side)
{
    info.effectCode = hit ? w.effectCode : 0;
    // Stored even when no reaction is due, so readers must go by effectCode.
    info.effectValue = w.effectValue;
    if (info.effectCode == 0 || !side.resists || !side.resists(info.effectCode))
        return false;
    info.effectCode = 0;
    return true;
}
