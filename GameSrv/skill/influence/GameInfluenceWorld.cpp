/*
 * Links influences, which deal in base objects, to the live game: lookups, messages, vehicles,
 * monster forms, revival offers, totems and auras. Effects that only a player can have cast the
 * bearer to a player first; for anything else they do nothing or return a fixed answer. The
 * managers are fetched at each call, and a missing one counts as nothing found. For a form,
 * MayTakeForm is the test, LeaveVehicle clears a ride, TakeForm applies the form and EndForm takes
 * it back.
 */
#include "GameSrv/skill/influence/GameInfluenceWorld.h"

#include <algorithm>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/data/VehicleScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/Totem.h"
#include "GameSrv/world/WorldSend.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/combat/CombatRandom.h"
#include "common/NumberParse.h"

cBaseObject* cGameInfluenceWorld::Find(const ObjectKey& key)
{
    const cObjectManager* objects = OBJECTMANAGER;
    return objects != nullptr ? objects->GetObject(key.type, key.id) : nullptr;
}

const sInfluenceInfo* cGameInfluenceWorld::Script(std::uint32_t influenceIdx)
{
    const cSkillScript* script = SKILLSCRIPT;
    return script != nullptr ? script->GetInfluenceInfo(influenceIdx) : nullptr;
}

bool cGameInfluenceWorld::IsOverlap(std::uint32_t overlapKey, std::uint32_t overlapId)
{
    const cSkillScript* script = SKILLSCRIPT;
    // Without the script no two influences count as overlapping.
    return script != nullptr && script->IsOverlapSkill(overlapKey, overlapId);
}

void cGameInfluenceWorld::SendAround(cBaseObject& object, const void* payload, std::uint32_t length)
{
    SendToPlayersAround(object, false, payload, length);
}

void cGameInfluenceWorld::SendTo(const cBaseObject& player, const void* payload, std::uint32_t length)
{
    if (cWorldServices* game = WorldServices())
        game->Sessions().SendDataByHandle(player.GetConnectionHandle(), payload, length);
}

void cGameInfluenceWorld::SendToEach(std::span<const cBaseObject* const> players, const void* payload,
                                     std::uint32_t length)
{
    SendToPlayers(players, payload, length);
}

std::uint32_t cGameInfluenceWorld::Random()
{
    return CombatRandom().Next15();
}

// Copies the caster's strength at this moment. A caster that is not a player gives only its level,
// and the other fields keep their defaults.
InfluenceCasterSnapshot cGameInfluenceWorld::Snapshot(cBaseObject& caster, std::uint32_t, std::uint8_t dotType)
{
    InfluenceCasterSnapshot snapshot;
    snapshot.level = caster.GetLevel();
    const auto* player = dynamic_cast<const cPlayer*>(&caster);
    if (player == nullptr)
        return snapshot;
    const cPlayerStatus& status = player->Combat().Status();
    // Negative attributes are raised to 0 before the change to unsigned; -3 would otherwise turn
    // into 4,294,967,293.
    const auto value = [&status](std::uint32_t attribute) {
        return static_cast<std::uint32_t>(std::max(FloatToInt(status.Attribute(attribute)), 0));
    };
    // Kind 3 reads the magic attack and kind 2 the ranged one; every other value falls back to
    // melee.
    const std::uint32_t low = dotType == 3 ? ATTR_MAGIC_MIN : dotType == 2 ? ATTR_RANGED_MIN : ATTR_MELEE_MIN;
    snapshot.minAttack = value(low);
    // Takes the attribute numbered right after the minimum, so each maximum must stay directly
    // behind its minimum in the numbering.
    snapshot.maxAttack = value(low + 1);
    snapshot.healPower = value(ATTR_HEAL_POWER);
    return snapshot;
}

// The result tells whether the bearer is a player, not whether he now rides: an unknown vehicle is
// logged, changes nothing and still returns true.
bool cGameInfluenceWorld::Mount(cBaseObject& bearer, std::uint32_t vehicle)
{
    auto* player = dynamic_cast<cPlayer*>(&bearer);
    if (player == nullptr)
        return false;
    const cVehicleScript* vehicles = VEHICLESCRIPT;
    if (vehicles == nullptr || vehicles->Find(vehicle) == nullptr)
    {
        cServerLog::WriteLog("cPlayer::SetVehicle[%d,%d] pScript == NULL", player->GetObjectId(), vehicle);
        return true;
    }
    Ride(*player, vehicle);
    return true;
}

void cGameInfluenceWorld::Dismount(cBaseObject& bearer)
{
    // Vehicle 0 stands for none, so getting off takes the same path as mounting and is announced
    // the same way.
    if (auto* player = dynamic_cast<cPlayer*>(&bearer))
        Ride(*player, 0);
}

void cGameInfluenceWorld::OfferRevival(cBaseObject& bearer, std::uint32_t hp)
{
    if (auto* player = dynamic_cast<cPlayer*>(&bearer))
        player->States().SetResurrectionInfluence(1, hp);
}

void cGameInfluenceWorld::OfferRevivalMana(cBaseObject& bearer, std::uint32_t mp)
{
    // Passes on the mana alone; the flag of 1 is set together with the hit points in OfferRevival.
    if (auto* player = dynamic_cast<cPlayer*>(&bearer))
        player->States().SetResurrectionInfluenceValue(mp);
}

bool cGameInfluenceWorld::MayTakeForm(cBaseObject& bearer, bool& rides)
{
    const auto* player = dynamic_cast<const cPlayer*>(&bearer);
    // A bearer that is not a player passes this test, but TakeForm then returns false for it.
    // `rides` is left untouched here and on a refusal, so the caller must set it beforehand.
    if (player == nullptr)
        return true;
    // Only a player who is idle or picking up an item may change; any other state refuses.
    if (player->States().GetState() != eOBJECT_STATE_IDLE && player->States().GetState() != ePLAYER_STATE_ITEMPICK)
        return false;
    rides = player->Character().GetExrInfo().vehicleIdx != 0;
    return true;
}

void cGameInfluenceWorld::LeaveVehicle(cBaseObject& rider)
{
    // Unlike Dismount, this does not go through Ride, so no vehicle notice is sent from here.
    if (auto* player = dynamic_cast<cPlayer*>(&rider))
        player->Looks().VehicleOff();
}

bool cGameInfluenceWorld::TakeForm(cBaseObject& bearer, std::uint32_t uniqueIdx, std::uint32_t monster)
{
    auto* player = dynamic_cast<cPlayer*>(&bearer);
    if (player == nullptr)
        return false;
    // The influence's unique index goes along with the monster, so that EndForm can later tell
    // whose form it is.
    player->MonsterForm().SetChgMonsterIdx(uniqueIdx, monster);
    return true;
}

void cGameInfluenceWorld::EndForm(cBaseObject& bearer, std::uint32_t uniqueIdx)
{
    // Only the influence that gave the form ends it.
    auto* player = dynamic_cast<cPlayer*>(&bearer);
    // If influence 41 holds the form, the end of influence 40 changes nothing.
    if (player != nullptr && player->MonsterForm().GetChgMonsterInfluence() == uniqueIdx)
        player->MonsterForm().ReleaseChgMonster();
}

// NM_PLAYER 104 to everyone in sight: the rider's object id and the vehicle, 0 when he got off.
void cGameInfluenceWorld::Ride(cPlayer& player, std::uint32_t vehicle)
{
    player.Character().SetVehicleIdx(vehicle);
    const MsgPlayerWordPair notice{{NM_PLAYER, NM_PLAYER_VEHICLE}, player.GetObjectId(), vehicle};
    SendAround(player, &notice, sizeof(notice));
}

namespace
{
cTotem* FindTotem(std::uint32_t totemId)
{
    const cObjectManager* objects = OBJECTMANAGER;
    // The cast is unchecked: it relies on the manager returning only totems for the totem type.
    return objects != nullptr ? static_cast<cTotem*>(objects->GetObject(eOBJECTTYPE_TOTEM, totemId)) : nullptr;
}
} // namespace

// More than a question: a bearer found outside the area is also struck from the totem's affected
// ones. A totem that no longer exists holds nobody.
bool cGameInfluenceWorld::TotemHolds(std::uint32_t totemId, cBaseObject& bearer)
{
    cTotem* totem = FindTotem(totemId);
    if (totem == nullptr)
        return false;
    if (totem->IsInArea(bearer))
        return true;
    totem->RemoveAffected(bearer.GetObjectType(), bearer.GetObjectId());
    return false;
}

// Appends to the list without clearing it, so entries already there stay. The sight lists give
// ids, and each is resolved again because its object may be gone or dead.
void cGameInfluenceWorld::AuraCandidates(cBaseObject& source, std::uint32_t copyType,
                                         std::vector<cBaseObject*>& candidates)
{
    cGridManager* grid = GRIDMANAGER;
    // Only monsters' auras spread: a player's switch carries no reach.
    if (grid == nullptr || source.GetObjectType() != eOBJECTTYPE_MONSTER)
        return;
    std::vector<std::uint32_t> ids;
    switch (copyType)
    {
    case AURA_COPY_HOSTILE:
        grid->GetAroundPlayerList(&source, ids, false);
        for (const std::uint32_t id : ids)
            if (cBaseObject* player = grid->GetPlayer(id); player != nullptr && !player->GetStateDie())
                candidates.push_back(player);
        return;
    case AURA_COPY_FRIENDLY:
        grid->GetAroundMonsterList(&source, ids);
        // The monster that carries the aura is left out, so it does not receive a copy of its own.
        for (const std::uint32_t id : ids)
            if (cBaseObject* monster = grid->GetMonster(id);
                monster != nullptr && monster != &source && !monster->GetStateDie())
                candidates.push_back(monster);
        return;
    // For a monster, the self and party kinds and unknown ones are only logged and add no
    // candidate.
    case AURA_COPY_SELF:
        cServerLog::WriteLog("cInfluenceObject::CopyAuraInfluence() eOBJECTTYPE_MONSTER eAPPLYTYPE_SELF [%d,%d]",
                             source.GetObjectId(), copyType);
        return;
    case AURA_COPY_PARTY:
        cServerLog::WriteLog("cInfluenceObject::CopyAuraInfluence() eOBJECTTYPE_MONSTER eAPPLYTYPE_PARTY [%d,%d]",
                             source.GetObjectId(), copyType);
        return;
    default:
        cServerLog::WriteLog("cSkillManager::CopyAuraInfluence eOBJECTTYPE_MONSTER default[%d,%d] ",
                             source.GetObjectId(), copyType);
        return;
    }
}

// Works from the key alone, so it can also be called for a bearer that has already left the world.
void cGameInfluenceWorld::TotemForget(std::uint32_t totemId, const ObjectKey& bearer)
{
    if (cTotem* totem = FindTotem(totemId))
        totem->RemoveAffected(bearer.type, bearer.id);
}
