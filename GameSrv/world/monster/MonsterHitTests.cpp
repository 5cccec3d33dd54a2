// The monster's side of the combat rolls: its hit and critical tests, the damage of its attacks on players, the
// over-time damage it takes and the chance of its skills' conditions. The formulas are the shared ones; the
// monster gives its own values and those of the other side.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/MonsterSkillFields.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/data/SkillValues.h"
#include "GameSrv/world/PlayerPort.h"
#include "GameSrv/world/StatusAttributes.h"
#include "GameSrv/world/ObjectLookup.h"
#include "GameSrv/world/combat/CombatRandom.h"
#include "GameSrv/world/combat/DamageCalc.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/world/monster/MonsterClock.h"
#include "GameSrv/services/ServerLog.h"
#include "common/NumberParse.h"

namespace
{
// The attacker kind the hit chance is computed for.
constexpr std::uint8_t HIT_ATTACKER_KIND = 2;
// Slots in mStatusPer and mStatusPlus, read by CriticalSuccess.
constexpr std::size_t STATUS_PHY_CRITICAL = 7;
constexpr std::size_t STATUS_MAG_CRITICAL = 8;

// Without a player port each attribute reads as 0, so the player has no evasion, resistance or
// defense in the formulas.
float PlayerAttribute(const cBaseObject& player, std::uint32_t attribute)
{
    const cPlayerPort* players = PLAYERPORT;
    return players != nullptr ? players->StatusAttribute(player, attribute) : 0.0f;
}

// Whole points for the formulas that take unsigned values. A negative attribute becomes 0 here;
// cast directly it would wrap to a huge evasion or defense.
std::uint32_t PlayerValue(const cBaseObject& player, std::uint32_t attribute)
{
    const int value = FloatToInt(PlayerAttribute(player, attribute));
    return value > 0 ? static_cast<std::uint32_t>(value) : 0;
}

// min + rand mod (max - min + 1) when min < max, else min.
std::uint32_t Between(std::uint32_t minimum, std::uint32_t maximum)
{
    // Equal or reversed bounds return the minimum without a draw, so the number of random draws
    // depends on the bounds. With 10 and 20 the remainder of 11 runs from 0 to 10, and both ends
    // can come up.
    if (minimum >= maximum)
        return minimum;
    return minimum + static_cast<std::uint32_t>(MonsterRand()) % (maximum - minimum + 1);
}

// A defense as a hit meets it: 80 to 100 % of it.
std::uint32_t DefenseSpread(std::uint32_t defense)
{
    // The remainder of 21 runs from 0 to 20, which gives 80 to 100. The product is taken before
    // the division to keep the precision: a defense of 50 at 87 percent is 4350 / 100 = 43, the
    // fraction dropped.
    return (static_cast<std::uint32_t>(MonsterRand()) % 21 + 80) * defense / 100;
}
} // namespace

bool cMonster::AttackSuccess(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t attributeType,
                             std::uint32_t skillHit, std::uint32_t hitFlat, std::uint32_t hitPercent)
{
    // A named local, so it lives until the call below has returned and its roll is made. An
    // unnamed temporary would be gone before the roll. The other wrappers here follow the same
    // pattern, so callers should go through them and not straight to mCombat.
    const cMonsterDraws draws(mRandom);
    return mCombat.AttackSuccess(targetType, targetId, attributeType, skillHit, hitFlat, hitPercent);
}

// The last two values are passed on only to keep the signature; the combat part leaves them
// unnamed and does not use them.
bool cMonster::CriticalSuccess(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t attributeType,
                               std::uint32_t bonus, std::uint32_t a, std::uint32_t b)
{
    const cMonsterDraws draws(mRandom);
    return mCombat.CriticalSuccess(targetType, targetId, attributeType, bonus, a, b);
}

std::uint32_t cMonster::DamageCalc(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t skillIdx,
                                   std::uint32_t attributeType, std::uint32_t rangeType, std::uint32_t attackFlat,
                                   std::uint32_t attackPercent, std::uint32_t noDefense, std::uint32_t skillAdd,
                                   std::uint32_t skillFactorPercent)
{
    const cMonsterDraws draws(mRandom);
    return mCombat.DamageCalc(targetType, targetId, skillIdx, attributeType, rangeType, attackFlat, attackPercent,
                              noDefense, skillAdd, skillFactorPercent);
}

// Here the monster is the one being hurt: the caster's type and level come in as arguments, and
// the defense is the monster's own.
std::uint32_t cMonster::DotDamageCalc(std::uint32_t casterType, std::uint32_t casterLevel, std::uint32_t minimum,
                                      std::uint32_t maximum, std::uint32_t dotType, std::uint32_t attackFlat,
                                      std::uint32_t attackPercent, std::uint32_t totalTime, std::uint32_t tickTime)
{
    const cMonsterDraws draws(mRandom);
    return mCombat.DotDamageCalc(casterType, casterLevel, minimum, maximum, dotType, attackFlat, attackPercent,
                                 totalTime, tickTime);
}

// Returns a chance and not the outcome of a roll, unlike AttackSuccess and CriticalSuccess.
std::uint32_t cMonster::ConditionOdd(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t value,
                                     std::uint32_t skillIdx)
{
    const cMonsterDraws draws(mRandom);
    return mCombat.ConditionOdd(targetType, targetId, value, skillIdx);
}

// A skill is found by the monster's class index together with the attack type, so the same attack
// type means different skills for different classes. Callers must handle null, which is also the
// result when no skill script is loaded.
const sMonsterSkill* cMonsterCombat::GetMonsterSkill(std::uint32_t attackType)
{
    const cSkillScript* skills = SKILLSCRIPT;
    return skills != nullptr ? skills->GetSkill(static_cast<std::uint32_t>(mMonster.GetClassIdx()), attackType)
                             : nullptr;
}

// Gathers the target's evasion and level, sets the monster's own hit against them in the shared
// formula and rolls against the resulting chance. A bad attribute or a target that is not
// registered is logged and counts as a miss.
bool cMonsterCombat::AttackSuccess(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t attributeType,
                                   std::uint32_t skillHit, std::uint32_t hitFlat, std::uint32_t hitPercent)
{
    // Checked before anything else, so that further down "not physical" can safely be read as
    // magic.
    if (attributeType != ATTRIBUTE_PHYSICAL && attributeType != ATTRIBUTE_MAGIC)
    {
        cServerLog::WriteLog("cMonster::AttackSuccess attributeType[%d] ERROR", attributeType);
        return false;
    }
    const bool physical = attributeType == ATTRIBUTE_PHYSICAL;
    std::uint32_t evasion = 0;
    std::uint8_t targetLv = 0;
    if (targetType == eOBJECTTYPE_PLAYER)
    {
        cBaseObject* player = RegisteredPlayerObject(targetId);
        if (player == nullptr)
            return cServerLog::WriteLog("cMonster::AttackSuccess pTargetPlayer[%d] == NULL", targetId), false;
        evasion = PlayerValue(*player, physical ? ATTR_PHY_DODGE : ATTR_MAG_DODGE);
        targetLv = player->GetLevel();
    }
    else
    {
        // Every target type other than player is looked up as a monster, and its evasion is
        // calculated from its own record and status.
        cMonster* monster = RegisteredMonster(targetId);
        if (monster == nullptr)
            return cServerLog::WriteLog("cMonster::AttackSuccess pMonster[%d] == NULL", targetId), false;
        evasion = physical ? monster->Combat().CalcPhyEvasion() : monster->Combat().CalcMagEvasion();
        targetLv = monster->GetLevel();
    }
    const cDamageCalc calc;
    const auto skill = static_cast<std::int32_t>(skillHit);
    const std::int32_t chance = physical ? calc.PhyAttackSuccess100(CalcPhyHit(), evasion, skill, HIT_ATTACKER_KIND,
                                                                    mMonster.GetLevel(), targetLv, hitFlat, hitPercent)
                                         : calc.MagAttackSuccess130(CalcMagHit(), evasion, skill, HIT_ATTACKER_KIND,
                                                                    mMonster.GetLevel(), targetLv, hitFlat, hitPercent);
    // The cast drops the fraction: 0.374 becomes a roll of 37, which hits with a chance of 37 or
    // more. A fraction below 0.01 gives a roll of 0, which passes even at a chance of 0.
    const auto roll = static_cast<std::int32_t>(CombatRandom().NextFraction() * 100.0);
    return roll <= chance;
}

// Only players can be hit critically by a monster; for other targets the answer is false, with no
// log entry and no draw.
bool cMonsterCombat::CriticalSuccess(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t attributeType,
                                     std::uint32_t bonus, std::uint32_t, std::uint32_t)
{
    if (targetType != eOBJECTTYPE_PLAYER)
        return false;
    cBaseObject* player = RegisteredPlayerObject(targetId);
    if (player == nullptr)
        return cServerLog::WriteLog("cMonster::CriticalSuccess pTarget[%d,%d] == NULL", targetType, targetId),
               false;
    if (attributeType != ATTRIBUTE_PHYSICAL && attributeType != ATTRIBUTE_MAGIC)
    {
        cServerLog::WriteLog("cMonster::CriticalSuccess attributeType[%d] ERROR", attributeType);
        return false;
    }
    const bool physical = attributeType == ATTRIBUTE_PHYSICAL;
    // The attribute picks one slot, used for both the percent and the flat part, and it must match
    // the kind of resistance read from the player just below.
    const std::size_t slot = physical ? STATUS_PHY_CRITICAL : STATUS_MAG_CRITICAL;
    const float resist =
        PlayerAttribute(*player, physical ? ATTR_PHY_CRITICAL_RESIST : ATTR_MAG_CRITICAL_RESIST);
    // The bonus keeps only its low 16 bits. The status values lose their fractions, so 12.7 counts
    // as 12, while the player's resistance goes in as a float.
    const std::int32_t chance =
        cDamageCalc().MonsterCritical(static_cast<std::uint16_t>(bonus), mMonster.GetLevel(), player->GetLevel(),
                                      static_cast<std::int32_t>(mMonster.mStatusPer[slot]),
                                      static_cast<std::int32_t>(mMonster.mStatusPlus[slot]), resist);
    // One is added before the fraction is dropped, so the roll starts at 1 and a chance of 0 never
    // succeeds. In AttackSuccess the roll starts at 0.
    const auto roll = static_cast<std::int32_t>(CombatRandom().NextFraction() * 100.0 + 1.0);
    return roll <= chance;
}

// Takes the skill's minimum and maximum through the monster's attack values, draws a value between
// them, spreads the player's defense and hands both to the shared formula. The failures that end
// it early are logged and return 0, which a caller cannot tell from a hit that did no damage.
std::uint32_t cMonsterCombat::DamageCalc(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t skillIdx,
                                         std::uint32_t attributeType, std::uint32_t rangeType, std::uint32_t attackFlat,
                                         std::uint32_t attackPercent, std::uint32_t noDefense, std::uint32_t skillAdd,
                                         std::uint32_t skillFactorPercent)
{
    // The skill index serves as the attack type of the lookup, so it is the skill's place within
    // the monster's class and not a global id.
    const sMonsterSkill* skill = GetMonsterSkill(skillIdx);
    if (skill == nullptr)
    {
        cServerLog::WriteLog("cMonster::DamageCalc pMonsterSkill[%d,%d,%d,%d,%d] == NULL", mMonster.GetClassIdx(),
                               mMonster.GetObjectId(), skillIdx, attributeType, rangeType);
        return 0;
    }
    std::uint32_t minimum = 0;
    std::uint32_t maximum = 0;
    // Both bounds go through the attack formula before the draw, so level and status shift the
    // whole span. Physical skills are split by range type, 1 for melee and 2 for ranged; another
    // range type is logged and leaves both bounds at 0. Magic skills ignore the range type, and an
    // unknown attribute ends the calculation.
    if (attributeType == ATTRIBUTE_PHYSICAL)
    {
        if (rangeType == 1)
            minimum = CalcPhyAttack(MonsterSkillMinimum(*skill)), maximum = CalcPhyAttack(MonsterSkillMaximum(*skill));
        else if (rangeType == 2)
            minimum = CalcPhyRangeAttack(MonsterSkillMinimum(*skill)),
            maximum = CalcPhyRangeAttack(MonsterSkillMaximum(*skill));
        else
            cServerLog::WriteLog("cMonster::DamageCalc rangeType[%d,%d,%d,%d,%d] ERROR", mMonster.GetClassIdx(),
                                   mMonster.GetObjectId(), skillIdx, attributeType, rangeType);
    }
    else if (attributeType == ATTRIBUTE_MAGIC)
        minimum = CalcMagAttack(MonsterSkillMinimum(*skill)), maximum = CalcMagAttack(MonsterSkillMaximum(*skill));
    else
    {
        cServerLog::WriteLog("cDamageCalc::PlayerDamageCalc attributeType[%d,%d,%d,%d,%d,%d] ERROR",
                               mMonster.GetClassIdx(), mMonster.GetObjectId(), skillIdx, attributeType, rangeType,
                               targetType);
        return 0;
    }
    // Drawn before the target is checked, so a call that then fails on its target has already used
    // up a random number if the bounds differ. Moving this line would change the sequence of later
    // draws.
    const std::uint32_t value = Between(minimum, maximum);
    const bool physical = attributeType == ATTRIBUTE_PHYSICAL;
    // The damage formula is fed with player attributes only, so another target type is refused
    // here.
    if (targetType != eOBJECTTYPE_PLAYER)
    {
        const char* format = physical ? "cMonster::DamageCalc eATTRIBUTETYPE_PHYSICAL target.type[%d,%d,%d,%d,%d] ERROR"
                                      : "cMonster::DamageCalc eATTRIBUTETYPE_MAGIC target.type[%d,%d,%d,%d,%d] ERROR";
        cServerLog::WriteLog(format, targetType, targetId, mMonster.GetClassIdx(), mMonster.GetObjectId(), skillIdx);
        return 0;
    }
    cBaseObject* player = RegisteredPlayerObject(targetId);
    if (player == nullptr)
    {
        cServerLog::WriteLog(physical ? "cMonster::DamageCalc eATTRIBUTETYPE_PHYSICAL pPlayer == NULL"
                                        : "cMonster::DamageCalc eATTRIBUTETYPE_MAGIC pPlayer == NULL");
        return 0;
    }
    // With noDefense set the defense is 0 and its random spread is not drawn either. Otherwise a
    // defense of 200 enters the formula as something from 160 to 200.
    const std::uint32_t defense =
        noDefense != 0 ? 0 : DefenseSpread(PlayerValue(*player, physical ? ATTR_PHY_DEFENCE : ATTR_MAG_DEFENCE));
    const cDamageCalc calc;
    // The detour through a signed number keeps a negative addition negative: -5 arrives as
    // 4294967291, and turned straight into a float it would become a huge bonus.
    const auto add = static_cast<float>(static_cast<std::int32_t>(skillAdd));
    // A percent turned into a multiplier: 150 becomes 1.5. The caller must pass 100 for an
    // unchanged skill, since 0 makes the factor 0.
    const float factor = static_cast<float>(skillFactorPercent) / 100.0f;
    const std::int32_t damage = physical
                                    ? calc.PhyDamage(eOBJECTTYPE_MONSTER, mMonster.GetLevel(), eOBJECTTYPE_PLAYER,
                                                     player->GetLevel(), value, static_cast<std::int32_t>(attackFlat),
                                                     static_cast<std::int32_t>(attackPercent), defense, add, factor)
                                    : calc.MagDamage(eOBJECTTYPE_MONSTER, mMonster.GetLevel(), eOBJECTTYPE_PLAYER,
                                                     player->GetLevel(), value, static_cast<std::int32_t>(attackFlat),
                                                     static_cast<std::int32_t>(attackPercent), defense, add, factor);
    // The formula's result is signed; zero and below become 0 before the cast, so a strong defense
    // cannot wrap into enormous damage.
    return damage > 0 ? static_cast<std::uint32_t>(damage) : 0;
}

// Draws the value between the given bounds, spreads the monster's own defense and leaves the share
// per tick to the shared formula, which gets both the total time and the tick time. The bounds are
// used as given, without the attack formula.
std::uint32_t cMonsterCombat::DotDamageCalc(std::uint32_t casterType, std::uint32_t casterLevel, std::uint32_t minimum,
                                            std::uint32_t maximum, std::uint32_t dotType, std::uint32_t attackFlat,
                                            std::uint32_t attackPercent, std::uint32_t totalTime,
                                            std::uint32_t tickTime)
{
    // Refused before any draw, so an unknown type leaves the random sequence untouched.
    if (dotType < 1 || dotType > 3)
    {
        cServerLog::WriteLog("cDamageCalc::DotDamageCalc dotType[%d,%d,%d] ERROR", dotType, mMonster.GetObjectId(),
                               mMonster.GetClassIdx());
        return 0;
    }
    // Types 1 and 2 are met by the physical defense and type 3 by the magic one.
    const bool physical = dotType != 3;
    const std::uint32_t value = Between(minimum, maximum);
    // The second draw of this calculation, after the one for the value. The order decides which
    // random number each of them gets.
    const std::uint32_t defense = DefenseSpread(physical ? CalcPhyDefense() : CalcMagDefense());
    const cDamageCalc calc;
    // The formulas take type and level as single bytes, so a level above 255 would lose its upper
    // bits.
    const auto type = static_cast<std::uint8_t>(casterType);
    const auto level = static_cast<std::uint8_t>(casterLevel);
    const std::int32_t damage =
        physical ? calc.PhyDotDamage600(type, level, eOBJECTTYPE_MONSTER, mMonster.GetLevel(), value,
                                        static_cast<std::int32_t>(attackFlat), static_cast<std::int32_t>(attackPercent),
                                        defense, totalTime, tickTime)
                 : calc.MagDotDamage630(type, level, eOBJECTTYPE_MONSTER, mMonster.GetLevel(), value,
                                        static_cast<std::int32_t>(attackFlat), static_cast<std::int32_t>(attackPercent),
                                        defense, totalTime, tickTime);
    return damage > 0 ? static_cast<std::uint32_t>(damage) : 0;
}

// Adjusts a skill's condition chance by the levels of the monster and its target. Target and skill
// must both be found, otherwise the failure is logged and the chance is 0.
std::uint32_t cMonsterCombat::ConditionOdd(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t value,
                                           std::uint32_t skillIdx)
{
    // The lookup goes by type and id through the object manager, so players and monsters are
    // handled alike; only the target's level is needed.
    const cObjectManager* objects = OBJECTMANAGER;
    cBaseObject* target =
        objects != nullptr ? objects->GetObject(static_cast<std::uint8_t>(targetType), targetId) : nullptr;
    if (target == nullptr)
    {
        cServerLog::WriteLog("cMonster::ConditionOdd pTarget == NULL[%d,%d,%d,%d]", targetType, targetId, value,
                               skillIdx);
        return 0;
    }
    const sMonsterSkill* skill = GetMonsterSkill(skillIdx);
    if (skill == nullptr)
    {
        cServerLog::WriteLog("cMonster::ConditionOdd pMonsterSkill == NULL[%d,%d,%d,%d]", targetType, targetId, value,
                               skillIdx);
        return 0;
    }
    const cDamageCalc calc;
    const auto odds = static_cast<std::int32_t>(value);
    std::int32_t chance = 0;
    // The attribute comes from the skill itself and not from the caller. One that is neither
    // physical nor magic is logged and leaves the chance at 0.
    if (skill->mAttributeType == ATTRIBUTE_PHYSICAL)
        chance = calc.PhyConditionOdd900(odds, mMonster.GetLevel(), target->GetLevel());
    else if (skill->mAttributeType == ATTRIBUTE_MAGIC)
        chance = calc.MagConditionOdd930(odds, mMonster.GetLevel(), target->GetLevel());
    else
        cServerLog::WriteLog("cMonster::ConditionOdd pPlayerSkill->mAttributeType[%d][%d,%d,%d,%d] ERROR",
                               skill->mAttributeType, targetType, targetId, value, skillIdx);
    // A target of a much different level may push the formula's result below zero; it is then
    // returned as 0, since the result is unsigned.
    return chance > 0 ? static_cast<std::uint32_t>(chance) : 0;
}
