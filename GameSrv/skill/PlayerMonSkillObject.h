#pragma once
// One attack of a player in a monster's form: the attack comes from the form's monster skill list, but the
// attacker, its costs, its cool times and its damage are the player's.
#include <cstdint>

#include "GameSrv/skill/MonsterSkillObject.h"

class cPlayer;

// The form attack's mana cost after the player's modifiers.
std::uint32_t FormAttackMPCost(const cPlayer& player, const sMonsterSkill& skill);
// The player's act-triggered influences a form attack starts: a damage attack (effect kind 1 or 4) as an attack, a
// heal (3) as a mana attack.
void StartFormActInfluences(const sMonsterSkill& skill, cPlayer& player, cBaseObject* target);

class cPlayerMonSkillObject final : public cMonsterSkillObject
{
public:
    explicit cPlayerMonSkillObject(cSkillUses& uses) : cMonsterSkillObject(uses) {}

    void Release() override { delete this; }

    // An attack aimed at an object; without a cast its cool time starts now. False (logged) as a monster's attack.
    bool InitPlayerMonAttack(cPlayer& player, const sMonsterSkill& skill, const cDramaturgyScript& dramas,
                             const ObjectKey& target, std::uint32_t uniqueIdx, bool cast, std::uint32_t now);
    // An attack on a point of the ground (at that height).
    bool InitPlayerMonSkillPosition(cPlayer& player, const sMonsterSkill& skill, const cDramaturgyScript& dramas,
                                    float x, float y, float height, std::uint32_t uniqueIdx, bool cast,
                                    std::uint32_t now);

protected:
    bool RequireValue(cBaseObject& attacker) override;
    std::uint32_t BaseDamage(cBaseObject& attacker, const ObjectKey& target, const sMonsterSkill& skill) override;
    // Mode 2: the players the form may attack and the monsters in the area; mode 3: the players in it.
    void AreaTargets(cBaseObject& attacker, const sMonsterSkill& skill, std::uint32_t maximum) override;

private:
    bool Init(cPlayer& player, const sMonsterSkill& skill, const cDramaturgyScript& dramas, std::uint32_t uniqueIdx,
              bool cast, std::uint32_t now);
};
