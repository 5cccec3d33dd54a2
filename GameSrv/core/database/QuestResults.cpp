// The quests' answers: the three loads at the selection and the removal of a stale quest; taking, giving up,
// completing and rewarding a quest, each applied by the character's quest flow (player/PlayerQuestFlow.h). A
// request whose call failed, or whose records do not match what was changed, puts the bag back and closes the
// connection; a late answer is dropped.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/PlayerOf.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/db/QuestRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerQuestFlow.h"

namespace
{
// A result buffer's most quest rows.
constexpr std::uint32_t QUEST_LOAD_ROWS_MOST = 32'768 / sizeof(QuestProgressRow);

// The list follows with the per-connection pass, the save every five minutes.
void QuestsLoaded(const sCharacterLoadRecord& record, const GameResult& r)
{
    clientInfo& session = *r.session;
    // Set ahead of the checks below, so the flags and the first save time stand even when the load
    // failed or the player is gone.
    session.request.quest = 1;
    session.complete.quest = 1;
    session.questSaveTick = r.game.GetClock() + QUEST_SAVE_MS;
    cPlayer* player = PlayerOf(session.characterIdx);
    if (!player || r.context.requestResult != 0)
        return;
    // The rows are copied out of the result buffer, at most QUEST_LOAD_ROWS_MOST of them; a larger
    // count is logged and cut to what is held.
    const std::vector<QuestProgressRow> rows =
        LoadedRows<QuestProgressRow>(record, r.context, "SQL_GAME_PROCESS_QUEST_SELECT", QUEST_LOAD_ROWS_MOST);
    // LoadSlots fills the quest slots and hands back the keys it calls stale. Their removal is
    // only posted here; StaleRemoved logs how it ended.
    const std::vector<std::int32_t> stale = cQuestFlow(*player).LoadSlots(
        rows, r.game.GetServerType() == _E_ST_ID_TUTORIAL_, r.game.GetAccumTime());
    // Each stale quest goes by its own row: the character's other quests stay.
    for (const std::int32_t key : stale)
        r.game.Post<SQL_GAME_PROCESS_QUEST_REMOVE>(sQuestRemoveRecord{key, record.characterIdx});
}

void EndedLoaded(const sCharacterLoadRecord& record, const GameResult& r)
{
    cPlayer* player = PlayerOf(r.session->characterIdx);
    if (!player || r.context.requestResult != 0)
        return;
    // Cleared only once the load is known to have succeeded, so a failed one leaves the earlier
    // list alone. UINT32_MAX sets no limit of its own: the record's count and the buffer decide
    // how many rows are read.
    player->Quests().ClearEndQuests();
    for (const QuestEndRow& row :
         LoadedRows<QuestEndRow>(record, r.context, "SQL_GAME_PROCESS_QUEST_ENDLISTSELECT", UINT32_MAX))
        player->Quests().CbQuestEndListSelect(static_cast<std::uint32_t>(row.questIdx));
}

void WaitingLoaded(const sCharacterLoadRecord& record, const GameResult& r)
{
    cPlayer* player = PlayerOf(r.session->characterIdx);
    if (!player || r.context.requestResult != 0)
        return;
    player->Quests().ClearValidQuests();
    // A quest index that is refused as already present is logged and skipped; the rows after it
    // are still taken.
    for (const QuestValidRow& row :
         LoadedRows<QuestValidRow>(record, r.context, "SQL_GAME_PROCESS_QUEST_VALIDLISTSELECT", UINT32_MAX))
        if (!player->Quests().CbQuestValidListSelect(static_cast<std::uint32_t>(row.questIdx), row.validUntil))
            cGameProcess::WriteLog("Error(%d): QUEST mValidQuestMap - already exist questIdx", record.characterIdx);
}

void StaleRemoved(const sQuestRemoveRecord& record, const GameResult& r)
{
    // Works from the record alone, without the player or the session, so it gives the same log
    // line whether or not the character is still here.
    if (r.context.requestResult == 0)
        r.game.LogWriter().LogQuestEvent(7, static_cast<std::uint32_t>(record.characterIdx),
                                         static_cast<std::uint32_t>(record.questKey), "REMOVE");
    else
        cGameProcess::WriteLog("Warning! Synchronization between DB and the server error - "
                               "SQL_GAME_PROCESS_QUEST_REMOVE");
}

// The answer's fault closes the connection; true when it was applied without one.
bool Settled(const QuestItemsAnswer& answer, const GameResult& r)
{
    // An answer may be neither applied nor at fault. Then the connection stays open and the result
    // is false, so the caller sends nothing further for it.
    if (answer.fault)
        r.game.Sessions().CloseSocket(r.connection);
    return answer.applied && !answer.fault;
}

// Takes the session's quest bit: false for an answer with nothing in flight.
bool TakeQuestBit(clientInfo& session, std::uint32_t mask)
{
    // The test and the clearing go together, so one posted request lets one answer through. With
    // requestDb2 at binary 00101, an insert's answer (mask 00001) leaves 00100 and gets true; a
    // second insert answer then finds its bit clear and gets false.
    const std::uint32_t word = Word(session.requestDb2);
    if ((word & mask) == 0)
        return false;
    SetWord(session.requestDb2, word & ~mask);
    return true;
}
// Each kind of request has a bit of its own in requestDb2, so the answer to one cannot release
// another that is still in flight. Giving up by hand and automatically count as two kinds.
constexpr std::uint32_t QUEST_BIT_INSERT = 1u << 0;
constexpr std::uint32_t QUEST_BIT_REWARD = 1u << 1;
constexpr std::uint32_t QUEST_BIT_COMPLETE = 1u << 2;
constexpr std::uint32_t QUEST_BIT_DELETE = 1u << 3;
constexpr std::uint32_t QUEST_BIT_DELETEAUTO = 1u << 4;

// The bit is taken before the player is looked up, so it is released even when he is gone.
// Settled's answer is not needed here: closing the connection on a fault is all that remains to be
// done.
void Taken(const sQuestInsertRecord& record, const GameResult& r, bool byItem)
{
    if (!TakeQuestBit(*r.session, QUEST_BIT_INSERT))
        return;
    if (cPlayer* player = PlayerOf(r.session->characterIdx))
        Settled(cQuestFlow(*player).Inserted(record, r.context.requestResult, byItem, r.game.GetAccumTime()), r);
}
void TakenAtNpc(const sQuestInsertRecord& record, const GameResult& r)
{
    Taken(record, r, false);
}
void TakenByItem(const sQuestInsertRecord& record, const GameResult& r)
{
    Taken(record, r, true);
}

// A quest gone: the whole list follows with the next pass.
void GivenUp(const sQuestDeleteRecord& record, const GameResult& r, bool automatic)
{
    // The same choice of bit must be made as for the request: an automatic deletion checked
    // against QUEST_BIT_DELETE would be dropped as late, or would use up the bit of a deletion by
    // hand.
    if (!TakeQuestBit(*r.session, automatic ? QUEST_BIT_DELETEAUTO : QUEST_BIT_DELETE))
        return;
    cPlayer* player = PlayerOf(r.session->characterIdx);
    // Settled stands before the result check because it is what applies the answer and closes the
    // connection on a fault. The record's own result is asked afterwards, so a nonzero one that
    // settled without a fault does not send the list again.
    if (player && Settled(cQuestFlow(*player).Deleted(record, r.context.requestResult, automatic), r) &&
        record.result == 0)
    {
        r.session->complete.quest = 1;
        r.session->request.quest = 1;
    }
}
void Deleted(const sQuestDeleteRecord& record, const GameResult& r)
{
    GivenUp(record, r, false);
}
void DeletedAuto(const sQuestDeleteRecord& record, const GameResult& r)
{
    GivenUp(record, r, true);
}

// Follows the same steps as Taken: release the bit, find the player, let the quest flow apply the
// record. No list is asked for afterwards.
void Completed(const sQuestCompleteRecord& record, const GameResult& r)
{
    if (!TakeQuestBit(*r.session, QUEST_BIT_COMPLETE))
        return;
    if (cPlayer* player = PlayerOf(r.session->characterIdx))
        Settled(cQuestFlow(*player).Completed(record, r.context.requestResult), r);
}

void Rewarded(const sQuestRewardRecord& record, const GameResult& r)
{
    if (!TakeQuestBit(*r.session, QUEST_BIT_REWARD))
        return;
    cPlayer* player = PlayerOf(r.session->characterIdx);
    if (!player)
        return;
    // The count in the record is not taken at its word: with skillCount 5 and room for 3 rows in
    // the buffer, the span below covers 3.
    const std::uint32_t held = RowsHeld(r.context, sizeof(record), sizeof(QuestSkillRow), record.skillCount);
    // The skills are viewed in place behind the record, not copied as LoadedRows does, so the span
    // is good only as long as the context's buffer.
    const std::span<const QuestSkillRow> skills{
        reinterpret_cast<const QuestSkillRow*>(r.context.buffer + sizeof(record)), held};
    // As after a deletion, both flags are raised for the list, but here Settled alone decides.
    if (Settled(cQuestFlow(*player).Rewarded(record, skills, r.context.requestResult), r))
    {
        r.session->complete.quest = 1;
        r.session->request.quest = 1;
    }
}
} // namespace

// The functions under LoadingRequest and ConnectionRequest use r.session without a null check and
// so need a result that has a session; StaleRemoved, under ServerRequest, does not touch it.
GAME_RESULTS(gQuestResults, LoadingRequest<SQL_GAME_PROCESS_QUEST_SELECT, QuestsLoaded>(6),
             LoadingRequest<SQL_GAME_PROCESS_QUEST_ENDLISTSELECT, EndedLoaded>(7),
             LoadingRequest<SQL_GAME_PROCESS_QUEST_VALIDLISTSELECT, WaitingLoaded>(8),
             ServerRequest<SQL_GAME_PROCESS_QUEST_REMOVE, StaleRemoved>(),
             ConnectionRequest<SQL_GAME_PROCESS_QUEST_INSERT, TakenAtNpc>(),
             ConnectionRequest<SQL_GAME_PROCESS_QUEST_INSERTBYITEM, TakenByItem>(),
             ServerRequest(SQL_GAME_PROCESS_QUEST_UPDATE),
             ConnectionRequest<SQL_GAME_PROCESS_QUEST_DELETE, Deleted>(),
             ConnectionRequest<SQL_GAME_PROCESS_QUEST_DELETEAUTO, DeletedAuto>(),
             ConnectionRequest<SQL_GAME_PROCESS_QUEST_COMPLETE, Completed>(),
             ConnectionRequest<SQL_GAME_PROCESS_QUEST_REWARD, Rewarded>());
