// A stall purchase's answer. The seller's side first: only a stored sale pays the seller (NM_PLAYER 68 without a
// record of its own: the transaction wrote it), tells it the buyer and the record left (NM_ITEM 63) and its
// visitors the entry; a failed one gives the seller its record back; a seller who left is only logged. Then the
// buyer's side: the new record stored (NM_ITEM 69) with the purse's notice and the logs, or, on a failed or
// mismatching answer, record and purse back and the buyer's connection closed. The result is the server's: the
// seller's side is applied even when the buyer's connection has gone (the sale is stored either way), the buyer's
// only while the connection that posted it still serves him.
#include <cstring>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/GameSQLDispatch.h"
#include "GameSrv/core/database/PostingConnection.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/StallRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
void SellerSettled(const GameResult& r, const sStallSellGetRecord& record, const cPlayer* buyer)
{
    const cObjectManager* objects = OBJECTMANAGER;
    cPlayer* seller = objects ? objects->GetPlayer(static_cast<std::uint32_t>(record.sellerIdx)) : nullptr;
    const bool succeeded = r.context.requestResult == 0;
    const StallSold sold = seller ? seller->Stall().Sold(record, succeeded, seller->MoneyNotices()) : StallSold{};
    if (!sold.found)
    {
        if (succeeded)
            cGameProcess::WriteLog("SQL_GAME_PROCESS_STALL_SELL_GET seller CharacterIdx(=%d) has left: "
                                   "InventoryIdx(=%d) Count(=%d) Money(=%u) to BuyerIdx(=%d)",
                                   record.sellerIdx, record.sold.idx, record.bought.count, record.price,
                                   record.buyerIdx);
        return;
    }
    if (!succeeded)
        return;
    const auto sellerIdx = static_cast<std::uint32_t>(record.sellerIdx);
    const std::uint32_t after = seller->Purse().Money();
    r.game.LogWriter().LogMoneyEvent(sellerIdx, static_cast<std::uint32_t>(after - sold.paid), after,
                                     "STALL_SELL_GET(SELL)::Character(=%d):Money(=%u)", record.buyerIdx,
                                     record.price);
    r.game.LogWriter().LogInventoryEvent(sold.record.count < 1 || record.sold.count < 1 ? INVENTORY_LOG_DELETE
                                                                                         : INVENTORY_LOG_CHANGE,
                                         sellerIdx, sold.record, "STALL SELL - SELL CHARACTER_IDX=%d",
                                         record.buyerIdx);
    MsgStallSold message{};
    message.head = {NM_ITEM, NM_ITEM_STALL_SOLD};
    if (buyer)
        std::memcpy(message.buyer, buyer->Character().GetCharacterRecord().name, sizeof(message.buyer));
    TB_INVENTORY left = sold.record;
    left.count = record.sold.count;
    CopyInventoryRecord(&message.item, &left);
    SendToConnection(seller->GetConnectionKey(), &message, sizeof(message));
    seller->Trade().SendStallVisitors(sold.change);
}

void StallSellGet(const sStallSellGetRecord& record, const GameResult& server)
{
    cPlayer* buyer = nullptr;
    PerSocketContext* connection =
        PostingConnection(server.game, server.context, static_cast<std::uint32_t>(record.buyerIdx), buyer);
    SellerSettled(server, record, buyer);
    if (!buyer)
        return;
    const GameResult r{server.game, connection, &server.game.Sessions().Session(connection), server.context};
    StallBought bought;
    const bool applied = RunPlayerResult(r.game, r.connection, SQLCodeName(r.context.iParam), r.session->characterIdx,
                                         [&] {
                                             bought = buyer->Stall().Bought(record, r.context.requestResult);
                                             return bought.fault;
                                         });
    if (!applied || !bought.applied)
        return;
    const std::uint32_t buyerIdx = buyer->GetCharacterIdx();
    const std::uint32_t after = buyer->Purse().Money();
    buyer->MoneyNotices().Notice(
        MsgMoneyNotice{{NM_PLAYER, NM_PLAYER_MONEY}, after, record.sellerType, static_cast<std::int32_t>(bought.paid)});
    r.game.LogWriter().LogMoneyEvent(buyerIdx, static_cast<std::uint32_t>(after - bought.paid), after,
                                     "STALL_SELL_GET(BUY)::Character(=%d):Money(=%lld)", record.sellerIdx,
                                     static_cast<long long>(bought.paid));
    r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_ADD, buyerIdx, bought.record,
                                         "STALL SELL - BUY CHARACTER_IDX=%d INVENTORY_IDX=%d", record.sellerIdx,
                                         record.sold.idx);
    MsgStallBought reply{};
    reply.head = {NM_ITEM, NM_ITEM_STALL_BUY_RESULT};
    CopyInventoryRecord(&reply.item, &bought.record);
    SendToConnection(buyer->GetConnectionKey(), &reply, sizeof(reply));
}
} // namespace

GAME_RESULTS(gStallResults, ServerRequest<SQL_GAME_PROCESS_STALL_SELL_GET, StallSellGet>());
