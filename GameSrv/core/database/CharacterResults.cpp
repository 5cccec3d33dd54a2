// The game database's answers of the character screen: the character list, the name check, creation, renaming,
// the deletion wait, its cancel and the deletion. Each answers the client with the procedure's own result.
#include <algorithm>
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/protocol/MessageLengths.h"
#include "GameSrv/core/requests/PreGame.h"
#include "GameSrv/protocol/UserProtocol.h"
#include "GameSrv/db/CharacterRecords.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// EVENT_RENAME and EVENT_UPDATE share the value 2, so the event number alone does not tell a
// rename from a save in the log; the text does, "Combine Rename" against "UpdateComplete".
enum eCharacterEvent : std::uint8_t
{
    EVENT_CREATE = 0,
    EVENT_DELETE = 1,
    EVENT_RENAME = 2,
    EVENT_UPDATE = 2,
    EVENT_UPDATE_OUT = 4,
    EVENT_DELETE_WAIT = 5,
    EVENT_DELETE_CANCEL = 6,
};
// A list row in this state whose deleteWait has fallen below zero is deleted by CharacterListed;
// at zero or above it is still listed with its remaining wait.
constexpr std::uint8_t DELETE_STATE_WAITING = 2;
constexpr std::uint8_t INVENTORY_DEFAULT_ITEM = 0;

// A fixed reply record to the connection.
template <class Message>
void Reply(cGameProcess& game, PerSocketContext* connection, const Message& message)
{
    // The whole struct is copied and its size sent as the packet length, so a Message must be a
    // plain record that starts with `head`. Without a message buffer the reply is silently
    // skipped.
    MsgRoot msg;
    if (char* payload = game.Sessions().GetMsgRoot(msg, connection, message.head.category, message.head.protocol))
    {
        std::memcpy(payload, &message, sizeof(message));
        game.Sessions().SendPacket(msg, sizeof(message));
    }
}

// Turns a database row into the wire entry: the plain fields are copied, and the equipment, one
// array in the row, is split into weapons and four wear groups by fixed index tables.
MsgCharacterListEntry ListEntry(const sCharacterListRow& row)
{
    MsgCharacterListEntry entry{};
    entry.characterIdx = row.characterIdx;
    std::memcpy(entry.name, row.name, sizeof(entry.name));
    entry.level = row.level;
    entry.classGroup = row.classGroup;
    entry.classVariant = row.classVariant;
    entry.job = row.job;
    entry.hair1 = row.hair1;
    entry.hair2 = row.hair2;
    entry.face = row.face;
    // The weapon set in use decides which two weapons show.
    const int first = row.activeWeapon == 0 ? 15 : 13;
    // With activeWeapon 0 these are equipItem[15] and [16], with any other value [13] and [14].
    // The values must come from the same two positions, or a weapon would show with another one's
    // value.
    entry.weapons[0] = row.equipItem[first];
    entry.weapons[1] = row.equipItem[first + 1];
    entry.weaponValues[0] = row.equipValue[first];
    entry.weaponValues[1] = row.equipValue[first + 1];
    // Each table gives, for a wire position, the index in equipItem, so its order is the order the
    // client receives. For example wear1[4] is filled from equipItem[0] and wear2[4] from
    // equipItem[17]. Reordering a table changes the packet without any compile error.
    constexpr int wear1[] = {1, 2, 3, 4, 0};
    constexpr int wear2[] = {18, 19, 20, 21, 17};
    constexpr int wear3[] = {22, 23, 24};
    constexpr int wear4[] = {5, 6, 7, 8, 9};
    for (int i = 0; i < 5; ++i)
    {
        entry.wear1[i] = row.equipItem[wear1[i]];
        entry.wear2[i] = row.equipItem[wear2[i]];
        entry.wear4[i] = row.equipItem[wear4[i]];
    }
    // This group has only three entries; running it in the loop of five above would read and write
    // past its arrays.
    for (int i = 0; i < 3; ++i)
        entry.wear3[i] = row.equipItem[wear3[i]];
    entry.slot = static_cast<std::uint8_t>(row.slot);
    entry.value144 = row.value183;
    entry.flag = row.flag == 1 ? 1 : 0;
    // The row counts seconds and the client gets milliseconds: 3600 becomes 3600000. The product
    // is 32 bits wide, so it holds waits up to 4294967 seconds.
    entry.deleteWaitMs = static_cast<std::uint32_t>(row.deleteWait) * 1000u;
    return entry;
}
} // namespace

void cGameProcess::CharacterListed(PerSocketContext* connection, clientInfo& session,
                                   const sCharacterListRecord& record, const PerIoContext& context)
{
    MsgRoot msg;
    char* payload = Sessions().GetMsgRoot(msg, connection, NM_USER, NM_USER_CHARACTER_LIST);
    if (!payload)
        return;
    // The head is kept local and copied into the payload at the end, since its count and default
    // slot are known only after the rows have been walked.
    MsgCharacterListHead head{{NM_USER, NM_USER_CHARACTER_LIST}, 0, 0, 0};
    // Two failures are joined here: requestResult tells that the request itself failed,
    // record.result that the procedure refused. Either gives the client an empty list with result
    // 1, so it is not left waiting.
    if (context.requestResult != 0 || record.result != 0)
    {
        head.result = 1;
        std::memcpy(payload, &head, sizeof(head));
        Sessions().SendPacket(msg, CharacterListLength(0));
        return;
    }
    // How many entries fit behind the head in this message; without this bound a long list would
    // be written past the payload's end.
    const std::uint32_t roomRows = (msg.Room() - sizeof(head)) / sizeof(MsgCharacterListEntry);
    // The record's count is not taken as it stands: it is limited by the rows the buffer holds, by
    // the list's maximum and by the room in the message.
    const std::uint32_t rows = RowsHeld(context, sizeof(record), sizeof(sCharacterListRow), record.count,
                                        std::min(CHARACTER_LIST_MAX_ROWS, roomRows));
    for (std::uint32_t i = 0; i < rows; ++i)
    {
        // The row is copied out because its place in the byte buffer need not be aligned for the
        // struct.
        sCharacterListRow row;
        std::memcpy(&row, context.buffer + sizeof(record) + i * sizeof(row), sizeof(row));
        if (i == 0)
            head.defaultSlot = static_cast<std::uint8_t>(row.slot);
        // A deletion whose wait has run out is carried out now, without a word to the client.
        if (row.deleteState == DELETE_STATE_WAITING && row.deleteWait < 0)
        {
            // The row's session member is the owner passed on. The later answer reaches
            // CharacterDeleted, which logs the deletion but replies only when the record's
            // `requested` is 1.
            PostCharacterDelete(*this, connection, session.memberIdx, static_cast<std::uint32_t>(row.characterIdx),
                                0);
            // The default slot came from the first row; if that is the character being deleted, it
            // falls back to 0 instead of pointing at an entry the client will not get. With a
            // first row in slot 3 that has expired, the client receives 0, not the slot of the
            // second row.
            if (head.defaultSlot == static_cast<std::uint8_t>(row.slot))
                head.defaultSlot = 0;
            continue;
        }
        const MsgCharacterListEntry entry = ListEntry(row);
        // Placed by head.count and not by i, so a skipped row leaves no gap: when the second of
        // three rows has expired, the third is written as entry 1 and the count ends at 2.
        std::memcpy(payload + sizeof(head) + head.count * sizeof(entry), &entry, sizeof(entry));
        ++head.count;
    }
    // Must follow the loop, as count and defaultSlot are final only now; the packet length is
    // taken from the same count.
    std::memcpy(payload, &head, sizeof(head));
    Sessions().SendPacket(msg, CharacterListLength(head.count));
}

void cGameProcess::CharacterInserted(PerSocketContext* connection, clientInfo& session,
                                     const sCharacterInsertRecord& record, const PerIoContext& context)
{
    // A failed request counts as -1 whatever the record says, so it can't pass for a success with
    // result 0. SendResult takes it unsigned, and the client sees 0xFFFFFFFF.
    const std::int32_t result = context.requestResult != 0 ? -1 : record.result;
    if (result == 0)
    {
        const std::string address = Inetnum(connection->addr);
        const auto characterIdx = static_cast<std::uint32_t>(record.characterIdx);
        mLogWriter.LogCharacterEvent(EVENT_CREATE, session.memberIdx, characterIdx, 1, 0, 1, 0, 0, "Inetnum(=%s)",
                          address.c_str());
        // The new character's starting items follow the record in the same buffer. They are only
        // logged here, one by one, and the number is bounded by what the buffer holds.
        const std::uint32_t items =
            RowsHeld(context, sizeof(record), sizeof(TB_INVENTORY), record.count, CHARACTER_INSERT_MAX_ITEMS);
        for (std::uint32_t i = 0; i < items; ++i)
        {
            TB_INVENTORY item;
            std::memcpy(&item, context.buffer + sizeof(record) + i * sizeof(item), sizeof(item));
            mLogWriter.LogInventoryEvent(INVENTORY_DEFAULT_ITEM, characterIdx, item, "DEFAULT_ITEMS");
        }
        // The character exists: a mail that did not go out is the operators' concern, not the client's.
        if (record.mailFailed)
            WriteLog("ERROR - %s::level-up mail failed  character(%d)", SQLCodeName(SQL_GAME_PROCESS_CHARACTER_INSERT),
                     record.characterIdx);
    }
    // Sent on success and on failure alike; the mail's outcome has no part in the result.
    Sessions().SendResult(connection, NM_USER, NM_USER_CHARACTER_INSERT, static_cast<std::uint32_t>(result));
}

void cGameProcess::CharacterDeleted(PerSocketContext* connection, clientInfo& session,
                                    const sCharacterDeleteRecord& record, const PerIoContext& context)
{
    // Reached both for a deletion the player asked for and for one posted by CharacterListed;
    // `requested` tells them apart, and only the first kind gets a reply.
    if (context.requestResult != 0 || record.result != 0)
    {
        WriteLog("FAIL - %s requestResult error : retvalue(%d) characterIdx(%d) "
                 "heroIdx(%d)",
                 SQLCodeName(SQL_GAME_PROCESS_CHARACTER_DELETE), record.result, record.row.characterIdx,
                 record.memberIdx);
        // When the request failed but record.result is still 0, -1 is sent instead, because a
        // plain 0 would tell the client that the character is gone.
        if (record.requested == 1)
            Sessions().SendResult(connection, NM_USER, NM_USER_CHARACTER_DELETE, static_cast<std::uint32_t>(
                                                                          record.result != 0 ? record.result : -1));
        return;
    }
    // Logged before `requested` is looked at, so deletions carried out after an expired wait leave
    // a trace too.
    mLogWriter.LogCharacterEvent(EVENT_DELETE, session.memberIdx, static_cast<std::uint32_t>(record.row.characterIdx),
                      static_cast<std::uint8_t>(record.row.level), static_cast<std::uint32_t>(record.row.job),
                      static_cast<std::uint8_t>(record.row.value12), static_cast<std::uint32_t>(record.row.value16),
                      static_cast<std::uint32_t>(record.row.value20), "Delete");
    // The slot goes back with the reply, so the client can tell which entry of its list to clear.
    if (record.requested == 1)
    {
        const MsgCharacterSlotResult reply{{NM_USER, NM_USER_CHARACTER_DELETE}, 0, record.slot};
        Reply(*this, connection, reply);
    }
}

void cGameProcess::CharacterUpdated(PerSocketContext* connection, clientInfo& session,
                                    const sCharacterUpdateRecord& record, const PerIoContext& context)
{
    // A forced update (the staged save's) is marked in flight; its answer lets the save go on.
    if (session.commonDb.characterUpdate)
    {
        // Both marks are cleared together, and before the result is examined, so a failed save
        // does not hold up the sequence that waits for this answer.
        session.commonDb.characterUpdate = 0;
        session.complete.characterUpdate = 0;
    }
    // Looked up by the record's index rather than the session's, and the character may no longer
    // be in the world. The pending mark is dropped on an error as well; the error itself is
    // written to the log below.
    if (cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(record.characterIdx) : nullptr)
        player->Save().ClearSavePending();
    const std::int32_t error = context.requestResult != 0 ? -1 : record.result;
    if (error != 0)
        WriteLog("%s[%u] ERROR[%d]", SQLCodeName(SQL_GAME_PROCESS_CHARACTER_UPDATE), record.characterIdx, error);
    // Only the reason eUPDATE_OUT gets its own event number, 4; saves for other reasons are logged
    // as 2 and differ by their reason text.
    const std::uint8_t event = record.reason == eUPDATE_OUT ? EVENT_UPDATE_OUT : EVENT_UPDATE;
    // A reason without a text is still logged, with its number, so a newly added reason shows up
    // as "Unknown" rather than vanishing.
    if (const char* reason = CharacterUpdateReasonText(record.reason))
        mLogWriter.LogCharacterEvent(event, session.memberIdx, record.characterIdx, record.level, record.exp,
                                     record.sxpLevel, record.sxp, record.totalSkillPoints, "UpdateComplete[%d] < %s",
                                     error, reason);
    else
        mLogWriter.LogCharacterEvent(event, session.memberIdx, record.characterIdx, record.level, record.exp,
                                     record.sxpLevel, record.sxp, record.totalSkillPoints,
                                     "UpdateComplete[%d] < Unknown(%u)", error, record.reason);
    // A level-up gets a second entry in its own log, with the client's address, beside the update
    // entry above.
    if (record.reason == eUPDATE_LEVELUP)
        mLogWriter.LogLevelUpEvent(record.characterIdx, session.memberIdx, record.level,
                                   Inetnum(connection->addr).c_str());
}

namespace
{
void NameChecked(const sCharacterNameRecord& record, const GameResult& r)
{
    // The procedure's result goes to the client unchanged; only a failed request is replaced, by
    // -1.
    r.game.Sessions().SendResult(r.connection, NM_USER, NM_USER_CHARACTER_NAME,
                      static_cast<std::uint32_t>(r.context.requestResult != 0 ? -1 : record.result));
}

void Renamed(const sCharacterRenameRecord& record, const GameResult& r)
{
    const std::int32_t result = r.context.requestResult != 0 ? -1 : record.result;
    // The level, experience and skill arguments are logged as 0 here; the entry serves to tie the
    // account and character to the rename.
    if (result == 0)
        r.game.LogWriter().LogCharacterEvent(EVENT_RENAME, r.session->memberIdx, static_cast<std::uint32_t>(record.characterIdx), 0,
                                 0, 0, 0, 0, "Combine Rename");
    r.game.Sessions().SendResult(r.connection, NM_USER, NM_USER_RENAME, static_cast<std::uint32_t>(result));
}

void DeleteWaitStarted(const sCharacterDeleteWaitRecord& record, const GameResult& r)
{
    const std::int32_t result = r.context.requestResult != 0 ? -1 : record.result;
    // Built before the result is checked, as a refusal is answered with the same message. The wait
    // is sent in milliseconds: 60 seconds become 60000.
    const MsgDeleteWait reply{{NM_USER, NM_USER_DELETE_WAIT},
                              static_cast<std::uint32_t>(result),
                              record.slot,
                              static_cast<std::uint32_t>(record.waitSeconds) * 1000u};
    // Only a wait that really started is logged; the reply below goes out in both cases.
    if (result == 0)
        r.game.LogWriter().LogCharacterEvent(
            EVENT_DELETE_WAIT, r.session->memberIdx, static_cast<std::uint32_t>(record.row.characterIdx),
            static_cast<std::uint8_t>(record.row.level), static_cast<std::uint32_t>(record.row.job),
            static_cast<std::uint8_t>(record.row.value12), static_cast<std::uint32_t>(record.row.value16),
            static_cast<std::uint32_t>(record.row.value20), "DeleteWait");
    Reply(r.game, r.connection, reply);
}

void DeleteCancelled(const sCharacterDeleteCancelRecord& record, const GameResult& r)
{
    const bool done = r.context.requestResult == 0 && record.result == 0;
    // The client learns only 0 for done or 1 for not done; the procedure's own value is kept in
    // the failure log below.
    const MsgCharacterSlotResult reply{{NM_USER, NM_USER_DELETE_CANCEL}, done ? 0u : 1u, record.slot};
    if (done)
        r.game.LogWriter().LogCharacterEvent(
            EVENT_DELETE_CANCEL, r.session->memberIdx, static_cast<std::uint32_t>(record.row.characterIdx),
            static_cast<std::uint8_t>(record.row.level), static_cast<std::uint32_t>(record.row.job),
            static_cast<std::uint8_t>(record.row.value12), static_cast<std::uint32_t>(record.row.value16),
            static_cast<std::uint32_t>(record.row.value20), "DeleteCancel");
    else
        cGameProcess::WriteLog("FAIL - %s, heroIdx(%d), retvalue(%d)", SQLCodeName(r.context.iParam),
                               record.row.characterIdx, record.result);
    Reply(r.game, r.connection, reply);
}
} // namespace

// Binds each SQL code to its handler. Creation and the combine rename share one mark, as do the
// deletion wait and its cancel, so a change to either mark touches both requests. The deletion
// itself is registered without one; CharacterListed may post several of them for a single
// connection while it walks the rows.
GAME_RESULTS(
    gCharacterResults,
    MarkedRequest<SQL_GAME_PROCESS_CHARACTER_LIST, &cGameProcess::CharacterListed>(COMMONDB_CHARACTER_LIST),
    MarkedRequest<SQL_GAME_PROCESS_CHARACTER_NAME, NameChecked>(COMMONDB_CHARACTER_NAME),
    MarkedRequest<SQL_GAME_PROCESS_CHARACTER_INSERT, &cGameProcess::CharacterInserted>(COMMONDB_CHARACTER_INSERT),
    MarkedRequest<SQL_GAME_PROCESS_CHARACTER_COMBINE_RENAME, Renamed>(COMMONDB_CHARACTER_INSERT),
    MarkedRequest<SQL_GAME_PROCESS_CHARACTER_DELETE_WAIT, DeleteWaitStarted>(COMMONDB_CHARACTER_DELETE),
    MarkedRequest<SQL_GAME_PROCESS_CHARACTER_DELETE_CANCEL, DeleteCancelled>(COMMONDB_CHARACTER_DELETE),
    ConnectionRequest<SQL_GAME_PROCESS_CHARACTER_DELETE, &cGameProcess::CharacterDeleted>(),
    ConnectionRequest<SQL_GAME_PROCESS_CHARACTER_UPDATE, &cGameProcess::CharacterUpdated>(),
    MarkedRequest<SQL_GAME_PROCESS_CHARACTER_SELECT, &cGameProcess::CharacterSelected>(COMMONDB_CHARACTER_SELECT));
