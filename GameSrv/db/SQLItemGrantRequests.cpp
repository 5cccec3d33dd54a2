// 0x2084 to 0x2086: the items the database grants into the cash box. The internet-cafe gift runs one call per
// entry, at most ten, each reading its row back into the entry; the NPC event runs the procedure of its kind (kind 1
// none, answering success); the hourly items are one call. Each runs in one transaction.
#include <algorithm>
#include <string>

#include "GameSrv/db/ItemGrantRecords.h"
#include "GameSrv/db/SQLItemCalls.h"
#include "GameSrv/db/SQLGameRequests.h"
#include "GameSrv/db/SQLGameStmt.h"

namespace
{
using PcGive = sItemPcGiveRecord;
using PcEntry = sItemPcGiveEntry;
using NpcEvent = sItemNpcEventRecord;
using TimeEvent = sItemTimeEventRecord;

SQLRETURN PcItemInsert(const SQLRequest& request, SQLJob& job)
{
    static_assert(offsetof(PcEntry, item) == 0);
    auto& record = *reinterpret_cast<PcGive*>(job.record);
    const std::uint32_t count = std::min({record.count, ITEM_PC_GIVE_RUN, ITEM_PC_GIVE_MAX_ENTRIES});
    return RunEntriesWithRow(request, job, reinterpret_cast<char*>(record.entries), sizeof(PcEntry), count,
                             cSQLGameStmt::InventoryRowColumns());
}

SQLRETURN NpcEventInsert(const SQLRequest& request, SQLJob& job)
{
    static const std::string kLevelUp = SQLCallText("GP_INVENTORY_NPC_EVENT_LEVELUP", request.params.size());
    auto& record = *reinterpret_cast<NpcEvent*>(job.record);
    const char* callText = nullptr;
    if (record.kind == static_cast<std::uint32_t>(eNpcEventKind::Event))
        callText = request.callText;
    else if (record.kind == static_cast<std::uint32_t>(eNpcEventKind::LevelUp))
        callText = kLevelUp.c_str();
    record.result = 0;
    record.count = 0;
    if (callText == nullptr)
        return SQL_SUCCESS;
    return RunProcedure(job.statement, callText, job.record, request.params, request.rows, job.offset);
}
} // namespace

std::vector<SQLRequest> ItemGrantRequests()
{
    static constexpr SQLField kPcParams[] = {
        SQL_IN(PcGive, characterIdx), SQL_IN(PcEntry, item.itemId).FromEntry(), SQL_IN(PcEntry, item.count).FromEntry(),
        SQL_IN(PcEntry, item.value41).FromEntry(), SQL_INOUT(PcEntry, added).FromEntry()};
    static constexpr SQLField kNpcParams[] = {SQL_IN(NpcEvent, connectionIdx).AsSigned(), SQL_IN(NpcEvent, characterIdx),
                                              SQL_IN(NpcEvent, kind).AsSigned(), SQL_OUT(NpcEvent, result)};
    static constexpr SQLField kTimeParams[] = {SQL_IN(TimeEvent, characterIdx), SQL_OUT(TimeEvent, result)};
    const std::span<const SQLField> rowColumns = cSQLGameStmt::InventoryRowColumns();
    return {
        {SQL_GAME_PROCESS_ITEM_PC_GIVE, "GP_ITEM_PC_INSERT", kPcParams, SQL_TRANSACTION, {}, {}, PcItemInsert},
        {SQL_GAME_PROCESS_ITEM_NPC_EVENT, "GP_INVENTORY_NPC_EVENT", kNpcParams, SQL_TRANSACTION,
         SQL_ROWS(NpcEvent, count, offsetof(NpcEvent, rows), TB_INVENTORY, rowColumns, ITEM_GRANT_MAX_ROWS), {},
         NpcEventInsert},
        {SQL_GAME_PROCESS_ITEM_TIME_EVENT, "GP_INVENTORY_TIME_EVENT", kTimeParams, SQL_TRANSACTION,
         SQL_ROWS(TimeEvent, count, offsetof(TimeEvent, rows), TB_INVENTORY, rowColumns, ITEM_GRANT_MAX_ROWS)},
    };
}
