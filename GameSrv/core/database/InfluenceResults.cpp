// A character's saved influences: their load at the selection, which restores them and lists them to him, and the
// answers to their saves.
#include <span>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/db/InfluenceRequestRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
void InfluencesLoaded(const GameResult& r)
{
    r.session->complete.influenceRelease = 1;
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(r.session->characterIdx) : nullptr;
    cSkillManager* skills = SKILLMANAGER;
    if (player == nullptr || skills == nullptr)
        return;
    // Nothing of an earlier session's saves carries over.
    skills->InfluenceSaves().Forget(player->GetObjectId());
    const std::vector<InfluenceSaveRow> rows =
        LoadedRows<InfluenceSaveRow>(r.context, "SQL_GAME_PROCESS_INFLUENCE_SELECT", INFLUENCE_SELECT_MAX_ROWS);
    if (r.context.requestResult == 0 && !rows.empty())
        skills->InfluenceSaves().RestorePlayerInfluence(player->GetObjectId(), rows);
    skills->Influences().SendMsgInfluenceToPlayer(*player);
}

void InfluencesSaved(const GameResult& r)
{
    const auto& head = RecordOf<sInfluenceUpdateRecord>(r.context);
    const std::uint32_t count = head.count > 0 ? static_cast<std::uint32_t>(head.count) : 0;
    const std::uint32_t held = RowsHeld(r.context, sizeof(head), sizeof(InfluenceSaveRow), count);
    const std::span<const InfluenceSaveRow> rows(
        reinterpret_cast<const InfluenceSaveRow*>(r.context.buffer + sizeof(head)), held);
    cSkillManager* skills = SKILLMANAGER;
    if (skills != nullptr &&
        !skills->InfluenceSaves().InfluenceSaved(r.session->characterIdx, head, rows, r.context.requestResult != 0))
        r.game.Sessions().CloseSocket(r.connection);
}
} // namespace

std::vector<GameRequest> InfluenceRequestList()
{
    return {
        LoadingRequest(SQL_GAME_PROCESS_INFLUENCE_SELECT, 4, InfluencesLoaded),
        ConnectionRequest(SQL_GAME_PROCESS_INFLUENCE_UPDATE, InfluencesSaved),
    };
}
