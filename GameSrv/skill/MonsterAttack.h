#pragma once
// The start of one attack of a monster on a target: the checks, the skill use it becomes, what those in sight see,
// the costs of an attack without a cast, and the monster's attack timing.
#include <cstdint>

#include "GameSrv/data/ObjectKey.h"

class cDramaturgyScript;
class cSkillUses;

// False when the attack did not start; `now` is the skill uses' game clock.
bool StartMonsterAttack(cSkillUses& uses, const cDramaturgyScript& dramas, std::uint32_t monsterId,
                        std::uint32_t attackType, const ObjectKey& target, std::uint32_t now);
