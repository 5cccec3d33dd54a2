// The consignment agent's answers: the expiry check, the owner's list (NM_NPC 36) and the market (48, by any of its
// four searches), a consigned stack (40) with its fee, a stack taken back (42) and a purchase (44) with its price,
// the buyer and the seller told of their mail, with their inventory and money logs. A failed or mismatching change closes the connection; a
// refusal of the database is answered with its code; a late answer is dropped.
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/GameSQLDispatch.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/core/database/SummonedLists.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/ConsignRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerPostSubject.h"
#include "GameSrv/protocol/ChatProtocol.h"
#include "GameSrv/protocol/ConsignProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/core/database/PlayerOf.h"

// Stands outside the unnamed namespace, so other sources can link to it. Here it is the row
// converter for both SendOwnerList and TakenBack.
MsgItemAgentOwnerEntry ConsignOwnerEntry(const ConsignOwnerRow& row)
{
    MsgItemAgentOwnerEntry entry{};
    entry.agentIdx = static_cast<std::uint32_t>(row.agentIdx);
    entry.unitPrice = static_cast<std::uint32_t>(row.unitPrice);
    entry.timeLeft = static_cast<std::uint32_t>(row.timeLeft);
    CopyInventoryRecord(&entry.item, &row.item);
    return entry;
}

namespace
{

// Differs from ConsignOwnerEntry by the seller's name, which a buyer needs to see.
MsgItemAgentMarketEntry MarketEntry(const ConsignMarketRow& row)
{
    MsgItemAgentMarketEntry entry{};
    entry.agentIdx = static_cast<std::uint32_t>(row.agentIdx);
    std::memcpy(entry.seller, row.seller, sizeof(entry.seller));
    // The copy takes the full field whatever its content, so the last element is set to 0
    // afterwards. A name that fills the field loses its last character but still ends.
    entry.seller[std::size(entry.seller) - 1] = 0;
    entry.unitPrice = static_cast<std::uint32_t>(row.unitPrice);
    entry.timeLeft = static_cast<std::uint32_t>(row.timeLeft);
    CopyInventoryRecord(&entry.item, &row.item);
    return entry;
}

// A list message: its head, then one entry per row the result holds.
template <class Head, class Row, class Entry>
void SendList(const GameResult& r, std::uint8_t protocol, Head head, const Row* rows, std::uint32_t count,
              Entry (*entryOf)(const Row&))
{
    // The callers leave the count at 0 and it is set here, so the head and the number of entries
    // written cannot differ.
    head.count = count;
    // The message is built aside first, so its full size is known before it is compared with the
    // room of the real one.
    std::vector<char> reply(sizeof(head) + count * sizeof(Entry));
    std::memcpy(reply.data(), &head, sizeof(head));
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const Entry entry = entryOf(rows[i]);
        // Copied as bytes because an entry's place behind the head need not be aligned for its
        // type.
        std::memcpy(reply.data() + sizeof(head) + i * sizeof(entry), &entry, sizeof(entry));
    }
    MsgRoot msg;
    if (char* payload = r.game.Sessions().GetMsgRoot(msg, r.connection, NM_NPC, protocol))
    {
        // A list that does not fit is dropped whole, not shortened, and the client gets nothing.
        // The message obtained must then be given back, as only SendPacket would otherwise take
        // it.
        if (reply.size() > msg.Room())
        {
            r.game.Sessions().ReleaseMsgRoot(msg, 0);
            return;
        }
        std::memcpy(payload, reply.data(), reply.size());
        r.game.Sessions().SendPacket(msg, static_cast<std::uint32_t>(reply.size()));
    }
}

// The owner's list of a record R (the list itself, or a change followed by it).
template <class R>
void SendOwnerList(const GameResult& r, std::uint8_t protocol, const R& record)
{
    // Works for any record with rows, count, page and pages. The offset is taken from R itself,
    // since the rows start at different places in different records, and CONSIGN_PAGE_ENTRIES is
    // passed as the limit.
    const std::uint32_t count =
        RowsHeld(r.context, offsetof(R, rows), sizeof(ConsignOwnerRow), record.count, CONSIGN_PAGE_ENTRIES);
    const MsgItemAgentOwnerList head{{NM_NPC, protocol},
                                     0,
                                     static_cast<std::uint32_t>(record.page),
                                     static_cast<std::uint32_t>(record.pages),
                                     0};
    SendList(r, protocol, head, record.rows, count, ConsignOwnerEntry);
}

// The paging values come as an argument because the records keep them in different places: some in
// front, others inside their search.
template <class R>
void SendMarket(const GameResult& r, std::uint8_t protocol, const R& record, const ConsignSearch& search)
{
    const std::uint32_t count =
        RowsHeld(r.context, offsetof(R, rows), sizeof(ConsignMarketRow), record.count, CONSIGN_PAGE_ENTRIES);
    const MsgItemAgentMarketList head{{NM_NPC, protocol},
                                      0,
                                      static_cast<std::uint32_t>(search.page),
                                      static_cast<std::uint32_t>(search.pages),
                                      0};
    SendList(r, protocol, head, record.rows, count, MarketEntry);
}

// A plain read: no character changes, so it goes straight to the list without passing through
// Answered.
void OwnerListed(const sItemAgentOwnerRecord& record, const GameResult& r)
{
    SendOwnerList(r, NM_NPC_ITEM_AGENT_LIST, record);
}

// A market page of a search that carries its paging values in front.
template <class R>
void MarketPaged(const R& record, const GameResult& r)
{
    // Only page and pages are filled, which is enough because SendMarket reads nothing else of the
    // search.
    ConsignSearch paging{};
    paging.page = record.page;
    paging.pages = record.pages;
    SendMarket(r, NM_NPC_ITEM_AGENT_MARKET, record, paging);
}

void MarketSelected(const sItemAgentSelectRecord& record, const GameResult& r)
{
    // Every answer is traced, a list that came as well as one that failed.
    cGameProcess::WriteLog("ERROR - SQL_GAME_PROCESS_ITEM_AGENT_SELECT::[iParam:%d][offset;%d][characterIdx:%d]",
                           r.context.iParam, r.context.offset, r.session->characterIdx);
    MarketPaged(record, r);
}

// This record carries its whole search, so its paging is used as it stands and MarketPaged is not
// needed.
void MarketByAll(const sItemAgentByAllRecord& record, const GameResult& r)
{
    SendMarket(r, NM_NPC_ITEM_AGENT_MARKET, record, record.search);
}

// The character is taken from the record and not from the session, in keeping with the
// ServerRequest entry in the table below. One who has left gets no further check.
void Checked(const sItemAgentCheckRecord& answer, const GameResult& r)
{
    // A copy, as the answer is const and its result may be replaced below.
    auto record = answer;
    cPlayer* player = PlayerOf(static_cast<std::uint32_t>(record.characterIdx));
    if (!player)
        return;
    // A failed request is turned into a result of -1, so AfterCheck has a single field to judge
    // by.
    if (r.context.requestResult != 0)
        record.result = -1;
    const ConsignCheck check = cPlayerConsign::AfterCheck(record, PlayerNow());
    // The new check replaces the character's old one whether or not mail was sent.
    player->Duties().SetItemAgentCheck(check);
    if (check.mailed)
        r.game.Sessions().SendAck(player->GetConnectionKey(), NM_CHAT, NM_CHAT_POST_ARRIVAL);
}

// The purse told and logged once a change of the request's transaction left it at `after`.
void MoneyPaid(const GameResult& r, cPlayer& player, std::int64_t amount, const char* text)
{
    // The purse already holds the new amount, so the old one is worked out backwards. With a fee
    // of 500 and 9500 left, the client is told 9500 and -500, and the log shows 10000 before and
    // 9500 after.
    const std::uint32_t after = player.Purse().Money();
    player.MoneyNotices().Notice(
        MsgMoneyNotice{{NM_PLAYER, NM_PLAYER_MONEY}, after, eOBJECTTYPE_PLAYER, static_cast<std::int32_t>(-amount)});
    // The text goes through "%s" so that a percent sign in it is never read as a format. The sum
    // is made in 64 bits, as amount is 64 bits wide, and cast back at the end.
    r.game.LogWriter().LogMoneyEvent(player.GetCharacterIdx(), static_cast<std::uint32_t>(after + amount), after,
                                     "%s", text);
}

// The agent's answer to a change: true, with the outcome, when it is to be told; a refusal of the database is
// answered with its code.
template <class Record>
bool Answered(const Record& record, const GameResult& r, std::uint8_t protocol, cPlayer*& player,
              ConsignAnswer& outcome,
              ConsignAnswer (cPlayerConsign::*answer)(const ConsignSubject&, const Record&, std::uint32_t))
{
    // Player and outcome are filled for the caller, but they may be used only when the function
    // returns true. On false the caller just returns, since whatever had to be sent has been sent.
    player = PlayerOf(r.session->characterIdx);
    if (!player)
        return false;
    const ConsignSubject subject = PostSubjectOf(*player, r.game.GetServerType());
    // The request's own result is not tested here but handed to the character's answer method,
    // which can then settle a failed change too. The lambda stores the outcome by reference and
    // returns only its fault to RunPlayerResult.
    const bool applied = RunPlayerResult(r.game, r.connection, SQLCodeName(r.context.iParam), r.session->characterIdx,
                                         [&] {
                                             outcome = (player->Consign().*answer)(subject, record,
                                                                                   r.context.requestResult);
                                             return outcome.fault;
                                         });
    // Both must hold: the run went through, and the character accepted the answer as its own.
    // Otherwise nothing is sent from here.
    if (!applied || !outcome.applied)
        return false;
    // The change was settled but refused, so the code goes out under the protocol the caller would
    // have used for success.
    if (outcome.result != 0)
    {
        r.game.Sessions().SendResult(r.connection, NM_NPC, protocol, static_cast<std::uint32_t>(outcome.result));
        return false;
    }
    return true;
}

// The insert's record also brings the owner's list as it now stands, so the reply needs no second
// query.
void Consigned(const sItemAgentInsertRecord& record, const GameResult& r)
{
    cPlayer* player = nullptr;
    ConsignAnswer outcome;
    if (!Answered(record, r, NM_NPC_ITEM_AGENT_ADD_RESULT, player, outcome, &cPlayerConsign::Added))
        return;
    SendOwnerList(r, NM_NPC_ITEM_AGENT_ADD_RESULT, record);
    // The amount is positive for money paid: MoneyPaid negates it for the notice and adds it back
    // for the log.
    MoneyPaid(r, *player, outcome.money, "ITEM AGENT - FEE");
    r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_CHANGE, player->GetCharacterIdx(), outcome.item,
                                         "ITEM AGENT - ADD");
    // The new stack may expire sooner than those known so far, so the next check is set again from
    // the time the database returned.
    player->Duties().SetItemAgentCheck(cPlayerConsign::AfterAdd(record.nextMs, PlayerNow()));
}

// The reply carries the returned item in its head, which SendOwnerList has no place for, so the
// count and the head are made here. No money moves, hence no MoneyPaid.
void TakenBack(const sItemAgentDeleteRecord& record, const GameResult& r)
{
    cPlayer* player = nullptr;
    ConsignAnswer outcome;
    if (!Answered(record, r, NM_NPC_ITEM_AGENT_DEL_RESULT, player, outcome, &cPlayerConsign::TakenBack))
        return;
    const std::uint32_t count =
        RowsHeld(r.context, offsetof(sItemAgentDeleteRecord, rows), sizeof(ConsignOwnerRow), record.count,
                 CONSIGN_PAGE_ENTRIES);
    // The count stays 0 here, as SendList sets it.
    MsgItemAgentDelResult head{};
    head.head = {NM_NPC, NM_NPC_ITEM_AGENT_DEL_RESULT};
    CopyInventoryRecord(&head.item, &outcome.item);
    head.page = static_cast<std::uint32_t>(record.page);
    head.pages = static_cast<std::uint32_t>(record.pages);
    SendList(r, NM_NPC_ITEM_AGENT_DEL_RESULT, head, record.rows, count, ConsignOwnerEntry);
    r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_CHANGE, player->GetCharacterIdx(), outcome.item,
                                         "ITEM AGENT - DEL");
}

// Runs for the buyer, who is the character of the session. The seller is known only by the index
// in the record and may be on another channel or not in the game.
void Bought(const sItemAgentUpdateRecord& record, const GameResult& r)
{
    cPlayer* player = nullptr;
    ConsignAnswer outcome;
    if (!Answered(record, r, NM_NPC_ITEM_AGENT_GET_RESULT, player, outcome, &cPlayerConsign::Bought))
        return;
    const std::uint32_t buyerIdx = player->GetCharacterIdx();
    // Kept in a named string so that the pointer from c_str stays valid through the call. Seller
    // 1234 gives "ITEM AGENT - BUY (SELLER::1234)".
    const std::string text = "ITEM AGENT - BUY (SELLER::" + std::to_string(record.sellerIdx) + ")";
    MoneyPaid(r, *player, outcome.money, text.c_str());
    // The market page is sent again with the purchase, so the buyer sees the list after the
    // change.
    SendMarket(r, NM_NPC_ITEM_AGENT_GET_RESULT, record, record.search);
    // The whole stack left the seller for the buyer's mail.
    TB_INVENTORY sold = record.sold;
    // Set on the copy for the log only; the record itself stays as it was answered.
    sold.useMark = 1;
    // The two entries point at each other: the seller's loss names the item the buyer received,
    // and the buyer's gain names the item sold, so one trade can be followed from either side.
    r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_DELETE, static_cast<std::uint32_t>(record.sellerIdx), sold,
                                         "ITEM AGENT - GET (BUY::%d)", record.bought.idx);
    r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_ADD, buyerIdx, record.bought, "ITEM AGENT - GET (SELL::%d)",
                                         record.sold.idx);
    r.game.Sessions().SendAck(player->GetConnectionKey(), NM_CHAT, NM_CHAT_POST_ARRIVAL);
    const auto sellerIdx = static_cast<std::uint32_t>(record.sellerIdx);
    // A seller on this channel is told directly. Otherwise the link is given the index, as this
    // channel has no connection to write to.
    if (cPlayer* seller = PlayerOf(sellerIdx))
        r.game.Sessions().SendAck(seller->GetConnectionKey(), NM_CHAT, NM_CHAT_POST_ARRIVAL);
    else
        r.game.Link().SendPostArrival(sellerIdx);
}
} // namespace

// The searches carry the COMMONDB_ITEM_AGENT mark, while the three changes are bound to the
// connection. MarketPaged needs its record type spelled out here, one entry for each search that
// keeps its paging in front; the plain selection goes through MarketSelected for its trace.
GAME_RESULTS(gConsignResults, ServerRequest<SQL_GAME_PROCESS_ITEM_AGENT_CHECK, Checked>(),
             MarkedRequest<SQL_GAME_PROCESS_ITEM_AGENT_SELECT_BY_OWNER, OwnerListed>(COMMONDB_ITEM_AGENT),
             ConnectionRequest<SQL_GAME_PROCESS_ITEM_AGENT_INSERT, Consigned>(),
             ConnectionRequest<SQL_GAME_PROCESS_ITEM_AGENT_DELETE, TakenBack>(),
             ConnectionRequest<SQL_GAME_PROCESS_ITEM_AGENT_UPDATE, Bought>(),
             MarkedRequest<SQL_GAME_PROCESS_ITEM_AGENT_SELECT, MarketSelected>(COMMONDB_ITEM_AGENT),
             MarkedRequest<SQL_GAME_PROCESS_ITEM_AGENT_SELECT_BY_NAME, MarketPaged<sItemAgentByNameRecord>>(COMMONDB_ITEM_AGENT),
             MarkedRequest<SQL_GAME_PROCESS_ITEM_AGENT_SELECT_BY_TYPE, MarketPaged<sItemAgentByTypeRecord>>(COMMONDB_ITEM_AGENT),
             MarkedRequest<SQL_GAME_PROCESS_ITEM_AGENT_SELECT_BY_ALL, MarketByAll>(COMMONDB_ITEM_AGENT));
