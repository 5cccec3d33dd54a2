// The event mails' answers: a prize mail (NM_CHAT 25 to the game master who wrote it), the internet-cafe gifts and
// the level-up mails; each written mail is told to its receiver. Each answer is taken only while its own mail is
// in flight; a failed one is logged.
#include <algorithm>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/PostArrival.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/db/EventPostRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/EventPostsInFlight.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ChatProtocol.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/core/database/PlayerOf.h"

namespace
{
// Answers the game master who posted the mail, then tells the receiver. It runs at connection
// scope, so r.session is the poster's session, while the record names the receiver.
void PrizeWritten(const sEventPrizePostRecord& record, const GameResult& r)
{
    cPlayer* player = PlayerOf(r.session->characterIdx);
    // The player is looked up first, so EndPrize is not called for a character that has left. When
    // either test fails, the answer is dropped without a reply or an arrival notice.
    if (!player || !cEventPostsInFlight::Instance().EndPrize(r.session->characterIdx, r.context.socket))
        return;
    // When the request itself failed, the record's result does not count and 1 is sent instead:
    // requestResult 5 with record.result 0 gives 1. Otherwise the procedure's own result goes out
    // unchanged.
    const std::uint32_t result = r.context.requestResult != 0 ? 1 : static_cast<std::uint32_t>(record.result);
    const MsgEventPrizePostResult reply{{NM_CHAT, NM_CHAT_EVENT_PRIZE_POST_RESULT}, result, record.value};
    r.game.Sessions().SendData(player->GetConnectionKey(), &reply, sizeof(reply));
    if (result == 0)
        TellPostArrival(r.game, static_cast<std::uint32_t>(record.receiverIdx));
}

void CafeGiftsWritten(const sEventCafePostRecord& record, const GameResult& r)
{
    cPlayer* player = PlayerOf(r.session->characterIdx);
    if (!player)
        return;
    // Two kinds of failure meet here: the request did not run, or it ran and the procedure refused
    // it. The log carries both values so that they can be told apart.
    if (r.context.requestResult != 0 || record.result != 0)
    {
        cGameProcess::WriteLog("cPlayer::CbEventPcBangPostWrite insert->mRetvalue != 0 [%d,%d,%u]",
                               record.characterIdx, record.result, r.context.requestResult);
        return;
    }
    TellPostArrival(r.game, static_cast<std::uint32_t>(record.characterIdx));
}

void LevelUpMailsWritten(const sEventLevelUpPostRecord& record, const GameResult& r)
{
    if (!PlayerOf(r.session->characterIdx) ||
        !cEventPostsInFlight::Instance().EndLevelUp(r.session->characterIdx, r.context.socket))
        return;
    // This must come before the entries are read, since a failed request leaves no results in them
    // to trust.
    if (r.context.requestResult != 0)
    {
        cGameProcess::WriteLog("ERROR(%u) - cPlayer::CbEventPostLevelUp - CHARACTER_IDX(=%d), (level:%d) "
                               "(requstResult:%u)",
                               r.context.requestResult, record.characterIdx, record.level,
                               r.context.requestResult);
        return;
    }
    // The count comes from the record, so it is cut to the array's size before it bounds the loop.
    const std::uint32_t count = std::min<std::uint32_t>(record.count, EVENT_LEVELUP_ENTRIES);
    // A failed entry is logged and the loop goes on to the next one.
    for (std::uint32_t i = 0; i < count; ++i)
        if (record.entries[i].result != 0)
            cGameProcess::WriteLog("ERROR(%d) - cPlayer::CbEventPostLevelUp - CHARACTER_IDX(=%d), (level:%d) "
                                   "(eventType:%d)",
                                   record.entries[i].result, record.characterIdx, record.level,
                                   record.entries[i].kind);
    // One notice covers the whole batch, however many entries it has; a count of 0 sends none.
    if (count > 0)
        TellPostArrival(r.game, static_cast<std::uint32_t>(record.characterIdx));
}
} // namespace

// A receiver found in this process is told on its own connection. For one that is not found, the
// index goes over the link.
void TellPostArrival(cGameProcess& game, std::uint32_t receiverIdx)
{
    if (cPlayer* receiver = PlayerOf(receiverIdx))
        game.Sessions().SendAck(receiver->GetConnectionKey(), NM_CHAT, NM_CHAT_POST_ARRIVAL);
    else
        game.Link().SendPostArrival(receiverIdx);
}

// None of the three has a bit in a session word, so TakeInFlightBit lets their answers through;
// the prize and level-up functions make their own in-flight test.
GAME_RESULTS(gEventPostResults, ConnectionRequest<SQL_GAME_PROCESS_EVENT_PCBANG_POST_INSERT, CafeGiftsWritten>(),
             ConnectionRequest<SQL_GAME_PROCESS_EVENT_PRIZE_POST_INSERT, PrizeWritten>(),
             ConnectionRequest<SQL_GAME_PROCESS_EVENT_POST_INSERT_LEVELUP_MSG, LevelUpMailsWritten>());
