// The influences a monster bears: filed in its list as the skill manager adds and ends them (the list the players
// use, with its guards, MP absorbers, break-on-damage list and status tables), what its guards and MP absorbers
// soak, and which end when the monster is hit.
#include <cstdint>

#include "GameSrv/world/PlayerPort.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/ObjectConditions.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/influence/SkillInfluences.h"
#include "GameSrv/world/monster/Monster.h"

namespace
{
// Returns null while no influence port exists. The methods below then fall back to a neutral
// result: nothing filed or ended, no aura found, and damage handed back unsoaked.
cSkillInfluences* Influences()
{
    cInfluencePort* skills = INFLUENCEPORT;
    return skills != nullptr ? &skills->Influences() : nullptr;
}

// Compared with the status entries' kind. The same code is in the general immunity list, so a mode
// with an immunity record of code 0 refuses it.
constexpr std::uint16_t STUN_CODE = 554;
constexpr std::uint8_t DIE_RULE_BREAK_ON_DAMAGE = 2;

// The table row of an influence that still exists.
const sInfluenceInfo* ScriptOf(cSkillInfluences& influences, std::uint32_t uniqueIdx)
{
    // Two lookups: the unique number finds the living object, and its influence index picks the
    // table row. An object that is gone gives null, which the loops below skip.
    const cInfluenceObject* influence = influences.Map().Find(uniqueIdx);
    return influence != nullptr ? influences.World().Script(influence->GetInfluenceIdx()) : nullptr;
}
} // namespace

bool cMonster::AddSkillInfluence(cInfluenceObject* influence)
{
    cSkillInfluences* influences = Influences();
    return influence != nullptr && influences != nullptr &&
           influences->File(mInfluenceList, *influence, GetObjectId());
}

void cMonster::EraseSkillInfluence(std::uint32_t uniqueIdx)
{
    if (cSkillInfluences* influences = Influences())
        influences->Unfile(mInfluenceList, uniqueIdx, GetObjectId());
}

void cMonster::DeleteAllInfluence(std::uint8_t flag)
{
    // Flag 1 passes true, any other value false; ReturnHome passes 0.
    if (cSkillInfluences* influences = Influences())
        influences->DeleteAll(mInfluenceList, flag == 1);
}

bool cMonster::IsParentEqual(std::uint32_t parent)
{
    const cSkillInfluences* influences = Influences();
    return influences != nullptr && influences->HasAuraOf(mInfluenceList, parent);
}

std::uint32_t cMonster::AbsorbDamageByMP(std::uint32_t attributeType, std::uint32_t amount, std::uint32_t mode)
{
    cSkillInfluences* influences = Influences();
    // Without the manager the whole amount comes back, so the hit lands in full. The guard method
    // below does the same.
    return influences != nullptr
               ? influences->AbsorbByMana(mInfluenceList, attributeType, amount, mode, mMP, GetMaxMP())
               : amount;
}

std::uint32_t cMonster::AbsorbDamageByGuard(std::uint32_t attributeType, std::uint32_t damage)
{
    cSkillInfluences* influences = Influences();
    return influences != nullptr ? influences->AbsorbByGuards(mInfluenceList, attributeType, damage) : damage;
}

void cMonster::EndInfluencesBrokenByDamage(bool hitPoints)
{
    // Two passes: the stun pass needs a hit on the hit points and a set stun condition, while the
    // break-on-damage pass runs for either value of hitPoints.
    cSkillInfluences* influences = Influences();
    if (influences == nullptr)
        return;
    // A stun breaks when its stunned bearer is hit.
    if (hitPoints && mConditionState[CONDITION_STUN] != 0)
        for (const std::uint32_t unique : mInfluenceList.Indexes())
            if (const sInfluenceInfo* script = ScriptOf(*influences, unique))
                for (const InfluenceStatusEntry& entry : InfluenceEntries(*script))
                    if (entry.kind == STUN_CODE)
                        influences->DeleteInfluence(unique);
    // The list only narrows the candidates; the rule is read again from the table row before the
    // influence is ended.
    for (const std::uint32_t unique : mInfluenceList.DieRule2List())
        if (const sInfluenceInfo* script = ScriptOf(*influences, unique);
            script != nullptr && InfluenceDieRule(*script) == DIE_RULE_BREAK_ON_DAMAGE)
            influences->DeleteInfluence(unique);
}

void cMonster::EndAttackerInfluences(ObjectKey attacker)
{
    constexpr std::uint32_t DIE_RULE_ENDS_ON_ATTACK = 3;
    // Other attacker types are left alone, because the influences are ended through the player
    // port.
    if (attacker.type != eOBJECTTYPE_PLAYER)
        return;
    const cObjectManager* objects = OBJECTMANAGER;
    cPlayerPort* players = PLAYERPORT;
    // The attacker is looked up by id, so a player no longer in the object manager is skipped.
    if (objects != nullptr && players != nullptr)
        if (cBaseObject* player = objects->GetObject(eOBJECTTYPE_PLAYER, attacker.id))
            players->DeleteDieInfluences(*player, DIE_RULE_ENDS_ON_ATTACK);
}
