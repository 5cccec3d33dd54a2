// The progression's request: the force points' save.
#include "GameSrv/db/ExperienceRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGameRequests.h"
#include "GameSrv/db/SQLGameStmt.h"

// The ten fields follow the procedure's parameter order: characterIdx, forcePoints, the seven
// reserved values one by one, then result as the sole output. Fields are matched by position, so
// reserved[0] to reserved[6] must stay between forcePoints and result.
std::vector<SQLRequest> ExperienceRequests()
{
    using Force = sForcePointUpdateRecord;
    return {
        {SQL_GAME_PROCESS_FORCEPOINT_UPDATE, "GP_CHARACTER_FORCEPOINT_UPDATE",
         SQL_FIELDS(SQL_IN(Force, characterIdx), SQL_IN(Force, forcePoints), SQL_IN(Force, reserved[0]),
                    SQL_IN(Force, reserved[1]), SQL_IN(Force, reserved[2]), SQL_IN(Force, reserved[3]),
                    SQL_IN(Force, reserved[4]), SQL_IN(Force, reserved[5]), SQL_IN(Force, reserved[6]),
                    SQL_OUT(Force, result))},
    };
}
