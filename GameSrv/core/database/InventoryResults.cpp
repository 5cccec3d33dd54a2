// The selected character's bag and shortcut bar: the inventory load fills the records row by row, refusing a row
// it cannot place (the database deletes it with the reason's code), and the connection's pass shows the bag
// (NM_ITEM 0); the shortcut load fills the bar the pass sends, and its save lets the logout's save step go on.
#include <cstring>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/data/QuickSlotScript.h"
#include "GameSrv/data/StatusTable.h"
#include "GameSrv/db/InventoryRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
constexpr std::uint8_t INVENTORY_LOG_DELETE = 1;
constexpr std::uint32_t CAFE_MEMBER = 2;

void InventoryLoaded(const GameResult& r)
{
    clientInfo& session = *r.session;
    const auto& record = RecordOf<sCharacterLoadRecord>(r.context);
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(session.characterIdx) : nullptr;
    if (r.context.requestResult != 0 || !player)
    {
        cGameProcess::WriteLog("ERROR - SQL_GAME_PROCESS_INVENTORY_SELECT - CHARACTER_IDX(=%d)", record.characterIdx);
        return;
    }
    const std::uint32_t rows =
        RowsHeld(r.context, sizeof(record), sizeof(TB_INVENTORY), record.count, INVENTORY_SELECT_MAX_ROWS);
    if (rows < record.count)
        cGameProcess::WriteLog("BUFFER OVER - SQL_GAME_PROCESS_INVENTORY_SELECT::[iParam:%d][offset:%d]"
                               "[characterIdx:%d][rowCount:%d]",
                               r.context.iParam, r.context.offset, record.characterIdx, record.count);
    const InventoryLoadContext load{r.game.GetServerType() == _E_ST_ID_TUTORIAL_, session.pc != CAFE_MEMBER};
    cPlayerInventory& inventory = player->Inventory();
    for (std::uint32_t i = 0; i < rows; ++i)
    {
        sInventoryDeleteRecord refused{};
        std::memcpy(&refused.item, r.context.buffer + sizeof(record) + i * sizeof(TB_INVENTORY), sizeof(TB_INVENTORY));
        eInventoryWarning warning{};
        if (inventory.Load(refused.item, load, warning))
            continue;
        refused.key = static_cast<std::uint32_t>(warning);
        refused.characterIdx = record.characterIdx;
        r.game.Post<SQL_GAME_PROCESS_INVENTORY_DELETE>(r.connection, refused);
    }
    session.request.calcAbility = 1;
    session.complete.inventory = 1;
    session.request.inventory = 1;
}

void RefusedRowDeleted(const GameResult& r)
{
    const auto& record = RecordOf<sInventoryDeleteRecord>(r.context);
    const TB_INVENTORY& item = record.item;
    const auto characterIdx = static_cast<std::uint32_t>(record.characterIdx);
    const char* reason = "DELETE - UNKNOW";
    switch (static_cast<eInventoryWarning>(record.key))
    {
    case eInventoryWarning::DuplicateNumber:
        cGameProcess::WriteLog("WARNING(DUPLICATE) - SQL_GAME_PROCESS_INVENTORY_DELETE - CHARACTER_IDX(%u):"
                               "INVENTORY_IDX(=%d):INVENTORY_NUMBER(=%d)",
                               characterIdx, item.idx, item.slot);
        reason = "DELETE - DUPLICATE NUMBER";
        break;
    case eInventoryWarning::UnknownDefine:
        cGameProcess::WriteLog("WARNING(ERROR) - SQL_GAME_PROCESS_INVENTORY_DELETE - CHARACTER_IDX(%u):"
                               "INVENTORY_IDX(=%d):ITEM_DEFINE_INDEX(=%d)",
                               characterIdx, item.idx, item.itemId);
        reason = "DELETE - ITEM DEFINE INDEX";
        break;
    case eInventoryWarning::Empty:
        cGameProcess::WriteLog("WARNING(ERROR) - SQL_GAME_PROCESS_INVENTORY_DELETE - CHARACTER_IDX(%u):"
                               "INVENTORY_IDX(=%d):INVENTORY_COUNT(=%d)",
                               characterIdx, item.idx, item.count);
        reason = "DELETE - ERROR INVENTORY";
        break;
    case eInventoryWarning::TutorialOnly: reason = "DELETE - TUTORIAL"; break;
    case eInventoryWarning::CafeItem: reason = "DELETE - PC ITEM"; break;
    }
    r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_DELETE, characterIdx, item, "%s", reason);
}

// The stored shortcut bar, or with none the default bar of the first job of the character's job tree.
void ShortcutLoaded(const GameResult& r)
{
    clientInfo& session = *r.session;
    session.complete.shortcut = 1;
    session.request.shortcut = 1;
    const cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(session.characterIdx) : nullptr;
    if (!player)
        return;
    const auto& record = RecordOf<sShortcutSelectRecord>(r.context);
    if (record.found != 0)
    {
        std::memcpy(session.shortcutBlock, record.shortcut, sizeof(session.shortcutBlock));
        return;
    }
    const std::uint32_t job = player->GetCharacterRecord().job;
    const std::vector<std::uint32_t>* tree = STATUSTABLE ? STATUSTABLE->GetJobTree(job) : nullptr;
    const std::uint32_t first = tree && !tree->empty() ? tree->front() : job;
    if (const QuickSlotBlock* block = QUICKSLOTSCRIPT ? QUICKSLOTSCRIPT->GetJobBlock(first) : nullptr)
        std::memcpy(session.shortcutBlock, block, sizeof(*block));
}

// The bar is saved: the save step goes on.
void ShortcutSaved(const GameResult& r)
{
    r.session->complete.shortcut = 0;
}
} // namespace

void SendInventory(cGameProcess& game, PerSocketContext* connection, const clientInfo& session)
{
    const cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(session.characterIdx) : nullptr;
    if (!player)
        return;
    const std::vector<ItemWireRecord> records = player->Inventory().ClientRecords();
    const MsgInventory head{{NM_ITEM, NM_ITEM_INVENTORY}, player->GetActiveWeapon(),
                            static_cast<std::uint32_t>(records.size())};
    MsgRoot msg;
    char* payload = game.Sessions().GetMsgRoot(msg, connection, NM_ITEM, NM_ITEM_INVENTORY);
    if (!payload)
        return;
    std::memcpy(payload, &head, sizeof(head));
    std::memcpy(payload + sizeof(head), records.data(), records.size() * sizeof(ItemWireRecord));
    game.Sessions().SendPacket(msg, static_cast<std::uint32_t>(sizeof(head) + records.size() * sizeof(ItemWireRecord)));
}

std::vector<GameRequest> InventoryRequestList()
{
    return {
        LoadingRequest(SQL_GAME_PROCESS_INVENTORY_SELECT, 0, InventoryLoaded),
        ConnectionRequest(SQL_GAME_PROCESS_INVENTORY_DELETE, RefusedRowDeleted),
        LoadingRequest(SQL_GAME_PROCESS_SHORTCUT_SELECT, 5, ShortcutLoaded),
        MarkedRequest(SQL_GAME_PROCESS_SHORTCUT_UPDATE, COMMONDB_SHORTCUT_UPDATE, ShortcutSaved),
    };
}
