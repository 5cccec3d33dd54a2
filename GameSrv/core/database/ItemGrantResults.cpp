// The answers of the items the database granted into the cash box: each takes the cash box's item request bit
// (a late answer is dropped), logs the rows that came with their reason and tells the client; memory is not
// changed, the items show when the cash box is next loaded. A failed gift or NPC event closes the connection; a
// failed hourly grant is only logged.
#include <algorithm>
#include <cstring>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/db/ItemGrantRecords.h"
#include "GameSrv/player/ItemGrants.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ItemGrantProtocol.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
// The player whose grant this answers, its bit taken; null when there is none or the answer is late.
cPlayer* GrantAnswered(const GameResult& r)
{
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(r.session->characterIdx) : nullptr;
    return player != nullptr && EndItemGrant(*player) ? player : nullptr;
}

void Failed(const GameResult& r, const char* code)
{
    cGameProcess::WriteLog("ERROR(%d) - %s - CHARACTER_IDX(%d)", r.context.requestResult, code,
                           r.session->characterIdx);
}

void PcItemGiven(const sItemPcGiveRecord& record, const GameResult& r)
{
    cPlayer* player = GrantAnswered(r);
    if (player == nullptr)
        return;
    if (r.context.requestResult != 0)
    {
        Failed(r, "SQL_GAME_PROCESS_ITEM_PC_GIVE");
        r.game.Sessions().CloseSocket(r.connection);
        return;
    }
    if (player->IsGameIn())
    {
        const MsgHead given{NM_PLAYEREXT, NM_PLAYEREXT_PC_ITEM_GIVEN};
        SendToConnection(player->GetConnectionKey(), &given, sizeof(given));
    }
    else
        player->Duties().SetPcItemNotice(); // told at the world entry

    const std::uint32_t logged = std::min({record.count, ITEM_PC_GIVE_RUN, ITEM_PC_GIVE_MAX_ENTRIES});
    for (std::uint32_t i = 0; i < logged; ++i)
        r.game.LogWriter().LogInventoryEvent(record.entries[i].added == 1 ? INVENTORY_LOG_CHANGE : INVENTORY_LOG_ADD,
                                             player->GetCharacterIdx(), record.entries[i].item, "%s", "PC ITEM GIVE");
}

void NpcEventGiven(const sItemNpcEventRecord& record, const GameResult& r)
{
    cPlayer* player = GrantAnswered(r);
    if (player == nullptr)
        return;
    if (r.context.requestResult != 0)
    {
        Failed(r, "SQL_GAME_PROCESS_ITEM_NPC_EVENT");
        r.game.Sessions().CloseSocket(r.connection);
        return;
    }
    const std::uint32_t rows =
        RowsHeld(r.context, offsetof(sItemNpcEventRecord, rows), sizeof(TB_INVENTORY), record.count, ITEM_GRANT_MAX_ROWS);
    for (std::uint32_t i = 0; i < rows; ++i)
        r.game.LogWriter().LogInventoryEvent(record.rows[i].useMark == 1 ? INVENTORY_LOG_DELETE : INVENTORY_LOG_ADD,
                                             player->GetCharacterIdx(), record.rows[i], "%s", "NPC EVENT");
    const MsgResult answer{{NM_NPC, NM_NPC_EVENT_ITEM_GIVE}, static_cast<std::uint32_t>(record.result)};
    SendToConnection(player->GetConnectionKey(), &answer, sizeof(answer));
}

void TimeEventGiven(const sItemTimeEventRecord& record, const GameResult& r)
{
    cPlayer* player = GrantAnswered(r);
    if (player == nullptr)
        return;
    if (r.context.requestResult != 0 || record.result != 0)
    {
        cGameProcess::WriteLog("ERROR(%d) - SQL_GAME_PROCESS_ITEM_TIME_EVENT - CHARACTER_IDX(%d)",
                               r.context.requestResult != 0 ? static_cast<std::int32_t>(r.context.requestResult)
                                                            : record.result,
                               r.session->characterIdx);
        return;
    }
    const std::uint32_t rows =
        RowsHeld(r.context, offsetof(sItemTimeEventRecord, rows), sizeof(TB_INVENTORY), record.count, ITEM_GRANT_MAX_ROWS);
    std::vector<std::uint8_t> notice(sizeof(MsgTimeEventItems) + 4 * rows);
    const MsgTimeEventItems head{{NM_ITEMEXT, NM_ITEMEXT_TIME_EVENT_ITEMS}, static_cast<std::uint8_t>(rows)};
    std::memcpy(notice.data(), &head, sizeof(head));
    for (std::uint32_t i = 0; i < rows; ++i)
    {
        r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_ADD, player->GetCharacterIdx(), record.rows[i], "%s",
                                             "TIME EVENT");
        const auto itemId = static_cast<std::uint32_t>(record.rows[i].itemId);
        std::memcpy(notice.data() + sizeof(head) + 4 * i, &itemId, 4);
    }
    SendToConnection(player->GetConnectionKey(), notice.data(), notice.size());
}
} // namespace

GAME_RESULTS(gItemGrantResults, ConnectionRequest<SQL_GAME_PROCESS_ITEM_PC_GIVE, PcItemGiven>(),
             ConnectionRequest<SQL_GAME_PROCESS_ITEM_NPC_EVENT, NpcEventGiven>(),
             ConnectionRequest<SQL_GAME_PROCESS_ITEM_TIME_EVENT, TimeEventGiven>());
