// The game master's influences: one given to a player, or to every player near a point of his map.
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
enum class eCheatInfluenceRefusal : std::uint32_t
{
    Refused = 1, // no such player, nobody near the point, or the influence was not added
};

constexpr float AREA_RADIUS = 1600.0f;

// The influence from the game master on `target`, who is told (NM_CHEAT 80); false when it was not added.
bool Give(cGameProcess& game, cPlayer& master, cPlayer& target, std::uint32_t influenceIdx)
{
    cSkillManager* skills = SKILLMANAGER;
    if (skills == nullptr ||
        !skills->Influences().AddInfluence(master.GetObjectKey(), target.GetObjectKey(), influenceIdx, 0, 1))
        return false;
    const MsgCheatInfluenceAdded added{{NM_CHEAT, NM_CHEAT_INFLUENCE_ADDED}, influenceIdx};
    game.Sessions().SendData(target.GetConnectionKey(), &added, sizeof added);
    return true;
}

// NM_CHEAT 78 influence to a player: u32 character, u32 influence -> NM_CHEAT 80 u32 influence to him, or 79 u32 1
HandlerOutcome CheatInfluence(cGameProcess& game, const ClientRequest& request, const MsgCheatInfluenceReq& message)
{
    cPlayer* target = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(message.characterIdx) : nullptr;
    if (target == nullptr || !Give(game, *request.player, *target, message.influenceIdx))
        return Refuse(eCheatInfluenceRefusal::Refused);
    return true;
}

// NM_CHEAT 81 influence around a point: f32 x, f32 y, u32 influence -> NM_CHEAT 80 to each player within 1,600 of
// the point on the game master's map who received it, or 82 u32 1 when nobody is there
HandlerOutcome CheatAreaInfluence(cGameProcess& game, const ClientRequest& request,
                                  const MsgCheatAreaInfluenceReq& message)
{
    const cGridManager* grid = GRIDMANAGER;
    const cObjectManager* objects = OBJECTMANAGER;
    std::vector<std::uint32_t> players;
    if (grid != nullptr)
        grid->GetPlayersInRadius(message.x, message.y, request.player->GetMapIndex(), AREA_RADIUS, players, true);
    if (players.empty() || objects == nullptr)
        return Refuse(eCheatInfluenceRefusal::Refused);
    const std::uint32_t influenceIdx = message.influenceIdx;
    for (const std::uint32_t id : players)
        if (cPlayer* target = objects->GetPlayer(id))
            Give(game, *request.player, *target, influenceIdx);
    return true;
}

constexpr HandlerRow INFLUENCE_ROWS[] = {
    MakeRow<CheatInfluence>(NM_CHEAT, NM_CHEAT_INFLUENCE, 0,
                            "NM_CHEAT 78 influence: u32 character, u32 influence -> NM_CHEAT 80 u32 influence to "
                            "that player, or 79 u32 1"),
    MakeRow<CheatAreaInfluence>(NM_CHEAT, NM_CHEAT_AREA_INFLUENCE, 0,
                                "NM_CHEAT 81 influence around a point: f32 x, f32 y, u32 influence -> NM_CHEAT 80 to "
                                "each player within 1,600, or 82 u32 1"),
};
} // namespace

bool AddInfluenceHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(INFLUENCE_ROWS, error);
}
