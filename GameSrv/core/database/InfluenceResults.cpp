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
// Restores a character's saved influences when he is selected and checks the answers to later
// saves. Both handlers work through SKILLMANAGER's InfluenceSaves, the load by object id and the
// save by character index. The load first forgets old saves, then restores the rows, then lists
// the influences to the player, even when the request failed or found no rows.
void InfluencesLoaded(const sCharacterLoadRecord& record, const GameResult& r)
{
    // Set ahead of every return, so that a missing player or skill manager does not leave this
    // step of the loading open.
    r.session->complete.influenceRelease = 1;
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(r.session->characterIdx) : nullptr;
    cSkillManager* skills = SKILLMANAGER;
    if (player == nullptr || skills == nullptr)
        return;
    // Nothing of an earlier session's saves carries over.
    skills->InfluenceSaves().Forget(player->GetObjectId());
    const std::vector<InfluenceSaveRow> rows =
        LoadedRows<InfluenceSaveRow>(record, r.context, "SQL_GAME_PROCESS_INFLUENCE_SELECT", INFLUENCE_SELECT_MAX_ROWS);
    if (r.context.requestResult == 0 && !rows.empty())
        skills->InfluenceSaves().RestorePlayerInfluence(player->GetObjectId(), rows);
    skills->Influences().SendMsgInfluenceToPlayer(*player);
}

void InfluencesSaved(const sInfluenceUpdateRecord& record, const GameResult& r)
{
    // A negative count is taken as 0, since the cast would turn it into a huge number of rows.
    const std::uint32_t count = record.count > 0 ? static_cast<std::uint32_t>(record.count) : 0;
    const std::uint32_t held = RowsHeld(r.context, sizeof(record), sizeof(InfluenceSaveRow), count);
    const std::span<const InfluenceSaveRow> rows(
        reinterpret_cast<const InfluenceSaveRow*>(r.context.buffer + sizeof(record)), held);
    // A false from InfluenceSaved closes the connection; without a skill manager the answer is
    // dropped.
    cSkillManager* skills = SKILLMANAGER;
    if (skills != nullptr &&
        !skills->InfluenceSaves().InfluenceSaved(r.session->characterIdx, record, rows, r.context.requestResult != 0))
        r.game.Sessions().CloseSocket(r.connection);
}
} // namespace

GAME_RESULTS(gInfluenceResults, LoadingRequest<SQL_GAME_PROCESS_INFLUENCE_SELECT, InfluencesLoaded>(4),
             ConnectionRequest<SQL_GAME_PROCESS_INFLUENCE_UPDATE, InfluencesSaved>());
