// The answers of the character's single-value writes and of the game masters' channel query: the money logs, the
// warehouse transfer's answer, the force type's failure, the new inventory sizes and the channel a named character
// is on.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/core/database/GameSQLDispatch.h"
#include "GameSrv/core/database/PostingConnection.h"
#include "GameSrv/core/database/MoneyLogText.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/WarehouseTransfer.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// Database answers come in through the result table at the end, whose small adapter functions hand
// most of them to cGameProcess methods. Money answers are turned into log text by the kind of
// their source, and a kind without a text leaves no log line. The warehouse transfer is the one
// answer here that changes the purse in memory: it first finds out whether the asking connection
// still serves the character, then applies the sums, logs the move and answers the client. Its two
// log lines, purse and warehouse, come from a single record whose amount is seen from the
// warehouse's side.
std::string StringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf cuts at the buffer's end and always terminates. The longest text built here, two
// full-width indices and a 64-bit amount in the NPC form, takes 50 characters and fits; a longer
// format must be checked against the 96 bytes.
std::string StringFormat(const char* format, ...)
{
    char text[96];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// Shared by the money and the warehouse text. Npc 12, other 7 and amount 500 give
// "NPC::12(7):500"; without an npc the same record gives "ERROR NPC::7:500", so a line is written
// either way.
std::optional<std::string> NpcText(const sCharacterMoneyRecord& r)
{
    if (r.npcIdx == 0)
        return StringFormat("ERROR NPC::%d:%" PRId64, r.otherIdx, r.amount);
    return StringFormat("NPC::%d(%d):%" PRId64, r.npcIdx, r.otherIdx, r.amount);
}

// The money and warehouse logs of a transfer the database made.
void LogWarehouseTransfer(cGameProcess& game, const sCharacterMoneyRecord& record)
{
    const auto characterIdx = static_cast<std::uint32_t>(record.characterIdx);
    // In a transfer's record value28 is the purse and value32 the warehouse, both as they were
    // before the move; the sums after it are worked out here.
    const auto moneyBefore = static_cast<std::uint32_t>(record.value28);
    const auto warehouseBefore = static_cast<std::uint32_t>(record.value32);
    // The amount is positive for a deposit, so the purse's line needs the opposite sign. A deposit
    // of 300 with 1000 in the purse and 5000 stored logs -300 with 1000 to 700, then 300 with 5000
    // to 5300.
    sCharacterMoneyRecord paid = record;
    paid.amount = -record.amount;
    if (const std::optional<std::string> text = MoneyLogText(paid))
        game.LogWriter().LogMoneyEvent(characterIdx, moneyBefore, static_cast<std::uint32_t>(moneyBefore - record.amount),
                                       "%s", text->c_str());
    // The two texts are asked for separately, because a kind that has a money text need not have a
    // warehouse text.
    if (const std::optional<std::string> text = DepositLogText(record))
        game.LogWriter().LogDepositEvent(characterIdx, warehouseBefore,
                                         static_cast<std::uint32_t>(warehouseBefore + record.amount), text->c_str());
}

// The transfer between the purse and the warehouse, once the database moved both or neither. A move is logged
// whatever became of the connection that asked; the sums in memory, NM_PLAYER 68 and 69 and NM_NPC 12 or 14 follow
// only while that connection still serves the character.
void WarehouseMoneyMoved(const sCharacterMoneyRecord& record, const GameResult& server)
{
    cPlayer* player = nullptr;
    PerSocketContext* connection =
        PostingConnection(server.game, server.context, static_cast<std::uint32_t>(record.characterIdx), player);
    if (!connection)
    {
        // Both results must be 0: the request has to have run, and the transfer inside it has to
        // have been made.
        if (server.context.requestResult == 0 && record.result == 0)
            LogWarehouseTransfer(server.game, record);
        return;
    }
    WarehouseMoneyAnswer answer;
    // The lambda fills answer through its capture and hands the fault back to RunPlayerResult.
    // When that returns false, answer may still hold its defaults, which is why it is not read
    // before the test below.
    const bool applied = RunPlayerResult(
        server.game, connection, "SQL_GAME_PROCESS_CHARACTER_DEPOSIT", static_cast<std::uint32_t>(record.characterIdx),
        [&]
        {
            answer = WarehouseTransferred(player->Purse(), player->InventoryRequests(), record,
                                          server.context.requestResult, player->MoneyNotices());
            return answer.fault;
        });
    if (!applied || !answer.applied)
        return;
    // The client gets the code in both cases; the outcome only decides between the money logs and
    // a line about the failure.
    if (answer.code == eWarehouseMoneyResult::Done)
        LogWarehouseTransfer(server.game, record);
    else
        cGameProcess::WriteLog("SQL_GAME_PROCESS_CHARACTER_DEPOSIT - retvalue(%d,%" PRId64 ",%d)",
                               record.characterIdx, record.amount, answer.result);
    // The sign of the amount tells which request is being answered: above zero a deposit, anything
    // else a withdrawal.
    server.game.Sessions().SendResult(connection, NM_NPC, record.amount > 0 ? NM_NPC_DEPOSIT_RESULT
                                                                            : NM_NPC_WITHDRAW_RESULT,
                                      static_cast<std::uint32_t>(answer.code));
}
} // namespace

// Picks the prefix by the source's kind; hero 42 with amount 100 gives "HERO::42:100". An unknown
// kind still gets a text marked as an error, so that the change of money is not lost from the log.
std::optional<std::string> MoneyLogText(const sCharacterMoneyRecord& r)
{
    switch (r.kind)
    {
    case MONEY_SOURCE_HERO: return StringFormat("HERO::%d:%" PRId64, r.otherIdx, r.amount);
    case MONEY_SOURCE_PLAYER: return StringFormat("PLAYER::%d:%" PRId64, r.otherIdx, r.amount);
    case MONEY_SOURCE_MONSTER:
        // The one case without a text: for a monster record that names an npc the caller writes no
        // line.
        if (r.npcIdx != 0)
            return std::nullopt;
        return StringFormat("ERROR MONSTER::%d:%" PRId64, r.otherIdx, r.amount);
    case MONEY_SOURCE_NPC: return NpcText(r);
    case MONEY_SOURCE_ITEM: return StringFormat("ITEM::%d:%" PRId64, r.otherIdx, r.amount);
    default: return StringFormat("ERROR UNKNOWN::%d:%" PRId64, r.otherIdx, r.amount);
    }
}

// Only two kinds of source have a warehouse text. For the others the empty result makes
// LogWarehouseTransfer leave out the deposit line.
std::optional<std::string> DepositLogText(const sCharacterMoneyRecord& r)
{
    // A summoned warehouse names the character itself.
    if (r.kind == MONEY_SOURCE_PLAYER)
        return StringFormat("PLAYER::%d:%" PRId64, r.otherIdx, r.amount);
    if (r.kind != MONEY_SOURCE_NPC)
        return std::nullopt;
    return NpcText(r);
}

// Here value28 and value32 are the money before and after the change, unlike in a warehouse
// transfer, where value32 is the stored sum.
void cGameProcess::MoneyChanged(const sCharacterMoneyRecord& record, const PerIoContext&)
{
    if (const std::optional<std::string> text = MoneyLogText(record))
        mLogWriter.LogMoneyEvent(static_cast<std::uint32_t>(record.characterIdx),
                                 static_cast<std::uint32_t>(record.value28),
                                 static_cast<std::uint32_t>(record.value32), "%s", text->c_str());
}

// Only a failure leaves a trace; a successful write needs no answer and no change in memory. The
// name in the log comes from the request code in the context.
void cGameProcess::ForceTypeWritten(const sCharacterForceRecord& record, const PerIoContext& context)
{
    if (record.result != 0)
        WriteLog("%s ERROR[%d][%u,%u]", SQLCodeName(context.iParam), record.result, record.characterIdx,
                 record.forceType);
}

// The player object hears of success and failure alike, while the client is sent the new sizes
// only on success.
void cGameProcess::InvenSizeChanged(PerSocketContext* connection, const sCharacterInvenSizeRecord& record,
                                    const PerIoContext& context)
{
    // Found by the record's character, not through the connection; when he has left, only the
    // in-memory step is skipped.
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(static_cast<std::uint32_t>(record.characterIdx)) : nullptr;
    if (player)
        player->ItemUse().CbInvenSize(record, context.requestResult == 0);
    if (context.requestResult != 0)
    {
        WriteLog("WARNING - %s - CHARACTER_IDX(%u) / BACK_END(%d) / WEAR_END(%d) / "
                 "WAREHOUSE_END(%d) / MAKESKILL_END(%d)",
                 SQLCodeName(SQL_GAME_PROCESS_CHARACTER_INVEN_SIZE), record.characterIdx, record.bagEnd, record.wearEnd,
                 record.warehouseEnd, record.makeSkillEnd);
        return;
    }
    MsgRoot msg;
    if (char* payload = Sessions().GetMsgRoot(msg, connection, NM_PLAYER, NM_PLAYER_INVEN_SIZE))
    {
        const MsgInvenSize reply{{NM_PLAYER, NM_PLAYER_INVEN_SIZE},
                                 {record.bagEnd, record.wearEnd, record.warehouseEnd, record.makeSkillEnd}};
        std::memcpy(payload, &reply, sizeof(reply));
        Sessions().SendPacket(msg, sizeof(reply));
    }
}

void cGameProcess::ChannelQueried(PerSocketContext* connection, const sCharacterChannelRecord& record,
                                  const PerIoContext&)
{
    MsgRoot msg;
    if (char* payload = Sessions().GetMsgRoot(msg, connection, NM_CHEAT, NM_CHEAT_CHANNEL))
    {
        // The empty braces zero the reply's last member, so that no leftover stack bytes are sent.
        const MsgCheatChannel reply{{NM_CHEAT, NM_CHEAT_CHANNEL}, 0, static_cast<std::uint16_t>(record.channel), {}};
        std::memcpy(payload, &reply, sizeof(reply));
        Sessions().SendPacket(msg, sizeof(reply));
    }
}

namespace
{
// The table takes a function of this shape as a template argument, so each adapter unpacks the
// result and calls the method with just the parts it needs.
void OnMoneyChanged(const sCharacterMoneyRecord& record, const GameResult& r)
{
    r.game.MoneyChanged(record, r.context);
}
void OnForceTypeWritten(const sCharacterForceRecord& record, const GameResult& r)
{
    r.game.ForceTypeWritten(record, r.context);
}
void OnInvenSizeChanged(const sCharacterInvenSizeRecord& record, const GameResult& r)
{
    r.game.InvenSizeChanged(r.connection, record, r.context);
}
void OnChannelQueried(const sCharacterChannelRecord& record, const GameResult& r)
{
    r.game.ChannelQueried(r.connection, record, r.context);
}
} // namespace

// A ServerRequest's handler does not use a connection, a ConnectionRequest's gets the one that
// asked, and a MarkedRequest also names the flag that belongs to the request. A new handler has to
// be entered under the kind that its request was posted as.
GAME_RESULTS(gCharacterValueResults, ServerRequest<SQL_GAME_PROCESS_CHARACTER_MONEY, OnMoneyChanged>(),
             ServerRequest<SQL_GAME_PROCESS_CHARACTER_DEPOSIT, WarehouseMoneyMoved>(),
             ConnectionRequest(SQL_GAME_PROCESS_CHARACTER_TAROT_POINT),
             // The weapon pair is saved: the logout's save goes on.
             MarkedRequest(SQL_GAME_PROCESS_CHARACTER_ACTIVE_WEAPON, COMMONDB_ACTIVE_WEAPON,
                           [](const GameResult& r) { r.session->complete.characterActiveWeapon = 0; }),
             ConnectionRequest(SQL_GAME_PROCESS_CHARACTER_OPTION),
             ServerRequest<SQL_GAME_PROCESS_CHARACTER_FORCETYPE, OnForceTypeWritten>(),
             ConnectionRequest<SQL_GAME_PROCESS_CHARACTER_INVEN_SIZE, OnInvenSizeChanged>(),
             ConnectionRequest(SQL_GAME_PROCESS_CHARACTER_TTL),
             ConnectionRequest<SQL_GAME_PROCESS_CHARACTER_CHANNEL, OnChannelQueried>());
