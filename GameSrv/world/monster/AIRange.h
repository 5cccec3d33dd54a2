#pragma once
// What the monster's actions share: their random numbers, reach tests and the scan for a player to attack.
#include <cstdint>

struct cMonsterScript;
class cBaseObject;
class cMonster;

// Threat of a monster that noticed a player (no damage, no threat value).
inline constexpr std::uint8_t THREAT_KIND_AGGRO = 6;

// A uniformly distributed number from 0 to 32767.
std::uint32_t AIRandom();
// Whether b lies within range of a, on the plane or with the heights.
bool Within2D(cBaseObject* a, cBaseObject* b, float range);
bool Within3D(cBaseObject* a, cBaseObject* b, float range);
bool WithinPoint2D(cBaseObject* a, float x, float y, float range);
// The first player of the monster's grid view it may attack: room in the monster's surround load, hidden only for
// a monster that sees hidden players (or, when asked, one with threat on it), alive, on walkable ground, and in
// contact range in 3D. Null when none.
cBaseObject* FindAttackablePlayer(cMonster* monster, float range, bool hiddenWithThreat);
// The monster's record; without one the action's line is logged and null answered.
const cMonsterScript* RecordOrLog(cMonster* monster, const char* missingLine);
// Whether the monster is using a skill.
bool UsingSkill(cMonster* monster);
