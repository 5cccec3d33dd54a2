/*
 * Goes from the character to his player and on to that player's member connection to find where a
 * database result belongs.
 */
#include "GameSrv/core/database/PostingConnection.h"

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"

PerSocketContext* PostingConnection(cGameProcess& game, const PerIoContext& context, std::uint32_t characterIdx,
                                    cPlayer*& player)
{
    const cObjectManager* objects = OBJECTMANAGER;
    player = objects ? objects->GetPlayer(characterIdx) : nullptr;
    PerSocketContext* connection = player ? game.MemberConnection(player->GetConnectionKey()) : nullptr;
    // The player may by now be served on another socket than the request's.
    if (connection && connection->socket == context.socket)
        return connection;
    player = nullptr;
    return nullptr;
}
