// The game database's answers to a game master's kick, job change and timed events. An event added or ended here
// changes this channel's list and its characters at once, and the other channels hear of it through the link.
#include <algorithm>
#include <cstring>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/GameSQLDispatch.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/db/CharacterValueRecords.h"
#include "GameSrv/db/CheatRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// Gives nullptr both when there is no object manager and when the character is not found here, so
// callers test one thing. Kicked reads null as "not on this channel" and goes through the link,
// while JobChanged simply stops.
cPlayer* PlayerOf(std::int32_t characterIdx)
{
    // The sign is tested before the cast because the index is signed in the records: -1 would
    // otherwise be looked up as 4294967295.
    return OBJECTMANAGER && characterIdx > 0 ? OBJECTMANAGER->GetPlayer(static_cast<std::uint32_t>(characterIdx))
                                             : nullptr;
}

// Sends the outcomes decided in this code. A code that comes from the database goes straight to
// SendResult instead, since it need not be a value of eCheatEventResult.
void Answer(const GameResult& r, std::uint8_t protocol, eCheatEventResult code)
{
    r.game.Sessions().SendResult(r.connection, NM_CHEAT, protocol, static_cast<std::uint32_t>(code));
}

// 0x204E: the named character is acknowledged and closed here, or kicked through his channel; 15 name reply.
void Kicked(const sCharacterGmKickRecord& record, const GameResult& r)
{
    // Stays Done for both ways of kicking. For a character on another channel it therefore means
    // that the kick was handed to the link, not that it has taken effect there.
    eCheatKick code = eCheatKick::Done;
    // The order matters: a failed request or a zero index is settled before the state is looked
    // at, and a state of -1 before any player is looked up, so neither case reaches the socket or
    // the link.
    if (r.context.requestResult != 0 || record.characterIdx == 0)
        code = eCheatKick::Unknown;
    else if (record.state == -1)
        code = eCheatKick::NotInWorld;
    else if (const cPlayer* target = PlayerOf(record.characterIdx))
    {
        // The acknowledgement must go out before the close, as the connection key is of no use for
        // it afterwards.
        r.game.Sessions().SendAck(target->GetConnectionKey(), NM_CHEAT, NM_CHEAT_KICKED);
        r.game.Sessions().CloseSocketByIndex(target->GetConnectionKey());
    }
    else
        r.game.Link().SendGMKick(static_cast<std::uint32_t>(record.characterIdx));
    // The reply is sent for every outcome, with the name zeroed first and then copied from the
    // record.
    MsgCheatNameReply reply{{NM_CHEAT, NM_CHEAT_KICK_DONE}, static_cast<std::uint32_t>(code), {}};
    // The size is that of the reply's field, so the record's name must be at least as long.
    std::memcpy(reply.name, record.name, sizeof(reply.name));
    r.game.Sessions().SendData(r.session->memberIdx, &reply, sizeof(reply));
}

// 0x20ED: the character, when here, takes the job with the skills it gives.
void JobChanged(const sGmJobUpdateRecord& record, const GameResult& r)
{
    // A failed request and a character who is not here end the same way, with no log and no reply.
    cPlayer* player = r.context.requestResult == 0 ? PlayerOf(record.characterIdx) : nullptr;
    if (player == nullptr)
        return;
    // The skill rows follow the fixed record, hence sizeof(record) as their offset. The count is a
    // signed byte, and a negative one is raised to 0 first: -1 cast directly would ask for
    // 4294967295 rows.
    const std::uint32_t count = RowsHeld(r.context, sizeof(record), sizeof(GmJobSkillRow),
                                         static_cast<std::uint32_t>(std::max<std::int8_t>(record.count, 0)));
    // The rows are copied as plain 32-bit numbers, so GmJobSkillRow must stay exactly that size
    // for the row count and the copy to agree.
    std::vector<std::uint32_t> skills(count);
    // With no rows the vector's data may be null, so the copy is skipped. SetJob is still called
    // with a count of 0, and the job changes without skills.
    if (count != 0)
        std::memcpy(skills.data(), r.context.buffer + sizeof(record), count * sizeof(std::uint32_t));
    player->Experience().SetJob(static_cast<std::uint32_t>(record.job), skills.data(),
                                static_cast<std::uint8_t>(count));
}

// 0x20EF: the events to the game master (96), up to the first of an unknown influence.
void EventsListed(const sVerifyGMEventRecord& record, const GameResult& r)
{
    // A failed search is only logged and the game master gets no message, unlike an empty one,
    // which is answered with Empty.
    if (r.context.requestResult != 0)
    {
        cGameProcess::WriteLog("SQL_GAME_PROCESS_GM_EVENT_SEARCH - fail [requestResult:%d][index:%d][influenceIndex:%d]",
                               r.context.requestResult, record.rows[0].eventIdx, record.rows[0].influenceIdx);
        return;
    }
    // The rows are a member of the record here, so they start at offsetof and not after
    // sizeof(record) as in JobChanged.
    const std::uint32_t rows =
        RowsHeld(r.context, offsetof(sVerifyGMEventRecord, rows), sizeof(GMEventRow), record.count);
    if (rows == 0)
    {
        Answer(r, NM_CHEAT_EVENT_LIST_DONE, eCheatEventResult::Empty);
        return;
    }
    MsgRoot msg;
    char* payload = r.game.Sessions().GetMsgRoot(msg, r.connection, NM_CHEAT, NM_CHEAT_EVENT_LIST_DONE);
    if (payload == nullptr)
        return;
    // Counts the whole entries that fit behind the head. If 100 bytes were left and an entry took
    // 16, the division would give 6 and the last 4 bytes would stay unused.
    const std::uint32_t room = (msg.Room() - sizeof(MsgCheatEventListHead)) / sizeof(MsgCheatEventEntry);
    std::uint32_t count = 0;
    // The bound is tested before the row is read. With 5 rows and an unknown influence in the
    // third, count ends at 2 and the last two rows are not sent either. An unknown first row gives
    // a list of 0 entries, not the Empty answer.
    for (; count < std::min(rows, room) && IsEventInfluenceKnown(record.rows[count].influenceIdx); ++count)
    {
        const TimedEvent event = TimedEventOfRow(record.rows[count]);
        const MsgCheatEventEntry entry{event.eventIdx, event.influenceIdx, event.start, event.end};
        std::memcpy(payload + sizeof(MsgCheatEventListHead) + count * sizeof(entry), &entry, sizeof(entry));
    }
    // Written after the entries although it stands before them, because the loop alone decides the
    // final count.
    const MsgCheatEventListHead head{{NM_CHEAT, NM_CHEAT_EVENT_LIST_DONE}, 0, count};
    std::memcpy(payload, &head, sizeof(head));
    // The length covers only the entries written, not the room available.
    r.game.Sessions().SendPacket(msg, static_cast<std::uint32_t>(sizeof(head) + count * sizeof(MsgCheatEventEntry)));
}

// 0x20F0: the event joins this channel's list and characters, and the other channels are told (type 20).
void EventAdded(const sGMEventInsertRecord& record, const GameResult& r)
{
    if (r.context.requestResult != 0)
    {
        cGameProcess::WriteLog("SQL_GAME_PROCESS_GM_EVENT_INSERT - fail [requestResult:%d][index:%d][influenceIndex:%d]",
                               r.context.requestResult, record.eventIdx, record.influenceIdx);
        return;
    }
    // A refusal is passed on with the database's own code, and neither the link nor this channel's
    // list is touched.
    if (record.result != 0)
    {
        r.game.Sessions().SendResult(r.connection, NM_CHEAT, NM_CHEAT_EVENT_ADD_DONE,
                                     static_cast<std::uint32_t>(record.result));
        return;
    }
    if (record.eventIdx == 0)
    {
        Answer(r, NM_CHEAT_EVENT_ADD_DONE, eCheatEventResult::NoIndex);
        return;
    }
    // The record is put in the form of a list row so that a new event goes through the same
    // conversion as those shown by EventsListed.
    const TimedEvent event = TimedEventOfRow(GMEventRow{static_cast<std::uint32_t>(record.eventIdx),
                                                        static_cast<std::uint32_t>(record.influenceIdx), record.start,
                                                        record.end});
    cWorldLink& link = r.game.Link();
    link.GMEventUpdate(sGMEventUpdateMsg{{}, event.eventIdx, event.influenceIdx, event.start, event.end});
    // Done is sent only when this call succeeds. A failure is logged and ends the handler without
    // a reply.
    if (!link.PostAddGMEvent(event.eventIdx, event.influenceIdx, event.start, event.end))
    {
        cGameProcess::WriteLog("SQL_GAME_PROCESS_GM_EVENT_INSERT:PostAddGMEvent() - fail [index:%d][influenceIndex:%d]",
                               record.eventIdx, record.influenceIdx);
        return;
    }
    Answer(r, NM_CHEAT_EVENT_ADD_DONE, eCheatEventResult::Done);
}

// 0x20F1: the event leaves this channel's list and characters, and the other channels are told (type 21).
void EventEnded(const sGMEventUpdateRecord& record, const GameResult& r)
{
    if (r.context.requestResult != 0)
    {
        cGameProcess::WriteLog("SQL_GAME_PROCESS_GM_EVENT_UPDATE - fail [requestResult:%d][index:%d][retvalue:%d]",
                               r.context.requestResult, record.eventIdx, record.result);
        return;
    }
    // As in EventAdded, a refusal leaves the event running and carries the database's code to the
    // game master.
    if (record.result != 0)
    {
        r.game.Sessions().SendResult(r.connection, NM_CHEAT, NM_CHEAT_EVENT_END_DONE,
                                     static_cast<std::uint32_t>(record.result));
        return;
    }
    const auto eventIdx = static_cast<std::uint32_t>(record.eventIdx);
    const auto influenceIdx = static_cast<std::uint32_t>(record.influenceIdx);
    cWorldLink& link = r.game.Link();
    // An event is ended by its index and influence together, and the same pair goes to the other
    // channels and to this channel's own list.
    link.GMEventDelete(sGMEventDeleteMsg{{}, eventIdx, influenceIdx});
    if (!link.PostDelGMEvent(eventIdx, influenceIdx))
    {
        cGameProcess::WriteLog("SQL_GAME_PROCESS_GM_EVENT_UPDATE:PostDelGMEvent() - fail [index:%d][influenceIndex:%d]",
                               record.eventIdx, record.influenceIdx);
        return;
    }
    Answer(r, NM_CHEAT_EVENT_END_DONE, eCheatEventResult::Done);
}
} // namespace

// The handlers above have internal linkage, so this table is the only way to them: a new answer
// needs its entry here. The two event changes carry a mark of their own, the other three do not.
GAME_RESULTS(gCheatResults, ConnectionRequest<SQL_GAME_PROCESS_CHARACTER_GM_KICK_SELECT, Kicked>(),
             ConnectionRequest<SQL_GAME_PROCESS_CHARACTER_GM_JOB_UPDATE, JobChanged>(),
             ConnectionRequest<SQL_GAME_PROCESS_GM_EVENT_SEARCH, EventsListed>(),
             MarkedRequest<SQL_GAME_PROCESS_GM_EVENT_INSERT, EventAdded>(COMMONDB_GM_EVENT_INSERT),
             MarkedRequest<SQL_GAME_PROCESS_GM_EVENT_UPDATE, EventEnded>(COMMONDB_GM_EVENT_UPDATE));
