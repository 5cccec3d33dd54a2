// The answers of a bag item's use and of the warehouse a summoning item opens: the slot as stored and the reply, or
// memory put back and the connection closed when the database failed or disagrees.
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/GameSQLDispatch.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/core/session/ClientInfo.h"
#include "GameSrv/db/ItemSummonRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ItemUseProtocol.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
void UseAnswered(const GameResult& r)
{
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(r.session->characterIdx) : nullptr;
    if (!player)
        return;
    TB_INVENTORY stored;
    std::memcpy(&stored, r.context.buffer, sizeof(stored));
    bool answered = false;
    const bool applied =
        RunPlayerResult(r.game, r.connection, SQLCodeName(r.context.iParam), r.session->characterIdx,
                        [&] { return player->CbInventoryUse(stored, r.context.requestResult, answered); });
    if (applied && answered)
        r.game.Sessions().SendResult(r.connection, NM_ITEM, NM_ITEM_USE_RESULT,
                                     static_cast<std::uint32_t>(eItemUseResult::Done));
}
// The warehouse opened (u32 0) or not (2: the character could not stop), with the item as it is now.
void WarehouseSummoned(const GameResult& r)
{
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(r.session->characterIdx) : nullptr;
    if (!player)
        return;
    const auto& record = RecordOf<sItemSummonWarehouseRecord>(r.context);
    MsgItemSummoned reply{{NM_ITEM, NM_ITEM_SUMMON_WAREHOUSE}, 0, {}};
    bool answered = false;
    bool opened = false;
    const bool applied =
        RunPlayerResult(r.game, r.connection, SQLCodeName(r.context.iParam), r.session->characterIdx, [&] {
            return player->CbItemSummon(eSummonedService::Warehouse, record.item, r.context.requestResult,
                                        reply.item, answered, opened);
        });
    if (!applied || !answered)
        return;
    reply.result = static_cast<std::uint32_t>(opened ? eItemSummonResult::Done : eItemSummonResult::NotStopped);
    r.game.Sessions().SendData(r.session->memberIdx, &reply, sizeof(reply));
}
} // namespace

std::vector<GameRequest> ItemUseRequestList()
{
    return {ConnectionRequest(SQL_GAME_PROCESS_INVENTORY_USE, UseAnswered),
            ConnectionRequest(SQL_GAME_PROCESS_ITEM_SUMMON_WAREHOUSE, WarehouseSummoned)};
}
