#pragma once
// What a player's use of a skill step costs and what it starts: the mana and hit-point costs, and the
// act-triggered influences of the skill's type and of the step.
#include <cstdint>

class cBaseObject;
class cPlayer;
struct sPlayerSkill;
struct sSkillStep;

// The step's mana cost after the player's modifiers.
std::uint32_t SkillUseMPCost(const cPlayer& player, const sSkillStep& step);
// Whether the player can pay the step's items. Skills that consume items are not payable yet: nothing here can
// take items out of the bag with their save.
bool SkillUseItemsAvailable(const sPlayerSkill& skill, const sSkillStep& step);
// Pays the mana (told to the client or not) and the hit points (told).
void PaySkillUse(cPlayer& player, const sSkillStep& step, bool tellMana);
// The act-triggered influences of the skill's type and the step's own, on the target.
void StartSkillActInfluences(const sPlayerSkill& skill, const sSkillStep& step, cPlayer& player, cBaseObject* target);
