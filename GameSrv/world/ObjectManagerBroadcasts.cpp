// Object manager services that reach every player of the server: notices, time-event quests, game-master events.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// Runs `visit` for every registered player; a null entry is logged with the caller's line.
template <class Visit>
void EachPlayer(const cObjectManager::tObjectMap<cPlayer>& players, const char* nullLine, Visit visit)
{
    for (const auto& [id, player] : players)
    {
        if (player == nullptr)
            cServerLog::WriteLog("%s", nullLine);
        else
            visit(*player);
    }
}
} // namespace

void cObjectManager::SendNotice(const void* body, std::uint32_t length) const
{
    cWorldServices* game = WorldServices();
    if (game == nullptr)
        return;
    EachPlayer(mPlayerMap, "cObjectManager::SendNotice player == NULL", [&](cPlayer& player) {
        if (player.IsGameIn())
            game->Sessions().SendData(player.GetConnectionKey(), body, length);
    });
}
