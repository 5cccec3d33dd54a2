#pragma once
// What a player's use of a skill step costs and what it starts: the mana, hit-point and item costs, and the
// act-triggered influences of the skill's type and of the step.
#include <cstdint>

class cBaseObject;
class cPlayer;
struct sPlayerSkill;
struct sSkillStep;

// The step's mana cost after the player's modifiers.
std::uint32_t SkillUseMPCost(const cPlayer& player, const sSkillStep& step);
// Whether the player can pay the step's units of the skill's item: not cooling down and in the bag.
bool SkillUseItemsAvailable(cPlayer& player, const sPlayerSkill& skill, const sSkillStep& step);
// Pays the mana (told to the client or not), the hit points (told) and the step's units of the skill's item (a
// failure is logged and the use goes on).
void PaySkillUse(cPlayer& player, const sPlayerSkill& skill, const sSkillStep& step, bool tellMana);
// The act-triggered influences of the skill's type and the step's own, on the target.
void StartSkillActInfluences(const sPlayerSkill& skill, const sSkillStep& step, cPlayer& player, cBaseObject* target);
