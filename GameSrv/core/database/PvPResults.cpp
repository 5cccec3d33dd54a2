// The PvP event's database results on a PvP server: the registrations drawn into teams, and the clear at the start.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/db/PvPRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/world/PVPManager.h"

namespace
{
// A failed selection draws nobody: the event waits for its end without teams.
void RegistrationsSelected(const sPvPUserSelectRecord& record, const GameResult& r)
{
    cPVPManager* pvp = PVPMANAGER;
    if (pvp == nullptr || r.context.requestResult != 0)
        return;
    const std::uint32_t held = RowsHeld(r.context, sizeof(record), sizeof(PvPUserRow), record.count);
    if (held < record.count)
        cGameProcess::WriteLog("BUFFER OVER - SQL_GAME_PROCESS_PVP_USER_SELECT::[offset:%d][rowCount:%d]",
                               r.context.offset, record.count);
    pvp->TeamDivision(record, reinterpret_cast<const PvPUserRow*>(r.context.buffer + sizeof(record)), held);
}

void RegistrationsCleared(const sPvPUserClearRecord& record, const GameResult& r)
{
    if (r.context.requestResult != 0)
        cGameProcess::WriteLog("SQL_GAME_PROCESS_PVP_USER_CLEAR ERROR[%d][%d]",
                               static_cast<std::int32_t>(r.context.requestResult), record.pvpChannel);
}
} // namespace

GAME_RESULTS(gPvPResults, ServerRequest<SQL_GAME_PROCESS_PVP_USER_SELECT, RegistrationsSelected>(),
             ServerRequest<SQL_GAME_PROCESS_PVP_USER_CLEAR, RegistrationsCleared>());
