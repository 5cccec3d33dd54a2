/*
 * Connects skill uses to the running server: object lookup, sight lists, sends, the return to
 * idle, duels and player portals. An object is found by key through the object manager, and
 * messages then leave through the world services' sessions, either to given player ids or around
 * an object. The managers are fetched on each call and tested for null, so a missing one turns the
 * call into a no-op, a null or a false.
 */
#include "GameSrv/skill/GameSkillUseWorld.h"

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/DuelPort.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/UserPortal.h"
#include "GameSrv/services/ServerLog.h"

cBaseObject* cGameSkillUseWorld::Find(const ObjectKey& key)
{
    const cObjectManager* objects = OBJECTMANAGER;
    if (!objects || (!IsPlayerType(key.type) && key.type != eOBJECTTYPE_MONSTER))
        return nullptr;
    // Keys of any player type are looked up under the one type eOBJECTTYPE_PLAYER; a monster key
    // keeps its own type, and other kinds have already been answered with null.
    const auto type = IsPlayerType(key.type) ? static_cast<decltype(key.type)>(eOBJECTTYPE_PLAYER) : key.type;
    return objects->GetObject(type, key.id);
}

void cGameSkillUseWorld::PlayersAround(cBaseObject& object, std::vector<std::uint32_t>& ids)
{
    // Without a grid manager `ids` stays as the caller passed it.
    if (const cGridManager* grid = GRIDMANAGER)
        grid->GetAroundPlayerList(&object, ids, true);
}

void cGameSkillUseWorld::SendToPlayer(std::uint32_t playerId, const void* payload, std::uint32_t length)
{
    cWorldServices* game = WorldServices();
    // A player who is no longer found gets nothing, and the caller is not told.
    cBaseObject* player = Find({eOBJECTTYPE_PLAYER, playerId});
    if (game && player)
        game->Sessions().SendDataByHandle(player->GetConnectionHandle(), payload, length);
}

void cGameSkillUseWorld::SendToEach(std::span<const std::uint32_t> playerIds, const void* payload,
                                    std::uint32_t length)
{
    cWorldServices* game = WorldServices();
    if (!game)
        return;
    // The players around are placed: their connections come from the grid's index, not from each player.
    const cGridManager* grid = GRIDMANAGER;
    // The member vector is reused between calls, so handles of the previous send must go first or
    // their owners would receive this payload too.
    mHandles.clear();
    for (const std::uint32_t id : playerIds)
    {
        // A player the grid has no handle for is looked up through the object manager instead; an
        // id found in neither place is skipped.
        const SOCKET placed = grid != nullptr ? grid->GetPlayerHandle(id) : INVALID_SOCKET;
        if (placed != INVALID_SOCKET)
            mHandles.push_back(placed);
        else if (const cBaseObject* player = Find({eOBJECTTYPE_PLAYER, id}))
            mHandles.push_back(player->GetConnectionHandle());
    }
    game->Sessions().SendDataToEach(mHandles, payload, length);
}

void cGameSkillUseWorld::SendAround(cBaseObject& object, const void* payload, std::uint32_t length, bool includeSelf)
{
    cWorldServices* game = WorldServices();
    if (!game)
        return;
    if (includeSelf)
        game->Sessions().QuickSend(&object, payload, length);
    else
        game->Sessions().QuickSendExcept(&object, payload, length);
}

void cGameSkillUseWorld::SetIdle(cBaseObject& object, const char* failureFormat)
{
    auto* player = dynamic_cast<cPlayer*>(&object);
    // The order matters: the state change is tried first, and a refusal is logged only for a
    // player who is not dead. Objects other than players are left alone.
    if (!player || player->States().ChangeState(eOBJECT_STATE_IDLE) || player->GetStateDie())
        return;
    // The caller's format has to take four ints, in this order: object id, current state, stop
    // state and request rejection.
    cServerLog::WriteLog(failureFormat, static_cast<int>(player->GetObjectId()), static_cast<int>(player->States().GetState()),
                           static_cast<int>(player->States().GetStateStop()), static_cast<int>(player->States().GetRequestRejection()));
}

bool cGameSkillUseWorld::DuelLastAttack(const ObjectKey& attacker, cBaseObject& target, std::uint32_t damage,
                                        std::uint32_t& dealt)
{
    cDuelPort* duels = DUELPORT;
    // Without a duel manager the answer is false and `dealt` keeps the caller's value.
    return duels && duels->DuelLastAttack(attacker, target.GetObjectKey(), damage, dealt);
}

void cGameSkillUseWorld::OpenUserPortal(cBaseObject& caster, std::uint32_t destination)
{
    auto* player = dynamic_cast<cPlayer*>(&caster);
    if (player == nullptr)
    {
        cServerLog::WriteLog("cBaseSkillObject::AddPortal pAttacker->GetObjectType() != eOBJECTTYPE_PLAYER");
        return;
    }
    cObjectManager* objects = OBJECTMANAGER;
    // The portal is created at the caster's own map and position, under his character index.
    cUserPortal* portal = objects != nullptr ? objects->AddUserPortal(destination, player->GetCharacterIdx(),
                                                                      player->GetMapIndex(), player->GetX(),
                                                                      player->GetY())
                                             : nullptr;
    if (portal == nullptr)
        return;
    // The player keeps the portal's object id, not a pointer, and the portal is then entered in
    // the grid.
    player->MapChange().SetUserPortal(portal->GetObjectId());
    if (cGridManager* grid = GRIDMANAGER)
        grid->AddUserPortal(portal);
}
