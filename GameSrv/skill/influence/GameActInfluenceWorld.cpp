/*
 * Answers what action-triggered influences ask about the world: skill records, rolls, who stands
 * near, and who may be attacked. The managers and tables are fetched at each call, and a missing
 * one gives a neutral answer instead of an error: null, an empty list, or a roll of 1. Nothing is
 * kept between calls.
 */
#include "GameSrv/skill/influence/GameActInfluenceWorld.h"

#include <cmath>

#include "GameSrv/data/RandomTable.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/PartyProtocol.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/Party.h"
#include "GameSrv/world/PartyPort.h"

namespace
{
constexpr double MILLION = 1'000'000.0;
} // namespace

const sActiveSkill* cGameActInfluenceWorld::ActiveRecord(std::uint32_t activeIdx)
{
    const cSkillScript* script = SKILLSCRIPT;
    return script != nullptr ? script->GetActiveSkill(activeIdx) : nullptr;
}

std::uint32_t cGameActInfluenceWorld::MillionRoll()
{
    cRandomTable* table = RANDOMTABLE;
    const double value = table != nullptr ? table->Next() : 0.0;
    // Maps a table value from 0 to 1 onto 1 to 1,000,000: 0.25 gives 250,001. The remainder
    // catches a value of exactly 1.0, which would otherwise give 1,000,001 and instead gives 1.
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(value * MILLION) % 1'000'000) + 1;
}

std::vector<cBaseObject*> cGameActInfluenceWorld::AreaObjects(cBaseObject& centre, float radius)
{
    std::vector<cBaseObject*> objects;
    const cGridManager* grid = GRIDMANAGER;
    const cObjectManager* manager = OBJECTMANAGER;
    if (grid == nullptr || manager == nullptr)
        return objects;
    std::vector<std::uint32_t> players;
    std::vector<std::uint32_t> monsters;
    grid->GetPlayersInRadius(centre.GetX(), centre.GetY(), centre.GetMapIndex(), radius, players, false);
    grid->GetMonstersInRadius(centre.GetX(), centre.GetY(), centre.GetMapIndex(), radius, monsters);
    // Players come before monsters in the result, and ids that no longer lead to an object are
    // dropped.
    for (const std::uint32_t id : players)
        if (cBaseObject* player = manager->GetPlayer(id))
            objects.push_back(player);
    for (const std::uint32_t id : monsters)
        if (cBaseObject* monster = manager->GetObject(eOBJECTTYPE_MONSTER, id))
            objects.push_back(monster);
    return objects;
}

std::vector<cBaseObject*> cGameActInfluenceWorld::GroupMembersNear(cBaseObject& player, cBaseObject& centre,
                                                                   float radius, bool& party)
{
    std::vector<cBaseObject*> members;
    auto* self = dynamic_cast<cPlayer*>(&player);
    const cPartyPort* parties = PARTYPORT;
    const cParty* group =
        self != nullptr && parties != nullptr ? parties->FindParty(parties->PartyOf(self->GetCharacterIdx())) : nullptr;
    // The index is -1 without a party or without a place in one; it must be tested before it is
    // used to compute slots.
    const int index = group != nullptr ? group->GetGroupIndex(self->GetObjectId()) : -1;
    // Set before the early return, so the caller can tell a player without a group from one whose
    // group has nobody in reach.
    party = index >= 0;
    const cObjectManager* manager = OBJECTMANAGER;
    if (!party || manager == nullptr)
        return members;
    const float centreHeight = centre.GetHeight();
    for (std::uint32_t k = 0; k < PARTY_GROUP_SIZE; ++k)
    {
        // Groups lie one after another in the slots: group 2 starts at slot 2 * PARTY_GROUP_SIZE.
        // The player himself is not left out, so he is returned too if he is alive and near the
        // centre.
        cPlayer* member = manager->GetPlayer(group->GetSlot(static_cast<std::uint32_t>(index) * PARTY_GROUP_SIZE + k));
        if (member == nullptr || !member->IsGameIn() || member->GetStateDie() ||
            member->GetMapIndex() != centre.GetMapIndex())
            continue;
        const float dx = member->GetX() - centre.GetX();
        const float dy = member->GetY() - centre.GetY();
        const float dz = member->GetHeight() - centreHeight;
        // Height counts, and the edge is inside: offsets of 3, 4 and 12 make a distance of 13,
        // which a radius of 13 still includes.
        if (std::sqrt(dx * dx + dy * dy + dz * dz) <= radius)
            members.push_back(member);
    }
    return members;
}

bool cGameActInfluenceWorld::CanAttack(cBaseObject& player, cBaseObject& target)
{
    // An attacker that is not a player gets false, whatever the target.
    auto* self = dynamic_cast<cPlayer*>(&player);
    return self != nullptr && self->Attack().CanAttackPlayer(target.GetObjectId());
}
