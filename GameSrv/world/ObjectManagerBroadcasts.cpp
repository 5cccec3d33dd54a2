// Object manager services that reach every player of the server: the notices.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// Runs `visit` for every registered player; a null entry is logged with the caller's line.
template <class Visit>
void EachPlayer(const cObjectManager::tObjectMap<cBaseObject>& players, const char* nullLine, Visit visit)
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
    const cPlayerPort* players = PLAYERPORT;
    if (game == nullptr || players == nullptr)
        return;
    EachPlayer(mPlayerMap, "cObjectManager::SendNotice player == NULL", [&](const cBaseObject& player) {
        if (players->IsGameIn(player))
            game->Sessions().SendData(player.GetConnectionKey(), body, length);
    });
}
