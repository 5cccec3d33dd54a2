#pragma once
// What the player skill requests share around their checks: the facts the checks read of the caster and the target,
// the target a request names, the notice of where the server has the caster, the attack state, and the request's
// world (its sends and sight).
#include <cstdint>

#include "GameSrv/data/ObjectKey.h"
#include "GameSrv/skill/SkillRequestChecks.h"

class cBaseObject;
class cPlayer;
class cSkillManager;
class cSkillUseWorld;
struct sPlayerSkill;
struct sSkillStep;

// The key a request names; type 1 names a player.
ObjectKey SkillRequestKey(const ObjectKey& key);
// The step record, or null when the skill has no such step.
const sSkillStep* SkillRequestStep(const sPlayerSkill* skill, std::uint8_t step);
// Whether the target is one the skill's apply type allows: enemies (every monster, the players the caster may
// attack), any player, or the caster and the members of his party.
bool SkillRelationAllowed(std::uint32_t applyType, cPlayer& caster, cBaseObject& target);
// The caster's facts for the requested skill and step; `learnedSkill` is the learned skill consulted.
SkillRequestCaster SkillCasterFacts(cSkillManager& skills, cPlayer& player, float clientX, float clientY,
                                    const sPlayerSkill* skill, std::uint8_t step, std::uint32_t learnedSkill,
                                    bool withWeaponReach);
// The target's facts; a missing skill row reads the apply type as enemies.
SkillRequestTarget SkillTargetFacts(cPlayer& caster, cBaseObject* object, const sPlayerSkill* skill);
// NM_SKILL 54 to the caster: where the server has him and the target (none: zero).
void SendSkillWhere(cSkillUseWorld& world, cPlayer& player, const cBaseObject* target);
// What a verdict changed before it was given: the facing, the current target taken or dropped.
void ApplySkillVerdictChanges(cPlayer& player, const SkillRequestVerdict& verdict, cBaseObject* target);
// A human-form refusal the player's statistics keep: a use cooling down, and (`countBusy`, the normal attack) one
// still running.
void CountSkillRefusal(cPlayer& player, std::uint32_t code, bool countBusy);
// The caster enters the attack state; riding, the format is logged with (player, skill, step).
void EnterSkillAttack(cPlayer& player, const char* format, std::uint32_t skillIdx, std::uint8_t step);
// Skills on the dead are refused on PvP and wave servers.
bool SkillDeadTargetsRefused();
// The ground point of a request, the player turned toward it and its height taken from the map; a point that is no
// number faces nowhere and is out of reach (infinite).
SkillPlace FaceSkillPoint(cPlayer& player, float x, float y);
