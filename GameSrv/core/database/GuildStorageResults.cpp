// The guild storage's answers: the list (NM_NPC 60) with its bad rows deleted, the log (71), the moves (62, 65) and
// the money (68, 70). A confirmed change is told to the storage's viewers and mirrored; a refused one puts the
// member's memory back. A failed request, or an answer memory cannot take, closes the connection.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/core/database/GameSQLDispatch.h"
#include "GameSrv/core/session/SessionHost.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/GuildStorageRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/GuildStorage.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/GuildStorageProtocol.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/social/GuildMessages.h"
#include "GameSrv/social/GuildSync.h"
#include "GameSrv/world/ObjectManager.h"
#include "common/IoContextPool.h"

namespace
{

// Settles finished guild storage requests: the player's memory takes the answer first, then the
// client and the guild hear of it. The handlers for the list, the moves, the money and the finance
// pass the record and the request's result to the player's GuildStorage inside RunPlayerResult,
// and go on when that returns true and the answer is marked applied. They then reply to the member
// and, for a stored change, call GUILDMANAGER with the values from the answer. The log listing
// changes no player memory and builds its reply straight from the rows. Both listings read one
// buffer layout, a sGuildListRecord with its rows packed behind it.
cPlayer* PlayerOf(const GameResult& r)
{
    return OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(r.session->characterIdx) : nullptr;
}

// The rows behind a list record: no more than its count says and its buffer holds.
template <class Row>
std::uint32_t RowsHeld(const sGuildListRecord& record, const PerIoContext& context)
{
    // The size test comes before the subtraction because the difference is unsigned: a buffer
    // shorter than the header would otherwise wrap to a huge row count. With a header of 16 bytes
    // and rows of 100, for example, an offset of 250 leaves 234 bytes, which is 2 whole rows; a
    // count of 5 is then cut to 2, and the partial third row is ignored.
    const std::uint32_t first = sizeof(sGuildListRecord);
    const std::uint32_t held = context.offset > first ? (context.offset - first) / sizeof(Row) : 0;
    return std::min(record.count, held);
}

// The pointer leads into the request's own buffer, so it holds no copy and must not be kept after
// the handler returns. It says nothing about how many rows are there: pair it with RowsHeld for
// the same Row type.
template <class Row>
const Row* RowsOf(const PerIoContext& context)
{
    return reinterpret_cast<const Row*>(context.buffer + sizeof(sGuildListRecord));
}

// Sends a complete message whose first two bytes are the category and the protocol, so the payload
// must be at least two bytes long. When GetMsgRoot gives no frame, nothing is sent and the caller
// is not told.
void Send(const GameResult& r, const void* payload, std::size_t length)
{
    MsgRoot msg;
    const auto* bytes = static_cast<const std::uint8_t*>(payload);
    // The frame's payload starts with the category and protocol, which the message carries too.
    if (char* frame = r.game.Sessions().GetMsgRoot(msg, r.connection, bytes[0], bytes[1]))
    {
        // The copy begins at the frame's first byte, so length has to count the message head as
        // well as what follows it.
        std::memcpy(frame, bytes, length);
        r.game.Sessions().SendPacket(msg, static_cast<std::uint32_t>(length));
    }
}

// The record is zeroed before the copy, so that a field CopyInventoryRecord does not set reaches
// the client as zero and not as leftover stack bytes.
ItemWireRecord Wire(const TB_INVENTORY& item)
{
    ItemWireRecord wire{};
    CopyInventoryRecord(&wire, &item);
    return wire;
}

// The grade written to the log is the one the character's memory holds when the answer arrives;
// the database record plays no part in it.
void GuildEvent(const GameResult& r, const cPlayer& player, std::uint32_t guildIdx, const std::string& text)
{
    r.game.LogWriter().LogGuildEvent(player.GetCharacterIdx(), guildIdx, player.Character().GetExrInfo().guildGrade,
                                     text.c_str());
}

// The text is cut at 255 characters, since snprintf keeps the last of the 256 bytes for the
// terminator. Each argument must fit its conversion in the format, because the format is passed on
// as a plain pointer.
template <class... Args>
std::string Format(const char* format, Args... args)
{
    char text[256];
    std::snprintf(text, sizeof(text), format, args...);
    return text;
}

// The rows are judged by the player's GuildStorage and the outcome is then handled here in a fixed
// order: missing guild, warning line, deletion of refused rows, reply. The reply does not wait for
// the deletions to be answered.
void StorageListed(const sGuildListRecord& record, const GameResult& r)
{
    cPlayer* player = PlayerOf(r);
    if (!player)
        return;
    // The guild may not be held here. The size is then 0 and Listed still runs, so that the
    // player's memory gets the answer to its request before the refusal is sent below.
    const cGuild* guild = GUILDMANAGER ? GUILDMANAGER->FindGuild(static_cast<std::uint32_t>(record.guildIdx)) : nullptr;
    const std::uint32_t size = guild ? guild->Keep(5) : 0;
    GuildListAnswer answer;
    const bool applied =
        RunPlayerResult(r.game, r.connection, "SQL_GAME_PROCESS_GUILDINVEN_SELECT", r.session->characterIdx,
                        [&]
                        {
                            // The answer is captured by reference because the callable hands back
                            // just the fault; the shown and refused rows are needed after
                            // RunPlayerResult has returned. The row count passed in is the clamped
                            // one, so Listed cannot walk past the bytes the buffer holds.
                            answer = player->GuildStorage().Listed(record, RowsOf<TB_INVENTORY>(r.context),
                                                                   RowsHeld<TB_INVENTORY>(record, r.context), size,
                                                                   r.context.requestResult);
                            return answer.fault;
                        });
    if (!applied || !answer.applied)
        return;
    // This return has to stay ahead of the delete loop. Without a guild the rows were judged
    // against a size of 0, and deleting on that judgement could cost the guild its items.
    if (!guild)
    {
        r.game.Sessions().SendResult(r.connection, NM_NPC, NM_NPC_GUILD_SELECT_RESULT, 2);
        return;
    }
    // Rows counted here are reported in one line; the deletions below are driven by the refused
    // list alone.
    if (answer.beyondSize + answer.outside > 0)
        cGameProcess::WriteLog("WARNING - SQL_GAME_PROCESS_GUILDINVEN_SELECT(=%d,%d,%d).", record.guildIdx,
                               RowsHeld<TB_INVENTORY>(record, r.context), size);
    for (const auto& [warning, row] : answer.refused)
        r.game.RequestInventoryDelete(r.connection, static_cast<std::uint32_t>(warning), player->GetCharacterIdx(),
                                      row);
    // One block holds the head and the records behind it. An empty storage still gets a reply,
    // made of the head with a count of 0.
    std::vector<char> reply(sizeof(MsgGuildSelectResult) + answer.shown.size() * sizeof(ItemWireRecord));
    const MsgGuildSelectResult head{{NM_NPC, NM_NPC_GUILD_SELECT_RESULT}, 0, guild->Info().money,
                                    static_cast<std::uint32_t>(answer.shown.size())};
    std::memcpy(reply.data(), &head, sizeof(head));
    for (std::size_t i = 0; i < answer.shown.size(); ++i)
    {
        // Each record is built as a local and copied in bytewise, because its place in the reply
        // need not be aligned for the type.
        const ItemWireRecord wire = Wire(answer.shown[i]);
        std::memcpy(reply.data() + sizeof(head) + i * sizeof(wire), &wire, sizeof(wire));
    }
    Send(r, reply.data(), reply.size());
}

// The player is looked up just to make sure the character is still here. The reply is the head, a
// 32-bit count and then the lines, so line i starts at the size of the head plus 4 plus i times
// the size of a GuildLogWire.
void LogListed(const sGuildListRecord& record, const GameResult& r)
{
    if (!PlayerOf(r))
        return;
    if (r.context.requestResult != 0)
    {
        cGameProcess::WriteLog("SQL_GAME_PROCESS_GUILDLOG_SELECT(%d,%d)", r.session->characterIdx, record.guildIdx);
        r.game.Sessions().CloseSocket(r.connection);
        return;
    }
    // The clamped count sizes the reply, is written into it and bounds the loop. Sending
    // record.count in its place could announce more lines than follow.
    const std::uint32_t count = RowsHeld<GuildLogEntry>(record, r.context);
    std::vector<char> reply(sizeof(MsgHead) + sizeof(std::uint32_t) + count * sizeof(GuildLogWire));
    const MsgHead head{NM_NPC, NM_NPC_GUILD_LOG_LIST};
    std::memcpy(reply.data(), &head, sizeof(head));
    std::memcpy(reply.data() + sizeof(head), &count, sizeof(count));
    const GuildLogEntry* rows = RowsOf<GuildLogEntry>(r.context);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const GuildLogEntry row = rows[i];
        GuildLogWire line{};
        line.time = CalendarSeconds(row.time);
        std::memcpy(line.name, row.name, sizeof(line.name));
        // The terminator at index 16 limits the name to 16 characters, whatever the stored bytes
        // hold.
        line.name[16] = 0;
        line.kind = static_cast<std::uint8_t>(row.kind);
        line.value1 = row.value1;
        line.value2 = row.value2;
        line.value3 = row.value3;
        line.value4 = row.value4;
        std::memcpy(reply.data() + sizeof(head) + sizeof(count) + i * sizeof(line), &line, sizeof(line));
    }
    Send(r, reply.data(), reply.size());
}

// In the answer, items[0] is the moved item and items[1] the one it changed places with. An idx of
// 0 in items[1] means the target held nothing, and the log then has one line, not two.
void StorageMoved(const sGuildInvenMoveRecord& record, const GameResult& r)
{
    cPlayer* player = PlayerOf(r);
    if (!player)
        return;
    GuildMoveAnswer answer;
    const bool applied = RunPlayerResult(r.game, r.connection, "SQL_GAME_PROCESS_GUILDINVEN_MOVE",
                                         r.session->characterIdx, [&] {
                                             answer = player->GuildStorage().Moved(record, r.context.requestResult);
                                             return answer.fault;
                                         });
    if (!applied || !answer.applied)
        return;
    const std::uint32_t guildIdx = static_cast<std::uint32_t>(record.guildIdx);
    // A result of 0 means the database stored the move. The inventory log is written for that case
    // alone, so it does not show moves that were refused.
    if (answer.result == 0)
    {
        r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_CHANGE, player->GetCharacterIdx(), answer.items[0],
                                             "GUILD-MOVE:MOVE(%d) FROM(%d)", record.guildIdx, record.from);
        if (answer.items[1].idx > 0)
            r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_CHANGE, player->GetCharacterIdx(), answer.items[1],
                                                 "GUILD-MOVE:SWAP(%d,%d,%d)", record.guildIdx, answer.items[0].idx,
                                                 answer.items[0].slot);
    }
    // A refused move is answered with this message too: the client gets the result code with both
    // records as the answer carries them.
    const MsgGuildMoveResult reply{{NM_NPC, NM_NPC_GUILD_MOVE_RESULT},
                                   static_cast<std::uint32_t>(answer.result),
                                   {Wire(answer.items[0]), Wire(answer.items[1])}};
    Send(r, &reply, sizeof(reply));
    if (answer.result != 0 || !GUILDMANAGER)
        return;
    // The member has his reply by now and the move is stored, so a failed post is logged for the
    // guild and undoes nothing.
    GUILDMANAGER->SendGuildInvenMove(guildIdx, player->GetCharacterIdx(), answer.items[0], answer.items[1]);
    if (!GUILDMANAGER->PostGuildInvenMove(guildIdx, player->GetCharacterIdx(), answer.items[0], answer.items[1]))
        GuildEvent(r, *player, guildIdx, "FAIL - PostGuildInvenMove()");
}

// Differs from StorageMoved in handling a single item with a direction, and in carrying the guild
// log line that the request wrote along with the move.
void StorageMoved2(const sGuildInvenMove2Record& record, const GameResult& r)
{
    cPlayer* player = PlayerOf(r);
    if (!player)
        return;
    GuildMove2Answer answer;
    const bool applied = RunPlayerResult(r.game, r.connection, "SQL_GAME_PROCESS_GUILDINVEN_MOVE2",
                                         r.session->characterIdx, [&] {
                                             answer = player->GuildStorage().Moved2(record, r.context.requestResult);
                                             return answer.fault;
                                         });
    if (!applied || !answer.applied)
        return;
    const std::uint32_t guildIdx = static_cast<std::uint32_t>(record.guildIdx);
    const std::uint32_t characterIdx = player->GetCharacterIdx();
    if (answer.result == 0)
    {
        // The direction decides which end the log names: 0 writes record.to, any other value
        // writes record.from.
        if (record.direction == 0)
            r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_CHANGE, characterIdx, answer.item,
                                                 "GUILD-MOVE2:DELETE(%d) TO(%d)", record.guildIdx, record.to);
        else
            r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_CHANGE, characterIdx, answer.item,
                                                 "GUILD-MOVE2:(%d) FROM(%d)", record.guildIdx, record.from);
    }
    // The starting slot in the reply comes from the answer, not from the record; the calls to
    // GUILDMANAGER below use the same value, so the member and the others are told the same.
    const MsgGuildMove2Result reply{{NM_NPC, NM_NPC_GUILD_MOVE2_RESULT}, static_cast<std::uint32_t>(answer.result),
                                    answer.from, Wire(answer.item)};
    Send(r, &reply, sizeof(reply));
    if (answer.result != 0 || !GUILDMANAGER)
        return;
    // The pointer leads into the record and is good for the length of this call. A failed log
    // insert gives null, and the move is still passed on without a line.
    const GuildLogEntry* line = record.logResult == 0 ? &record.log : nullptr;
    const auto direction = static_cast<std::uint8_t>(record.direction);
    GUILDMANAGER->SendGuildInvenMove2(guildIdx, characterIdx, direction, answer.from, answer.item, line);
    if (!GUILDMANAGER->PostGuildInvenMove2(guildIdx, characterIdx, direction, answer.from, answer.item, line))
        GuildEvent(r, *player, guildIdx, "FAIL - PostGuildInvenMove2()");
}

// One request serves both ways of moving money, and the sign of the amount tells them apart: above
// 0 is a deposit, anything else is answered as a withdrawal.
void MoneyAnswered(const sGuildDepositRecord& record, const GameResult& r)
{
    cPlayer* player = PlayerOf(r);
    if (!player)
        return;
    GuildMoneyAnswer answer;
    const bool applied = RunPlayerResult(r.game, r.connection, "SQL_GAME_PROCESS_GUILD_DEPOSIT",
                                         r.session->characterIdx, [&] {
                                             answer =
                                                 player->GuildStorage().MoneyAnswered(record, r.context.requestResult);
                                             return answer.fault;
                                         });
    if (!applied || !answer.applied)
        return;
    const std::uint32_t guildIdx = static_cast<std::uint32_t>(record.guildIdx);
    const std::uint32_t characterIdx = player->GetCharacterIdx();
    // The reply goes out for success and refusal alike, ahead of the purse notice, with the
    // guild's money as the record gives it.
    const MsgGuildMoneyResult reply{
        {NM_NPC, record.amount > 0 ? NM_NPC_GUILD_DEPOSIT_RESULT : NM_NPC_GUILD_WITHDRAW_RESULT},
        static_cast<std::uint32_t>(answer.result), record.amount, record.guildMoney};
    Send(r, &reply, sizeof(reply));
    // The purse moved in the request's transaction (or was given back in memory): the character is told.
    const std::int64_t moved = answer.result == 0 ? -std::int64_t{record.amount} : answer.purseChange;
    // For example, a stored deposit of 500 gives -500 for the purse, and a stored withdrawal of
    // -300 gives +300. After a refusal the change is what the answer gave back, such as +500 for
    // the failed deposit, or 0, which sends no notice.
    if (moved != 0)
        player->MoneyNotices().Notice(MsgMoneyNotice{{NM_PLAYER, NM_PLAYER_MONEY},
                                                     player->Purse().Money(),
                                                     eOBJECTTYPE_PLAYER,
                                                     static_cast<std::int32_t>(moved)});
    // A refusal ends in this branch, so neither the viewers nor the mirrors hear of an amount that
    // was not stored.
    if (answer.result != 0)
    {
        // The RESTORE line is written just when the refusal changed the purse in memory, so that
        // the deposit log accounts for the money coming back.
        if (answer.purseChange != 0)
            r.game.LogWriter().LogDepositEvent(
                record.purseBefore, record.purseAfter, characterIdx,
                Format("RESTORE - SQL_GAME_PROCESS_GUILD_DEPOSIT::%d:%d", record.guildIdx, record.amount).c_str());
        GuildEvent(r, *player, guildIdx,
                   Format("FAIL - SQL_GAME_PROCESS_GUILD_DEPOSIT retvalue(%d,%d,%u)", answer.result, record.amount,
                          record.guildMoney));
        cGameProcess::WriteLog("SQL_GAME_PROCESS_GUILD_DEPOSIT - retvalue(%u,%d,%d,%u,%d)", characterIdx,
                               record.guildIdx, record.amount, record.guildMoney, answer.result);
        return;
    }
    r.game.LogWriter().LogMoneyEvent(characterIdx, static_cast<std::uint32_t>(record.guildIdx),
                                     player->Purse().Money(), "GUILD-DEPOSIT(%d,%d)", record.guildIdx, record.amount);
    GuildEvent(r, *player, guildIdx,
               Format("SUCCESS - SQL_GAME_PROCESS_GUILD_DEPOSIT(%d,%d,%u)", record.guildIdx, record.amount,
                      record.guildMoney));
    // The log line is optional. When its insert failed, the gap is noted and the new total is
    // still sent and posted, with a null line.
    const GuildLogEntry* line = record.logResult == 0 ? &record.log : nullptr;
    if (!line)
        cGameProcess::WriteLog("SQL_GAME_PROCESS_GUILD_DEPOSIT(%u,%d,%d) - logData is null", characterIdx,
                               record.guildIdx, record.amount);
    if (!GUILDMANAGER)
        return;
    GUILDMANAGER->SendGuildInvenMoney(guildIdx, record.amount, record.guildMoney, line);
    if (!GUILDMANAGER->PostGuildMoney(guildIdx, record.amount, record.guildMoney, line))
        GuildEvent(r, *player, guildIdx, "FAIL - PostGuildMoney()");
}

// The master's withdrawal from the finance: a failed request only logs (the transaction changed nothing).
void FinanceTaken(const sGuildFinanceGetRecord& record, const GameResult& r)
{
    // The finance answer passes through several exits. The order matters: memory first, then the
    // failed request, the refusal, the purse and last the guild's own record.
    cPlayer* player = PlayerOf(r);
    if (!player)
        return;
    GuildFinanceAnswer answer;
    const bool applied = RunPlayerResult(r.game, r.connection, "SQL_GAME_PROCESS_GUILD_FINANCE_GET",
                                         r.session->characterIdx, [&] {
                                             answer = player->GuildStorage().FinanceAnswered(
                                                 record, r.context.requestResult);
                                             return answer.fault;
                                         });
    if (!applied || !answer.applied)
        return;
    const std::uint32_t guildIdx = static_cast<std::uint32_t>(record.guildIdx);
    // This is tested after FinanceAnswered has run, so the player's GuildStorage has seen the
    // failure too. The client gets no message on this path, nor on the refusal below.
    if (r.context.requestResult != 0)
    {
        cGameProcess::WriteLog("SQL_GAME_PROCESS_GUILD_FINANCE_GET - IOCP_REQUEST_ERROR (%d,%d)", record.guildIdx,
                               record.change);
        return;
    }
    if (answer.result != 0)
    {
        GuildEvent(r, *player, guildIdx,
                   Format("FAIL - SQL_GAME_PROCESS_GUILD_FINANCE_GET retvalue(%d)", answer.result));
        return;
    }
    // The purse was paid in the transaction, whether or not the guild is held here.
    if (answer.purseChange > 0)
    {
        // The notice goes out before the guild is looked up, so the member sees his money even
        // when the guild lookup below ends the handler.
        player->MoneyNotices().Notice(MsgMoneyNotice{{NM_PLAYER, NM_PLAYER_MONEY},
                                                     player->Purse().Money(),
                                                     eOBJECTTYPE_PLAYER,
                                                     static_cast<std::int32_t>(answer.purseChange)});
        r.game.LogWriter().LogMoneyEvent(player->GetCharacterIdx(), guildIdx, player->Purse().Money(),
                                         "GUILD_FINANCE::Money(=%d)", static_cast<std::int32_t>(answer.purseChange));
    }
    else
        cGameProcess::WriteLog("SQL_GAME_PROCESS_GUILD_FINANCE_GET money error(%d,%d,%u,%u)", record.guildIdx,
                               record.change, answer.finance, player->GetCharacterIdx());
    // With no guild there is no finance to update and no result message to send; both logs keep
    // the amount so that the payment can be traced.
    cGuild* guild = GUILDMANAGER ? GUILDMANAGER->FindGuild(guildIdx) : nullptr;
    if (!guild)
    {
        GuildEvent(r, *player, guildIdx,
                   Format("FAIL - SQL_GAME_PROCESS_GUILD_FINANCE_GET (%d,%u)", record.change, answer.finance));
        cGameProcess::WriteLog("SQL_GAME_PROCESS_GUILD_FINANCE_GET (%d,%d,%u)", record.guildIdx, record.change,
                               answer.finance);
        return;
    }
    // The held finance is replaced by the total from the answer, not lowered by the change, so an
    // earlier difference between memory and database does not carry on. The sync message below
    // carries the same total.
    guild->Info().finance = answer.finance;
    const MsgGuildFinanceResult reply{{NM_GUILD, NM_GUILD_FINANCE_GET_RESULT}, 0, record.change, answer.finance};
    Send(r, &reply, sizeof(reply));
    const GuildSyncValue sync{{NM_GUILD, GUILD_SYNC_FINANCE}, guildIdx, answer.finance};
    if (!GUILDMANAGER->PostSync(&sync, sizeof(sync)))
        GuildEvent(r, *player, guildIdx, "FAIL - SQL_GAME_PROCESS_GUILD_FINANCE_GET PostGuildFinance()");
}
} // namespace

// The handlers have internal linkage, so this table is the way the rest of the program reaches
// them. A new handler does nothing until it is listed here with the request code whose record type
// it takes.
GAME_RESULTS(gGuildStorageResults, ConnectionRequest<SQL_GAME_PROCESS_GUILD_DEPOSIT, MoneyAnswered>(),
             ConnectionRequest<SQL_GAME_PROCESS_GUILDINVEN_SELECT, StorageListed>(),
             ConnectionRequest<SQL_GAME_PROCESS_GUILDINVEN_MOVE, StorageMoved>(),
             ConnectionRequest<SQL_GAME_PROCESS_GUILDINVEN_MOVE2, StorageMoved2>(),
             ConnectionRequest<SQL_GAME_PROCESS_GUILD_FINANCE_GET, FinanceTaken>(),
             ConnectionRequest<SQL_GAME_PROCESS_GUILDLOG_SELECT, LogListed>());
