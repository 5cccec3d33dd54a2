#pragma once
// One attack of a monster from its kind's monster skill list: its set-up, the check each frame of its cast, the
// mana and cool time it costs at the cast's end, its targets, and its damage result with the messages those in
// sight of it see. A player in a monster's form attacks with the same lists (cPlayerMonSkillObject).
#include <cstdint>

#include "GameSrv/skill/BaseSkillObject.h"

class cDramaturgyScript;
class cMonster;
struct sMonsterSkill;

class cMonsterSkillObject : public cBaseSkillObject
{
public:
    explicit cMonsterSkillObject(cSkillUses& uses) : cBaseSkillObject(uses) {}

    void Release() override { delete this; }

    // An attack aimed at an object; false (logged) when the drama is missing or has ten hits or more, or a
    // multi-hit attack carries a push or pull code.
    bool InitMonsterAttack(cMonster& monster, const sMonsterSkill& skill, const cDramaturgyScript& dramas,
                           const ObjectKey& target, std::uint32_t uniqueIdx, bool cast, float speedRate,
                           std::uint32_t now);
    // An attack aimed at a point of the ground (at that height): the same checks, no target.
    bool InitMonsterSkillPosition(cMonster& monster, const sMonsterSkill& skill, const cDramaturgyScript& dramas,
                                  float x, float y, float height, std::uint32_t uniqueIdx, bool cast,
                                  std::uint32_t now);

protected:
    bool CastingObjectCheck(cBaseObject& attacker) override;
    bool RequireValue(cBaseObject& attacker) override;
    bool SetCenterPos() override;
    void TargetSelect(cBaseObject& attacker) override;
    void ApplyDamage(cBaseObject& attacker) override;

    // What the set-ups share: the record, the drama and its limits, the cast; false when the drama is missing
    // (logged with `missingDrama`) or out of its limits.
    bool Init(cBaseObject& attacker, const sMonsterSkill& skill, const cDramaturgyScript& dramas,
              std::uint32_t uniqueIdx, bool cast, float speedRate, std::uint32_t now, const char* missingDrama);
    const sMonsterSkill* Skill() const;
    // Ends the use with the reason told to those in sight of the attacker.
    bool End(cBaseObject& attacker, std::uint8_t reason);
    // One hit's damage before the rolls.
    virtual std::uint32_t BaseDamage(cBaseObject& attacker, const ObjectKey& target, const sMonsterSkill& skill);
    // The targets of an attack on an area, up to the most.
    virtual void AreaTargets(cBaseObject& attacker, const sMonsterSkill& skill, std::uint32_t maximum);

    std::uint32_t mClassIdx = 0;

private:
    // Rolls every hit of every target and tells the targets and those around the result.
    void SendDamage(cBaseObject& attacker, const sMonsterSkill& skill, bool toHP);
};
