// The game master's influences: one given to a player.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/core/session/ClientInfo.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
enum class eCheatInfluenceRefusal : std::uint32_t
{
    Refused = 1, // no such player, or the influence was not added
};

// NM_CHEAT 78 influence to a player: u32 character, u32 influence -> NM_CHEAT 80 u32 influence to him, or 79 u32 1
HandlerOutcome CheatInfluence(cGameProcess& game, const ClientRequest& request, const MsgCheatInfluenceReq& message)
{
    cSkillManager* skills = SKILLMANAGER;
    cPlayer* target = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(message.characterIdx) : nullptr;
    const std::uint32_t influenceIdx = message.influenceIdx;
    if (skills == nullptr || target == nullptr ||
        !skills->Influences().AddInfluence(request.player->GetObjectKey(), target->GetObjectKey(), influenceIdx, 0, 1))
        return Refuse(eCheatInfluenceRefusal::Refused);
    const MsgCheatInfluenceAdded added{{NM_CHEAT, NM_CHEAT_INFLUENCE_ADDED}, influenceIdx};
    game.Sessions().SendData(target->GetConnectionKey(), &added, sizeof added);
    return true;
}

constexpr HandlerRow INFLUENCE_ROWS[] = {
    MakeRow<CheatInfluence>(NM_CHEAT, NM_CHEAT_INFLUENCE, 0,
                            "NM_CHEAT 78 influence: u32 character, u32 influence -> NM_CHEAT 80 u32 influence to "
                            "that player, or 79 u32 1"),
};
} // namespace

bool AddInfluenceHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(INFLUENCE_ROWS, error);
}
