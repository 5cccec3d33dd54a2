// The progression's answer: a refused save of the force points, logged.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/db/ExperienceRecords.h"
#include "GameSrv/db/SQLCodes.h"

namespace
{
void ForcePointSaved(const sForcePointUpdateRecord& record, const GameResult& r)
{
    // A result of 0 is success. A failed request returns here too, because its record holds no
    // answer of the procedure; what remains to log is a refusal by the procedure itself.
    if (r.context.requestResult != 0 || record.result == 0)
        return;
    cGameProcess::WriteLog("SQL_GAME_PROCESS_FORCEPOINT_UPDATE[%d] pUpdate->mRetValue == [%d] [%d,%d,%d,%d,%d,%d,%d,%d]",
                           record.characterIdx, record.result, record.forcePoints, record.reserved[0],
                           record.reserved[1], record.reserved[2], record.reserved[3], record.reserved[4],
                           record.reserved[5], record.reserved[6]);
}
} // namespace

// At server scope r.session and r.connection are null, so ForcePointSaved must keep to the record
// and the context.
GAME_RESULTS(gExperienceResults, ServerRequest<SQL_GAME_PROCESS_FORCEPOINT_UPDATE, ForcePointSaved>());
