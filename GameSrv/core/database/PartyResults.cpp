// The party's database results: the index of a party two characters formed, and the party board's answers.
#include <algorithm>
#include <cstring>
#include <string>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/core/session/SessionHost.h"
#include "GameSrv/db/PartyRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/social/PartyManager.h"
#include "common/IoContextPool.h"

namespace
{
// A failed board call ends the connection; false then.
bool Succeeded(const GameResult& r, const char* line)
{
    if (r.context.requestResult == 0)
        return true;
    // The caller's text becomes the start of the log line, followed by the character index.
    // Callers must stop on false, because the record of a failed call holds no answer.
    cGameProcess::WriteLog("%s (%u)", line, r.session->characterIdx);
    r.game.Sessions().CloseSocket(r.connection);
    return false;
}

// 0x20EA and 0x20EB: the rows behind the record, as many as the count says and the buffer holds.
template <class Record, std::uint8_t Protocol>
void SendPage(const Record& record, const GameResult& r)
{
    // Kept in a local string, so the pointer passed to Succeeded stays valid during the call.
    const std::string line = std::string("ERROR - ") + SQLCodeName(r.context.iParam);
    if (!Succeeded(r, line.c_str()) || PARTYMANAGER == nullptr)
        return;
    // Counts whole rows only. With 100 bytes behind the record and rows of 40 bytes there is room
    // for 2, and the remaining 20 bytes are ignored.
    const std::uint32_t room = (r.context.length - sizeof(Record)) / sizeof(PartyMatchRow);
    // The smallest of three limits wins: a count of 12 with room for 9 and a page of 10 gives 9
    // rows.
    const std::uint32_t count = std::min<std::uint32_t>({static_cast<std::uint16_t>(record.count), room,
                                                         PARTY_MATCH_PAGE_ROWS});
    // The rows are copied out because the buffer is plain bytes; the vector gives them the
    // alignment their type needs.
    std::vector<PartyMatchRow> rows(count);
    std::memcpy(rows.data(), r.context.buffer + sizeof(Record), count * sizeof(PartyMatchRow));
    PARTYMANAGER->MatchPage(r.session->characterIdx, Protocol, static_cast<std::uint32_t>(record.position),
                            static_cast<std::uint32_t>(record.total), rows.data(), count);
}

// One body serves both delete requests. The flag selects the log texts and which results are
// logged, and it is passed on to the manager.
template <bool automatic>
void DeleteResult(const sPartyMatchDeleteRecord& record, const GameResult& r)
{
    const auto characterIdx = static_cast<std::uint32_t>(record.characterIdx);
    if (PARTYMANAGER == nullptr)
        return;
    if (r.context.requestResult != 0)
    {
        // An automatic delete drops the entry in the manager even though the database call failed,
        // and does so before the connection is closed below.
        if (automatic)
            PARTYMANAGER->ClearMatch(characterIdx, false);
        // Called for its log line and the closing of the connection; its return value is known to
        // be false here.
        Succeeded(r, automatic ? "ERROR - SQL_GAME_PROCESS_PARTYMATCH_DELETE_AUTO IOCP_REQUEST_FAIL"
                               : "ERROR - SQL_GAME_PROCESS_PARTYMATCH_DELETE IOCP_REQUEST_FAIL");
        return;
    }
    // The two forms log different results: PARTY_MATCH_NOT_ONE is logged for a requested delete
    // only, any other nonzero result for an automatic one only. Neither case returns, so the
    // manager still gets the result.
    if (record.result == static_cast<std::int32_t>(PARTY_MATCH_NOT_ONE) && !automatic)
        cGameProcess::WriteLog("ERROR - SQL_GAME_PROCESS_PARTYMATCH_DELETE ERROR_PARTYMATCH_DEL_DB_NOTONE(=%u)",
                               PARTYMANAGER->PartyOf(characterIdx));
    else if (record.result != 0 && record.result != static_cast<std::int32_t>(PARTY_MATCH_NOT_ONE) && automatic)
        cGameProcess::WriteLog("ERROR - SQL_GAME_PROCESS_PARTYMATCH_DELETE_AUTO - matchDelete->mRetvalue == FAIL (%d)",
                               record.result);
    PARTYMANAGER->MatchDeleted(characterIdx, static_cast<std::uint32_t>(record.result), automatic);
}
void PartyInserted(const sPartyInsertRecord& answer, const GameResult& r)
{
    // The answer is const, so the index is reset in a copy. The manager is called after a failure
    // as well, and index 0 tells it that no party was made.
    sPartyInsertRecord record = answer;
    if (r.context.requestResult != 0)
        record.partyIdx = 0; // a failed call made no party
    if (PARTYMANAGER != nullptr)
        PARTYMANAGER->PartyCreated(record.partyIdx, record.kind, record.leader, record.member);
}

void MatchInserted(const sPartyMatchInsertRecord& record, const GameResult& r)
{
    // Succeeded is tested first, so a failed call closes the connection even when there is no
    // party manager.
    if (Succeeded(r, "ERROR - SQL_GAME_PROCESS_PARTYMATCH_INSERT") && PARTYMANAGER)
        PARTYMANAGER->MatchAdded(record);
}

// The manager is not told of this answer. A failed call closes the connection, while a nonzero
// result of the procedure is only logged.
void LeaderUpdated(const sPartyMatchLeaderRecord& record, const GameResult& r)
{
    if (Succeeded(r, "SQL_GAME_PROCESS_PARTYMATCH_LEADER_UPDATE IOCP_REQUEST_FAIL") && record.result != 0)
        cGameProcess::WriteLog("SQL_GAME_PROCESS_PARTYMATCH_LEADER_UPDATE (=%u,%d,%d,%d)", r.session->characterIdx,
                               record.result, record.characterIdx, record.leader);
}

void PartyIdxUpdated(const sPartyMatchPartyRecord& record, const GameResult& r)
{
    constexpr const char* FAIL = "ERROR - SQL_GAME_PROCESS_PARTYMATCH_PARTYIDX_UPDATE IOCP_REQUEST_FAIL";
    // The procedure's result is read only after Succeeded has confirmed the call; a nonzero one is
    // logged and the connection stays open.
    if (Succeeded(r, FAIL) && record.result != 0)
        cGameProcess::WriteLog("ERROR - SQL_GAME_PROCESS_PARTYMATCH_PARTYIDX_UPDATE mRetValue (=%u,%d,%d,%d)",
                               r.session->characterIdx, record.characterIdx, record.partyIdx, record.result);
}

void MatchRestored(const sPartyMatchInfoRecord& record, const GameResult& r)
{
    if (Succeeded(r, "ERROR - SQL_GAME_PROCESS_PARTYMATCH_INFOSELECT-") && PARTYMANAGER)
        PARTYMANAGER->MatchRestored(r.session->characterIdx, record);
}
} // namespace

// The party insert is a server request: its handler uses only the record, never a connection or
// session. The others are connection requests, since Succeeded needs a connection to close and a
// session to name.
GAME_RESULTS(
    gPartyResults, ServerRequest<SQL_GAME_PROCESS_PARTY_INSERT, PartyInserted>(),
    ConnectionRequest<SQL_GAME_PROCESS_PARTYMATCH_INSERT, MatchInserted>(),
    ConnectionRequest<SQL_GAME_PROCESS_PARTYMATCH_LEADER_UPDATE, LeaderUpdated>(),
    ConnectionRequest<SQL_GAME_PROCESS_PARTYMATCH_PARTYIDX_UPDATE, PartyIdxUpdated>(),
    ConnectionRequest<SQL_GAME_PROCESS_PARTYMATCH_DELETE, DeleteResult<false>>(),
    ConnectionRequest<SQL_GAME_PROCESS_PARTYMATCH_DELETE_AUTO, DeleteResult<true>>(),
    ConnectionRequest<SQL_GAME_PROCESS_PARTYMATCH_INFOSELECT, MatchRestored>(),
    ConnectionRequest<SQL_GAME_PROCESS_PARTYMATCH_SELECT, SendPage<sPartyMatchSelectRecord, NM_PARTY_MATCH_LIST>>(),
    ConnectionRequest<SQL_GAME_PROCESS_PARTYMATCH_SELECTBYALL,
                      SendPage<sPartyMatchSearchRecord, NM_PARTY_MATCH_SEARCH>>());
