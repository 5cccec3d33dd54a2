// The progression's answers: the level-up mail to its character (logged, the new mail told) and a refused save of
// the force points, logged.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/db/ExperienceRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
void LevelUpMailPosted(const GameResult& r)
{
    const auto& record = RecordOf<sEventPostLevelUpRecord>(r.context);
    const cObjectManager* objects = OBJECTMANAGER;
    if (cPlayer* player = objects != nullptr ? objects->GetPlayer(r.session->characterIdx) : nullptr)
        player->CbEventPostLevelUp(record, r.context.requestResult);
}

void ForcePointSaved(const GameResult& r)
{
    const auto& record = RecordOf<sForcePointUpdateRecord>(r.context);
    if (r.context.requestResult != 0 || record.result == 0)
        return;
    cGameProcess::WriteLog("SQL_GAME_PROCESS_FORCEPOINT_UPDATE[%d] pUpdate->mRetValue == [%d] [%d,%d,%d,%d,%d,%d,%d,%d]",
                           record.characterIdx, record.result, record.forcePoints, record.reserved[0],
                           record.reserved[1], record.reserved[2], record.reserved[3], record.reserved[4],
                           record.reserved[5], record.reserved[6]);
}
} // namespace

std::vector<GameRequest> ExperienceRequestList()
{
    return {
        ConnectionRequest(SQL_GAME_PROCESS_EVENT_POST_INSERT_LEVELUP_MSG, LevelUpMailPosted),
        ServerRequest(SQL_GAME_PROCESS_FORCEPOINT_UPDATE, ForcePointSaved),
    };
}
