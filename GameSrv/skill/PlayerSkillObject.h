#pragma once
// One use of a skill or a normal attack by a player in human form: set up from the skill's row and the player's
// drama, it checks the cast each frame, pays when the cast is over, aims at its target and chooses its targets,
// and gives its result by the skill's type.
#include <cstdint>

#include "GameSrv/skill/BaseSkillObject.h"

class cDramaturgyScript;
class cPlayer;
struct sPlayerSkill;
struct sSkillStep;

// What a damaging result takes from its skill: the attribute (1 physical, 2 magic) and range (2 ranged) of the
// hits, the two apply codes with their values, the hit and critical values of the rolls, and whether the damage
// goes to hit points.
struct SkillDamageParams
{
    std::uint8_t attributeType = 1;
    std::uint8_t rangeType = 1;
    std::uint16_t applyType[2] = {0, 0};
    std::uint32_t applyValue[2] = {0, 0};
    std::uint32_t skillHit = 0;
    std::uint32_t skillCrit = 0;
    bool toHP = true;
    std::uint32_t shotType = 0;     // 4 (a switch) lays no influence
    std::uint32_t influenceIdx = 0; // laid on each target that was hit
};

// What a heal takes from its skill: the two heal codes (411 percent of the maximum, 412 flat) with their values,
// and the influence it lays.
struct SkillHealParams
{
    std::uint16_t applyType[2] = {0, 0};
    std::uint32_t applyValue[2] = {0, 0};
    std::uint32_t shotType = 0;     // 4 (a switch) lays no influence
    std::uint32_t influenceIdx = 0; // laid on each target healed
};

// What an apply takes from its skill: the shot type, the hit roll's attribute and value, the two apply codes with
// their values, and the influence it lays.
struct SkillApplyParams
{
    std::uint32_t shotType = 0;
    std::uint8_t attributeType = 1;
    std::uint32_t skillHit = 0;
    std::uint16_t applyType[2] = {0, 0};
    std::uint32_t applyValue[2] = {0, 0};
    std::uint32_t influenceIdx = 0;
};

// Why a normal attack did not set up (0: it did).
enum eNormalAttackSetup : std::uint8_t
{
    NORMAL_ATTACK_READY = 0,
    NORMAL_ATTACK_NO_DRAMA = 7,
    NORMAL_ATTACK_TOO_MANY_HITS = 8,
    NORMAL_ATTACK_REACTION_FIRST = 9,   // a multi-hit step whose first apply code is a hit reaction
    NORMAL_ATTACK_REACTION_SECOND = 11, // or whose second one is
};

class cPlayerSkillObject : public cBaseSkillObject
{
public:
    using cBaseSkillObject::cBaseSkillObject;
    void Release() override { delete this; }

    // The request has checked the row, the learned step and the target; `now` is the game clock.
    std::uint8_t InitPlayerNormalAttack(cPlayer& player, const ObjectKey& target, const sPlayerSkill& skill,
                                        std::uint8_t step, std::uint32_t uniqueIdx, const cDramaturgyScript& dramas,
                                        std::uint32_t now);
    // A use of an object skill; no target: the caster. A cast time of 0 uses the skill at once.
    bool InitPlayerSkill(const sPlayerSkill& skill, std::uint8_t step, std::uint32_t uniqueIdx, cPlayer& player,
                         cBaseObject* target, std::uint32_t castTime, const cDramaturgyScript& dramas,
                         std::uint32_t now);

    // The follow-up of a rush: its step is checked against the rows only; it never casts and its cool time is the
    // rush's.
    bool InitPlayerRushAfter(const sPlayerSkill& skill, std::uint8_t step, std::uint32_t uniqueIdx, cPlayer& player,
                             cBaseObject* target, const cDramaturgyScript& dramas, std::uint32_t now);
    // A use around a ground point (cast flag 1: it casts first); a channelling skill channels for its step's time.
    bool InitPlayerSkillPosition(cPlayer& player, float x, float y, const sPlayerSkill& skill, std::uint8_t step,
                                 std::uint32_t uniqueIdx, std::uint8_t castFlag, const cDramaturgyScript& dramas,
                                 std::uint32_t now);
    // A blink of a learned skill to the landing point the request chose; its first step is used.
    bool InitPlayerBlink(const sPlayerSkill& skill, std::uint32_t uniqueIdx, cPlayer& player, float x, float y,
                         const cDramaturgyScript& dramas, std::uint32_t now);

    // The item moves, which use their first step and neither pay nor cool by the skill's rows: a map change by the
    // record `item` to the stage position of its step (0 refused; one unit used when it applies), mounting the
    // vehicle of the item index `item` (0 refused), a paid move by the record `item` to a point of the player's
    // choice. A cast time of 0 acts at the blow's time.
    bool InitPlayerMapchange(const sPlayerSkill& skill, std::uint32_t uniqueIdx, cPlayer& player, std::int32_t item,
                             std::uint32_t castTime, const cDramaturgyScript& dramas, std::uint32_t now);
    bool InitPlayerVehicle(const sPlayerSkill& skill, std::uint32_t uniqueIdx, cPlayer& player, std::int32_t item,
                           std::uint32_t castTime, const cDramaturgyScript& dramas, std::uint32_t now);
    bool InitPlayerCashMapchange(const sPlayerSkill& skill, std::uint32_t uniqueIdx, cPlayer& player,
                                 std::uint32_t castTime, std::uint16_t map, float x, float y, std::int32_t item,
                                 const cDramaturgyScript& dramas, std::uint32_t now);

    std::uint8_t GetSkillStep() const { return mSkillStep; }

protected:
    bool CastingObjectCheck(cBaseObject& attacker) override;
    bool RequireValue(cBaseObject& attacker) override;
    bool SetCenterPos() override;
    void TargetSelect(cBaseObject& attacker) override;
    void ApplyDamage(cBaseObject& attacker) override;

    // The result of a damaging use for every target and hit, told to the attacker (NM_SKILL 55), each target (56,
    // his own and his party's hits) and the others in sight (57, or 58 for a channel), each followed by the
    // influences the use laid on the targets it hit (67); the hits start.
    void SendDamage(cBaseObject& attacker, const SkillDamageParams& params);
    // The same for a heal (NM_SKILL 59, 60 and 61); the heal lands with the first hit.
    void SendHeal(cBaseObject& attacker, const SkillHealParams& params);
    // An apply: each target gets the influence and, when the hit roll lands, the hit reaction; every watcher hears
    // which targets refused (NM_SKILL 62).
    void SendApply(cBaseObject& attacker, const SkillApplyParams& params);
    // A party apply: the caster's party within the step's area of the centre are its targets, and each is applied
    // to as by SendApply.
    void SendPartyApply(cBaseObject& attacker, const sSkillStep& step, const SkillApplyParams& params);
    // What an item move does to one target (a player) of its apply: the paid move, or the vehicle's influence on
    // the caster; 1 when that influence was refused.
    std::uint8_t ApplyItemMove(const ObjectKey& key, cBaseObject& target, const SkillApplyParams& params);
    // Every other learned skill of the player attacker is ready at once; he is told (NM_SKILL 92).
    void ResetCoolTimes(cBaseObject& attacker);
    // Each target drops its own target with `chance` percent: a player told so himself, a monster choosing anew;
    // every watcher hears who dropped and who resisted (NM_SKILL 65).
    void SendDelTarget(cBaseObject& attacker, std::int32_t chance);
    // The caster opens a portal to `destination` (by a map-change item: with one unit of it used up); the watchers
    // hear an apply without targets (NM_SKILL 62).
    void AddPortal(cBaseObject& attacker, std::uint32_t destination);

private:
    // The set-up both kinds share; the code of a failed one (0 ready).
    std::uint8_t InitCommon(cPlayer& player, const sPlayerSkill& skill, std::uint8_t step, std::uint32_t uniqueIdx,
                            const cDramaturgyScript& dramas, std::uint32_t now);
    // The row and step of the use, or null when the tables no longer have them (logged).
    const sPlayerSkill* Skill(const char* where) const;
    bool TargetsCaster(const sPlayerSkill& skill) const;
    // The players (hostile: those the caster may attack, and the monsters) in the step's area, up to the most.
    // A single monster target counts the hit for the anti-macro trial.
    void CountTrialHit(cBaseObject& attacker);
    void SelectArea(cBaseObject& attacker, const sPlayerSkill& skill, const sSkillStep& step, bool hostile);
    // The caster when the centre reaches him, then the members of his party (a union: of his group) on this map
    // within reach of the centre, up to the most besides him.
    void SelectParty(cBaseObject& attacker, const sSkillStep& step);
    // A target drop aimed at enemies takes the monsters fighting the caster that have him as their target, within
    // the step's area of him.
    void SelectOwnAttackers(cBaseObject& attacker, const sSkillStep& step);
    std::uint32_t MostTargets(cBaseObject& attacker, const sSkillStep& step) const;
    // Tells everyone in sight of the attacker that the use ended, and why.
    void SendEnd(cBaseObject& attacker, std::uint8_t reason);
    void StartCoolTime();
    // A living attacker is put on the centre, a player with his movement ending there.
    void MoveToCenter(cBaseObject& attacker);

    // The item moves' set-up: the caster his only target, no hits and no projectile.
    bool InitItemMove(const sPlayerSkill& skill, std::uint32_t uniqueIdx, cPlayer& player, std::int32_t item,
                      std::uint32_t castTime, eSkillApplyMode mode, const cDramaturgyScript& dramas,
                      std::uint32_t now);
    // Whether the item an item move needs is still held when its cast is over.
    std::uint8_t ItemMoveItemMissing(cPlayer& player) const;

    std::uint8_t mSkillStep = 0;
    // The paid move's destination.
    std::uint16_t mMoveMap = 0;
    float mMoveX = 0.0f;
    float mMoveY = 0.0f;
};
