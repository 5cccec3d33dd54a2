// The PvP event's database results: a field server's registrations and withdrawals, the PvP points' save, and on a
// PvP server the registrations drawn into teams (then cleared) and the clear's outcome.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/PlayerOf.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/db/PvPRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/PvPProtocol.h"
#include "GameSrv/world/PVPManager.h"

namespace
{
// Whatever the draw made of it, the selection's registrations are dropped: the next event starts afresh.
void RegistrationsSelected(const sPvPUserSelectRecord& record, const GameResult& r)
{
    cPVPManager* pvp = PVPMANAGER;
    if (pvp != nullptr && r.context.requestResult == 0)
    {
        const std::uint32_t held = RowsHeld(r.context, sizeof(record), sizeof(PvPUserRow), record.count);
        if (held < record.count)
            cGameProcess::WriteLog("BUFFER OVER - SQL_GAME_PROCESS_PVP_USER_SELECT::[offset:%d][rowCount:%d]",
                                   r.context.offset, record.count);
        pvp->TeamDivision(record, reinterpret_cast<const PvPUserRow*>(r.context.buffer + sizeof(record)), held);
    }
    r.game.PostRequest<SQL_GAME_PROCESS_PVP_USER_CLEAR>(
        nullptr, sPvPUserClearRecord{record.pvpChannel, record.minLevel, record.maxLevel, -1});
}

void RegistrationsCleared(const sPvPUserClearRecord& record, const GameResult& r)
{
    if (r.context.requestResult != 0 || record.result != 0)
        cGameProcess::WriteLog("SQL_GAME_PROCESS_PVP_USER_CLEAR clear->retvalue[%d,%d,%d,%d] != 0", record.result,
                               record.pvpChannel, record.minLevel, record.maxLevel);
}

void PvPPointsSaved(const sPvPPointUpdateRecord& record, const GameResult& r)
{
    if (r.context.requestResult == 0 && record.result != 0)
        cGameProcess::WriteLog("SQL_GAME_PROCESS_FORCEPOINT_UPDATE[%d] pUpdate->mRetValue == [%d] [%d]",
                               record.characterIdx, record.result, record.pvpPoints);
}

// A registration or a withdrawal the database refused leaves the ready list as it was.
template <bool Register, class Record>
void ReadyAnswered(const Record& record, const GameResult& r)
{
    cPlayer* player = PlayerOf(r.session->characterIdx);
    if (player == nullptr)
        return;
    const bool done = r.context.requestResult == 0 && record.result == 0;
    if (cPVPManager* pvp = PVPMANAGER; done && pvp != nullptr)
    {
        if constexpr (Register)
            pvp->AddReadyPlayer(*player);
        else
            pvp->DelReadyPlayer(*player);
    }
    r.game.Sessions().SendResult(r.connection, NM_PVP, Register ? NM_PVP_READY_ACK : NM_PVP_READY_CANCEL_ACK,
                                 done ? 0 : 1);
}
} // namespace

GAME_RESULTS(gPvPResults, ServerRequest<SQL_GAME_PROCESS_PVP_USER_SELECT, RegistrationsSelected>(),
             ServerRequest<SQL_GAME_PROCESS_PVP_USER_CLEAR, RegistrationsCleared>(),
             ServerRequest<SQL_GAME_PROCESS_PVPPOINT_UPDATE, PvPPointsSaved>(),
             ConnectionRequest<SQL_GAME_PROCESS_PVP_USER_INSERT, ReadyAnswered<true, sPvPUserInsertRecord>>(),
             ConnectionRequest<SQL_GAME_PROCESS_PVP_USER_DELETE, ReadyAnswered<false, sPvPUserDeleteRecord>>());
