// The character's combat rolls: its own derived values and item abilities and those of the other side go into the
// formulas, and the random parts come from the one combat random source.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/SkillValues.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectLookup.h"
#include "GameSrv/world/combat/CombatRolls.h"
#include "GameSrv/world/combat/DamageCalc.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/services/ServerLog.h"
#include "common/NumberParse.h"

namespace
{
// The range type of a close attack; `PlayerDamageCalc` accepts only this and RANGE_RANGED.
constexpr std::uint8_t MELEE = 1;
// A weapon kind, not a range type; it is compared with `GetWeaponKind` for changed characters
// only.
constexpr std::uint32_t RANGED_WEAPON = 5;
// The monster's status slots of the critical resistances.
constexpr std::size_t MONSTER_PHY_CRIT_RESIST = 7;
// The same slot number is read from both the percent and the flat status arrays of the monster.
constexpr std::size_t MONSTER_MAG_CRIT_RESIST = 8;

// Negative values become 0 before the unsigned cast; otherwise -3 would turn into 4294967293 and
// act as a huge hit, dodge or defence.
std::uint32_t Whole(float value)
{
    return static_cast<std::uint32_t>(std::max(FloatToInt(value), 0));
}
} // namespace

// Decides whether this character's attack hits. The target's dodge and level are collected first,
// then weighed against the attacker's own hit value, the skill's bonus and the extra flat and
// percent parts, and the resulting chance is rolled. A bad attribute type, a missing target or an
// unsupported target type is logged and counts as a miss.
bool cPlayer::AttackSuccess(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t attributeType,
                            std::uint32_t skillHit, std::uint32_t hitFlat, std::uint32_t hitPercent)
{
    // Tested first, so that below this point not physical can only mean magic.
    if (attributeType != ATTRIBUTE_PHYSICAL && attributeType != ATTRIBUTE_MAGIC)
    {
        cServerLog::WriteLog("cPlayer::AttackSuccess attributeType[%d] ERROR", attributeType);
        return false;
    }
    const bool physical = attributeType == ATTRIBUTE_PHYSICAL;
    std::uint32_t dodge = 0;
    std::uint8_t targetLv = 0;
    if (targetType == eOBJECTTYPE_MONSTER)
    {
        cMonster* monster = RegisteredMonster(targetId);
        if (monster == nullptr)
            return cServerLog::WriteLog("cPlayer::AttackSuccess pMonster[%d] == NULL", targetId), false;
        // A monster works out its evasion through its own combat object, while a player's dodge is
        // read from his status attributes below.
        dodge = physical ? monster->Combat().CalcPhyEvasion() : monster->Combat().CalcMagEvasion();
        targetLv = monster->GetLevel();
    }
    else if (IsPlayerType(static_cast<std::uint8_t>(targetType)))
    {
        cPlayer* target = RegisteredPlayer(targetId);
        if (target == nullptr)
            return cServerLog::WriteLog("cPlayer::AttackSuccess pTargetPlayer[%d] == NULL", targetId), false;
        dodge = Whole(target->Combat().Status().Attribute(physical ? ATTR_PHY_DODGE : ATTR_MAG_DODGE));
        targetLv = target->GetLevel();
    }
    else
    {
        cServerLog::WriteLog(physical ? "cPlayer::AttackSuccess physical target.type[%d] ERROR"
                                        : "cPlayer::AttackSuccess magic target.type[%d] ERROR",
                               targetType);
        return false;
    }
    const std::uint32_t hit = Whole(Combat().Status().Attribute(physical ? ATTR_PHY_HIT : ATTR_MAG_HIT));
    // Only the low 16 bits are used, as a signed number, so 0xFFFF counts as -1 and a skill may
    // lower the chance.
    const auto skill = static_cast<std::int16_t>(skillHit);
    const cDamageCalc calc;
    // Both formulas take the same arguments in the same order, so a change to one call usually
    // belongs in the other as well.
    const std::int32_t chance =
        physical ? calc.PhyAttackSuccess100(hit, dodge, skill, eOBJECTTYPE_PLAYER, GetLevel(), targetLv, hitFlat, hitPercent)
                 : calc.MagAttackSuccess130(hit, dodge, skill, eOBJECTTYPE_PLAYER, GetLevel(), targetLv, hitFlat, hitPercent);
    return RollUnder(chance, CombatRandom());
}

// Decides whether a hit is critical. It follows the same path as `AttackSuccess`, but sets the
// attacker's critical base, status bonuses and item bonuses against the target's critical
// resistance. Errors are logged and give no critical.
bool cPlayer::CriticalSuccess(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t attributeType,
                              std::uint32_t skillCrit, std::uint32_t critFlat, std::uint32_t critPercent)
{
    if (attributeType != ATTRIBUTE_PHYSICAL && attributeType != ATTRIBUTE_MAGIC)
    {
        cServerLog::WriteLog("cPlayer::CriticalSuccess attributeType[%d] ERROR", attributeType);
        return false;
    }
    const bool physical = attributeType == ATTRIBUTE_PHYSICAL;
    // This index serves `PercentAdd` and `FlatAdd` of the status alike. The item block uses its
    // own numbers for the same bonuses: 56 and 57 for the percent, 16 and 17 for the flat part.
    const std::size_t index = physical ? 5 : 6;
    const float base = Combat().Status().Attribute(physical ? ATTR_PHY_CRITICAL : ATTR_MAG_CRITICAL);
    const ItemAbilityBlock& items = Combat().Abilities().Block();
    const cDamageCalc calc;
    float resist = 0.0f;
    std::uint8_t targetLv = 0;
    if (targetType == eOBJECTTYPE_MONSTER)
    {
        cMonster* monster = RegisteredMonster(targetId);
        if (monster == nullptr)
            return cServerLog::WriteLog("cPlayer::CriticalSuccess pTarget[%d,%d] == NULL", targetType, targetId), false;
        // A monster's resistance weighs the attacker's own critical base.
        const std::size_t slot = physical ? MONSTER_PHY_CRIT_RESIST : MONSTER_MAG_CRIT_RESIST;
        // The percent status scales a share of the attacker's base, and the flat status is added
        // with its own weight. If the two constants were 0.1 and 1, a base of 200 with 50 percent
        // and 10 flat would give 0.1 * 200 * 150 / 100 + 10 = 40.
        resist = calc.Constant(physical ? 201 : 231) * base * (100.0f + monster->StatusPer()[slot]) / 100.0f +
                 monster->StatusPlus()[slot] * calc.Constant(physical ? 204 : 234);
        targetLv = monster->GetLevel();
    }
    else if (IsPlayerType(static_cast<std::uint8_t>(targetType)))
    {
        cPlayer* target = RegisteredPlayer(targetId);
        if (target == nullptr)
            return cServerLog::WriteLog("cPlayer::CriticalSuccess pTarget[%d,%d] == NULL", targetType, targetId), false;
        // A player's resistance is a finished attribute and does not depend on the attacker's
        // base.
        resist = target->Combat().Status().Attribute(physical ? ATTR_PHY_CRITICAL_RESIST : ATTR_MAG_CRITICAL_RESIST);
        targetLv = target->GetLevel();
    }
    else
    {
        cServerLog::WriteLog(physical ? "cPlayer::CriticalSuccess eATTRIBUTETYPE_PHYSICAL target.type ERROR [%d,%d][%d,%d]"
                                        : "cPlayer::CriticalSuccess eATTRIBUTETYPE_MAGIC target.type ERROR [%d,%d][%d,%d]",
                               GetObjectType(), GetObjectId(), targetType, targetId);
        return false;
    }
    // The low 16 bits are taken as unsigned here, unlike the skill hit in `AttackSuccess`: 0xFFFF
    // stays 65535 instead of becoming -1.
    const auto skill = static_cast<std::int32_t>(static_cast<std::uint16_t>(skillCrit));
    const float percent = Combat().Status().PercentAdd(index);
    const float itemPercent = items.a[physical ? 56 : 57];
    // The flat bonuses are turned into whole numbers for the formula, while the percent bonuses
    // above stay floats.
    const std::int32_t flat = FloatToInt(Combat().Status().FlatAdd(index));
    const std::int32_t itemFlat = TruncToInt(items.a[physical ? 16 : 17]);
    const std::int32_t chance =
        physical ? calc.PhyCritical(base, skill, GetLevel(), targetLv, percent, itemPercent, flat, itemFlat, resist,
                                    critFlat, critPercent)
                 : calc.MagCritical(base, skill, GetLevel(), targetLv, percent, itemPercent, flat, itemFlat, resist,
                                    critFlat, critPercent);
    return RollUnder(chance, CombatRandom());
}

// Rolls an attack value between the character's minimum and maximum, finds the target's defence
// and level, spreads the defence and passes everything to the physical or magic formula. A wrong
// range type, attribute type or target gives 0, which a caller can't tell from a blow that did no
// damage.
std::uint32_t cPlayerCombat::PlayerDamageCalc(const ObjectKey& target, std::uint8_t attributeType, std::uint8_t rangeType,
                                        std::int32_t attackFlat, std::int32_t attackPercent, bool ignoreDefence,
                                        float damageAdd, float damageFactor)
{
    if (rangeType != MELEE && rangeType != RANGE_RANGED)
    {
        cServerLog::WriteLog("cDamageCalc::PlayerDamageCalc rangeType[%d,%d,%d,%d] == ERROR", mPlayer.GetObjectId(),
                               target.type, target.id, rangeType);
        return 0;
    }
    if (attributeType != ATTRIBUTE_PHYSICAL && attributeType != ATTRIBUTE_MAGIC)
    {
        cServerLog::WriteLog("cDamageCalc::PlayerDamageCalc attributeType[%d,%d,%d,%d] ERROR", mPlayer.GetObjectId(),
                               target.type, target.id, attributeType);
        return 0;
    }
    const bool physical = attributeType == ATTRIBUTE_PHYSICAL;
    // A character changed into a monster and holding a weapon strikes with its weapon's range.
    bool ranged = rangeType == RANGE_RANGED;
    // The weapon replaces the range asked for: RANGE_RANGED with a held weapon of kind 3 becomes a
    // melee strike. With kind 0, no weapon, the caller's range stands. Magic damage ignores the
    // result.
    if (mPlayer.mExr.chgMonsterIdx != 0 && mAbilities.GetWeaponKind() != 0)
        ranged = mAbilities.GetWeaponKind() == RANGED_WEAPON;
    // Only the minimum's index is chosen. The next line reads the maximum at `low + 1`, so each
    // maximum attribute must directly follow its minimum in the attribute numbering.
    const std::uint32_t low = physical ? (ranged ? ATTR_RANGED_MIN : ATTR_MELEE_MIN) : ATTR_MAGIC_MIN;
    // The attack is drawn before the target is looked up, so a missing target still uses up one
    // draw of the shared random source.
    const std::int32_t attack =
        CombatRandom().Between(FloatToInt(mStatus.Attribute(low)), FloatToInt(mStatus.Attribute(low + 1)));

    std::uint32_t defence = 0;
    std::uint8_t targetLv = 0;
    if (target.type == eOBJECTTYPE_MONSTER)
    {
        cMonster* monster = RegisteredMonster(target.id);
        // A target that is gone gives 0 without a log line, unlike in the hit and critical rolls.
        if (monster == nullptr)
            return 0;
        defence = physical ? monster->Combat().CalcPhyDefense() : monster->Combat().CalcMagDefense();
        targetLv = monster->GetLevel();
    }
    else if (IsPlayerType(target.type))
    {
        cPlayer* player = RegisteredPlayer(target.id);
        if (player == nullptr)
            return 0;
        defence = Whole(player->Combat().Status().Attribute(physical ? ATTR_PHY_DEFENCE : ATTR_MAG_DEFENCE));
        targetLv = player->GetLevel();
    }
    else
    {
        cServerLog::WriteLog(physical ? "cDamageCalc::PlayerDamageCalc eATTRIBUTETYPE_PHYSICAL target.type[%d,%d,%d,%d] ERROR"
                                        : "cDamageCalc::PlayerDamageCalc eATTRIBUTETYPE_MAGIC target.type[%d,%d,%d,%d] ERROR",
                               mPlayer.GetObjectId(), target.type, target.id, attributeType);
        return 0;
    }
    // When defence is ignored the spread is skipped altogether, so no random value is asked for it
    // either.
    defence = ignoreDefence ? 0 : DefenceSpread(defence, CombatRandom());
    const cDamageCalc calc;
    // Raised to at least 0 before the cast, since a negative roll would otherwise become an
    // enormous attack.
    const auto attackValue = static_cast<std::uint32_t>(std::max(attack, 0));
    const std::int32_t damage =
        physical ? calc.PhyDamage(eOBJECTTYPE_PLAYER, mPlayer.GetLevel(), target.type, targetLv, attackValue, attackFlat,
                                  attackPercent, defence, damageAdd, damageFactor)
                 : calc.MagDamage(eOBJECTTYPE_PLAYER, mPlayer.GetLevel(), target.type, targetLv, attackValue, attackFlat,
                                  attackPercent, defence, damageAdd, damageFactor);
    // The formula's result is signed; a result of -12 is returned as 0, not as 4294967284.
    return static_cast<std::uint32_t>(std::max(damage, 0));
}

// Works out one damage amount on the character who suffers it: `this` is the defender. The caster
// is known only by the type, level and attack range passed in and is not looked up, so the
// calculation does not need him to be present.
std::uint32_t cPlayer::DotDamageCalc(std::uint32_t casterType, std::uint32_t casterLevel, std::uint32_t casterMin,
                                     std::uint32_t casterMax, std::uint32_t dotType, std::uint32_t attackFlat,
                                     std::uint32_t attackPercent, std::uint32_t totalTime, std::uint32_t tickTime)
{
    if (dotType < 1 || dotType > 3)
    {
        cServerLog::WriteLog("cDamageCalc::DotDamageCalc dotType[%d,%d,%d,%d] ERROR", GetObjectId(), casterType,
                               casterLevel, dotType);
        return 0;
    }
    // Types 1 and 2 both use the physical defence and formula; only 3 is magic.
    const bool physical = dotType != 3;
    const std::int32_t attack = CombatRandom().Between(static_cast<std::int32_t>(casterMin), static_cast<std::int32_t>(casterMax));
    // The defence is read from the current status and spread anew on each call, so a change in the
    // character's defence affects later calls.
    const std::uint32_t defence =
        DefenceSpread(Whole(Combat().Status().Attribute(physical ? ATTR_PHY_DEFENCE : ATTR_MAG_DEFENCE)), CombatRandom());
    const cDamageCalc calc;
    const auto caster = static_cast<std::uint8_t>(casterType);
    const auto level = static_cast<std::uint8_t>(casterLevel);
    const auto attackValue = static_cast<std::uint32_t>(std::max(attack, 0));
    // The flat and percent parts arrive unsigned but carry signed values: 0xFFFFFFF6 is read as
    // -10.
    const auto flat = static_cast<std::int32_t>(attackFlat);
    const auto percent = static_cast<std::int32_t>(attackPercent);
    const std::int32_t damage =
        physical ? calc.PhyDotDamage600(caster, level, GetObjectType(), GetLevel(), attackValue, flat, percent, defence,
                                        totalTime, tickTime)
                 : calc.MagDotDamage630(caster, level, GetObjectType(), GetLevel(), attackValue, flat, percent, defence,
                                        totalTime, tickTime);
    return static_cast<std::uint32_t>(std::max(damage, 0));
}

// Here `this` is the healer: the heal power is his, while the bonuses to healing received come
// from the target. Only players can be healed this way; another target type, or a player who is
// not found, is logged and gives 0.
std::uint32_t cPlayer::HealCalc(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t healFlat,
                                std::uint32_t healPercent, std::uint32_t logged)
{
    if (!IsPlayerType(static_cast<std::uint8_t>(targetType)))
    {
        cServerLog::WriteLog("cPlayer::HealCalc target.type ERROR [%d,%d,%d,%d,%d]", targetType, targetId, healFlat,
                               healPercent, logged);
        return 0;
    }
    cPlayer* target = RegisteredPlayer(targetId);
    if (target == nullptr)
    {
        cServerLog::WriteLog("cPlayer::HealCalc pTarget == NULL [%d,%d,%d,%d,%d]", targetType, targetId, healFlat,
                               healPercent, logged);
        return 0;
    }
    // The healer's power is cut at 0 and then spread at random before any bonus is applied.
    const std::uint32_t heal = HealSpread(Whole(Combat().Status().Attribute(ATTR_HEAL_POWER)), CombatRandom());
    const cPlayerStatus& received = target->Combat().Status();
    const ItemAbilityBlock& items = target->Combat().Abilities().Block();
    // The target's status bonus 21 is passed as flat and percent, followed by the matching item
    // values, 30 for flat and 70 for percent. The order matters, as all of them are plain integers
    // and a swap would still compile.
    const std::int32_t amount = cDamageCalc{}.HealHP1200(
        static_cast<std::int32_t>(heal), static_cast<std::int32_t>(healFlat), static_cast<std::int32_t>(healPercent),
        TruncToInt(received.FlatAdd(21)), TruncToInt(received.PercentAdd(21)), TruncToInt(items.a[30]),
        TruncToInt(items.a[70]));
    return static_cast<std::uint32_t>(std::max(amount, 0));
}

// The healer's power is handed in by the caller instead of being read from `this`. The target is
// checked for its type only; its id serves the log line, and its received-healing bonuses are not
// added as they are in `HealCalc`.
std::uint32_t cPlayer::DotHealCalc(std::uint32_t targetType, std::uint32_t targetId, std::uint32_t healFlat,
                                   std::uint32_t healPercent, std::uint32_t casterHealPower, std::uint32_t totalTime,
                                   std::uint32_t tickTime)
{
    if (!IsPlayerType(static_cast<std::uint8_t>(targetType)))
    {
        cServerLog::WriteLog("cPlayer::DotHealCalc target.type ERROR [%d,%d,%d,%d,%d,%d,%d]", targetType, targetId,
                               healFlat, healPercent, casterHealPower, totalTime, tickTime);
        return 0;
    }
    // The given power is spread anew on each call, so two calls with equal arguments can give
    // different amounts.
    const std::uint32_t heal = HealSpread(casterHealPower, CombatRandom());
    const std::int32_t amount =
        cDamageCalc{}.DotHealHP1230(static_cast<std::int32_t>(heal), static_cast<std::int32_t>(healFlat),
                                    static_cast<std::int32_t>(healPercent), totalTime, tickTime);
    return static_cast<std::uint32_t>(std::max(amount, 0));
}

// Raises a skill's coefficient by the item and status bonuses of its attribute type. For any type
// other than physical or magic both bonuses stay 0, and only the optional item base is added.
float cPlayerCombat::GetSkillCoefficient(float coefficient, std::uint8_t attributeType, bool withItemBase) const
{
    const ItemAbilityBlock& items = mAbilities.Block();
    float flat = 0.0f;
    float percent = 0.0f;
    if (attributeType == ATTRIBUTE_PHYSICAL)
    {
        // Items and status each give a flat and a percent part, which are summed separately. The
        // magic branch uses the next index in each of the four places.
        flat = items.a[27] + mStatus.FlatAdd(17);
        percent = items.a[67] + mStatus.PercentAdd(17);
    }
    else if (attributeType == ATTRIBUTE_MAGIC)
    {
        flat = items.a[28] + mStatus.FlatAdd(18);
        percent = items.a[68] + mStatus.PercentAdd(18);
    }
    // The item base is added before the percent and the flat part after it, so the flat part is
    // not scaled. A coefficient of 1.5 with an item base of 0.5, 20 percent and 3 flat gives 1.2 *
    // 2.0 + 3 = 5.4; without the item base it is 1.2 * 1.5 + 3 = 4.8.
    return (percent + 100.0f) / 100.0f * (withItemBase ? coefficient + items.b[2] : coefficient) + flat;
}
