/*
 * Posts a player's influence changes as a database request on his connection and passes cash
 * influence events to the game log. A post without a usable connection returns false, so the
 * caller learns that nothing was sent.
 */
#include "GameSrv/skill/influence/GameInfluenceSaveLink.h"

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"

bool cGameInfluenceSaveLink::PostInfluenceUpdate(std::uint32_t playerId, const InfluenceUpdateRequest& request)
{
    cWorldServices* game = WorldServices();
    const cObjectManager* objects = OBJECTMANAGER;
    const cPlayer* player = objects != nullptr ? objects->GetPlayer(playerId) : nullptr;
    // A connection given at construction wins, and the player then need not be found. Otherwise an
    // unknown player leaves it null and the save is refused below.
    PerSocketContext* connection = mConnection;
    if (connection == nullptr && game != nullptr && player != nullptr)
        connection = game->MemberConnection(player->GetConnectionKey());
    if (connection == nullptr || game == nullptr)
        return false;
    const std::vector<std::uint8_t> bytes = request.Bytes();
    const auto length = static_cast<std::uint32_t>(bytes.size());
    return game->PostRecord(connection, SQL_GAME_PROCESS_INFLUENCE_UPDATE, bytes.data(), length, length, 0);
}

void cGameInfluenceSaveLink::LogInfCash(std::uint32_t playerId, std::uint8_t reason,
                                        std::span<const InfluenceSaveRow> rows)
{
    // Without the services the event is dropped silently.
    if (cWorldServices* game = WorldServices())
        game->LogWriter().LogInfCashEvent(playerId, reason, rows.data(), static_cast<std::uint32_t>(rows.size()));
}
