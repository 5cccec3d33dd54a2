// The answers of a change item opened (NM_ITEM 25) and of the album's collection (89, 112): the records written as
// stored with their inventory logs and sent, a change's money logged and its items of announcement grade 5 to 7
// announced to the server. A failed or mismatching answer puts bag and purse back and closes the connection; a
// late one is dropped.
#include <cstring>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/AnsweredPlayer.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/GameSQLDispatch.h"
#include "GameSrv/core/database/ItemAnnounce.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/ItemChangeRecords.h"
#include "GameSrv/db/ItemCollectRecords.h"
#include "GameSrv/player/ItemChange.h"
#include "GameSrv/player/ItemCollect.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ItemChangeProtocol.h"
#include "GameSrv/protocol/ItemCollectProtocol.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// NM_ITEM `protocol`: u32 0, u32 n and the records' wire forms.
void SendRecords(const GameResult& r, std::uint8_t protocol, const std::vector<TB_INVENTORY>& records)
{
    const MsgItemRecords head{{NM_ITEM, protocol}, 0, static_cast<std::uint32_t>(records.size())};
    MsgRoot msg;
    char* payload = r.game.Sessions().GetMsgRoot(msg, r.connection, NM_ITEM, protocol);
    if (!payload)
        return;
    std::memcpy(payload, &head, sizeof(head));
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        ItemWireRecord wire{};
        CopyInventoryRecord(&wire, &records[i]);
        std::memcpy(payload + sizeof(head) + i * sizeof(wire), &wire, sizeof(wire));
    }
    r.game.Sessions().SendPacket(msg, static_cast<std::uint32_t>(sizeof(head) + records.size() * sizeof(ItemWireRecord)));
}

// Each record logged: a row that went as removed, a new one as created, the others as changed.
void LogRecords(const GameResult& r, std::uint32_t characterIdx, const std::vector<TB_INVENTORY>& records,
                const std::vector<bool>& added, const char* reason)
{
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        const TB_INVENTORY& row = records[i];
        const std::uint8_t action =
            row.useMark == 1 ? INVENTORY_LOG_DELETE : (added[i] ? INVENTORY_LOG_ADD : INVENTORY_LOG_CHANGE);
        r.game.LogWriter().LogInventoryEvent(action, characterIdx, row, "%s", reason);
    }
}

void ItemChanged(const sInventoryChangeRecord& record, const GameResult& r)
{
    ItemChangeAnswer outcome;
    cPlayer* player = AnsweredPlayer<ItemChangeAnswer>(
        r, outcome, [&](cPlayer& p) {
            return cItemChange(p.Inventory(), p.Items(), p.InventoryRequests(), p.Purse())
                .Changed(record, r.context.requestResult);
        });
    if (!player)
        return;
    const std::uint32_t characterIdx = player->GetCharacterIdx();
    if (outcome.money != 0)
    {
        // The purse took the money when the change was posted; the transaction stored it.
        const std::uint32_t after = player->Purse().Money();
        const auto before = static_cast<std::uint32_t>(std::int64_t{after} - outcome.money);
        r.game.LogWriter().LogMoneyEvent(characterIdx, before, after, "INVENTORY_CHANGE::Money(=%d)",
                                         static_cast<std::int32_t>(outcome.money));
    }
    LogRecords(r, characterIdx, outcome.records, outcome.added, "INVENTORY_CHANGE");
    SendRecords(r, NM_ITEM_CHANGE_RESULT, outcome.records);
    std::vector<TB_INVENTORY> kept;
    for (const TB_INVENTORY& row : outcome.records)
        if (row.useMark != 1)
            kept.push_back(row);
    AnnounceItems(r.game, *player, kept);
}

void ItemCollected(const sItemCollectRecord& record, const GameResult& r)
{
    ItemCollectAnswer outcome;
    cPlayer* player = AnsweredPlayer<ItemCollectAnswer>(
        r, outcome, [&](cPlayer& p) {
            return cItemCollect(p.Inventory(), p.Items(), p.InventoryRequests()).Collected(record, r.context.requestResult);
        });
    if (!player)
        return;
    SendRecords(r, NM_ITEM_COLLECT_RESULT, outcome.records);
    const std::uint32_t characterIdx = player->GetCharacterIdx();
    if (outcome.replaced && outcome.replaced->useMark == 1)
        r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_DELETE, characterIdx, *outcome.replaced, "ITEM COLLECT");
    // A unit taken from a stack: the stack changed and the album's row is new; a whole stack only moved.
    if (outcome.added[1])
        LogRecords(r, characterIdx, outcome.records, outcome.added, "ITEM COLLECT");
}

void ItemCollectChanged(const sItemCollectChangeRecord& record, const GameResult& r)
{
    ItemCollectAnswer outcome;
    cPlayer* player = AnsweredPlayer<ItemCollectAnswer>(
        r, outcome, [&](cPlayer& p) {
            return cItemCollect(p.Inventory(), p.Items(), p.InventoryRequests()).Exchanged(record, r.context.requestResult);
        });
    if (!player)
        return;
    LogRecords(r, player->GetCharacterIdx(), outcome.records, outcome.added, "COLLECT-CHANGE");
    SendRecords(r, NM_ITEM_COLLECT_CHANGE_RESULT, outcome.records);
}
} // namespace

GAME_RESULTS(gItemChangeResults, ConnectionRequest<SQL_GAME_PROCESS_INVENTORY_CHANGE, ItemChanged>(),
             ConnectionRequest<SQL_GAME_PROCESS_ITEM_COLLECT, ItemCollected>(),
             ConnectionRequest<SQL_GAME_PROCESS_ITEM_COLLECT_CHANGE, ItemCollectChanged>());
