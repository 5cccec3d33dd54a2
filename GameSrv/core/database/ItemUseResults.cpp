// The answers of a bag item's use and of the warehouse, mailbox or consignment agent a summoning item opens (the
// last two with their first page): the slot as stored and the reply, or memory put back and the connection closed
// when the database failed or disagrees. The units a skill's cost consumed are written as stored and logged.
#include <algorithm>
#include <cstring>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/GameSQLDispatch.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/core/database/SummonedLists.h"
#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/db/CharacterResetRecords.h"
#include "GameSrv/db/ItemConsumeRecords.h"
#include "GameSrv/db/ItemSummonRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerItemConsume.h"
#include "GameSrv/protocol/ItemUseProtocol.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
void UseAnswered(const TB_INVENTORY& stored, const GameResult& r)
{
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(r.session->characterIdx) : nullptr;
    if (!player)
        return;
    bool answered = false;
    const bool applied =
        RunPlayerResult(r.game, r.connection, SQLCodeName(r.context.iParam), r.session->characterIdx,
                        [&] { return player->ItemUse().CbInventoryUse(stored, r.context.requestResult, answered); });
    if (applied && answered)
        r.game.Sessions().SendResult(r.connection, NM_ITEM, NM_ITEM_USE_RESULT,
                                     static_cast<std::uint32_t>(eItemUseResult::Done));
}
// The summoned service opened (u32 0) or not (2: the character could not stop), with the item as it is now: the
// answer's player and its reply head, or null when there is nothing to send.
cPlayer* Summoned(const GameResult& r, eSummonedService service, const TB_INVENTORY& item, MsgItemSummoned& reply,
                  bool& opened)
{
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(r.session->characterIdx) : nullptr;
    if (!player)
        return nullptr;
    bool answered = false;
    opened = false;
    const bool applied =
        RunPlayerResult(r.game, r.connection, SQLCodeName(r.context.iParam), r.session->characterIdx, [&] {
            return player->ItemUse().CbItemSummon(service, item, r.context.requestResult, reply.item, answered, opened);
        });
    if (!applied || !answered)
        return nullptr;
    reply.result = static_cast<std::uint32_t>(opened ? eItemSummonResult::Done : eItemSummonResult::NotStopped);
    return player;
}

void WarehouseSummoned(const sItemSummonWarehouseRecord& record, const GameResult& r)
{
    MsgItemSummoned reply{{NM_ITEM, NM_ITEM_SUMMON_WAREHOUSE}, 0, {}};
    bool opened = false;
    if (Summoned(r, eSummonedService::Warehouse, record.item, reply, opened))
        r.game.Sessions().SendData(r.session->memberIdx, &reply, sizeof(reply));
}

// NM_TRADE 1, then the mailbox's first page once it opened.
void MailboxSummoned(const sItemSummonPostRecord& record, const GameResult& r)
{
    MsgItemSummoned reply{{NM_TRADE, NM_TRADE_SUMMON_POST}, 0, {}};
    bool opened = false;
    if (!Summoned(r, eSummonedService::Mailbox, record.item, reply, opened))
        return;
    r.game.Sessions().SendData(r.session->memberIdx, &reply, sizeof(reply));
    if (opened)
        SendMailList(r, record);
}

// NM_TRADE 6 with the owner's first page.
void AgentSummoned(const sItemSummonAgentRecord& record, const GameResult& r)
{
    MsgItemSummoned summoned{{NM_TRADE, NM_TRADE_SUMMON_AGENT}, 0, {}};
    bool opened = false;
    if (!Summoned(r, eSummonedService::Consignment, record.item, summoned, opened))
        return;
    const std::uint32_t count = RowsHeld(r.context, offsetof(sItemSummonAgentRecord, rows), sizeof(ConsignOwnerRow),
                                         record.count, CONSIGN_PAGE_ENTRIES);
    const MsgItemSummonedAgent head{summoned.head,
                                    summoned.result,
                                    summoned.item,
                                    static_cast<std::uint32_t>(record.page),
                                    static_cast<std::uint32_t>(record.pages),
                                    count};
    std::vector<char> reply(sizeof(head) + count * sizeof(MsgItemAgentOwnerEntry));
    std::memcpy(reply.data(), &head, sizeof(head));
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const MsgItemAgentOwnerEntry entry = ConsignOwnerEntry(record.rows[i]);
        std::memcpy(reply.data() + sizeof(head) + i * sizeof(entry), &entry, sizeof(entry));
    }
    r.game.Sessions().SendData(r.session->memberIdx, reply.data(), static_cast<std::uint32_t>(reply.size()));
}

// The stacks a skill's cost or a map-change item took from: memory as stored (or put back), and each logged
// removed with its last unit (mark 1), else changed.
void SkillItemsUsed(const sItemUseRecord& record, const GameResult& r)
{
    if (cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(r.session->characterIdx) : nullptr)
        CbItemUseSkill(*player, record, r.context.requestResult);
    if (r.context.requestResult != 0)
        return;
    const std::uint32_t count = std::min(record.count, ITEM_USE_MAX_RECORDS);
    for (std::uint32_t i = 0; i < count; ++i)
        r.game.LogWriter().LogInventoryEvent(record.items[i].useMark == 1 ? INVENTORY_LOG_DELETE : INVENTORY_LOG_CHANGE,
                                             static_cast<std::uint32_t>(record.characterIdx), record.items[i], "%s",
                                             "USE - SKILL");
}
} // namespace

GAME_RESULTS(gItemUseResults, ConnectionRequest<SQL_GAME_PROCESS_INVENTORY_USE, UseAnswered>(),
             ConnectionRequest<SQL_GAME_PROCESS_ITEM_SUMMON_WAREHOUSE, WarehouseSummoned>(),
             ConnectionRequest<SQL_GAME_PROCESS_ITEM_SUMMON_POST, MailboxSummoned>(),
             ConnectionRequest<SQL_GAME_PROCESS_ITEM_SUMMON_AGENT, AgentSummoned>(),
             ConnectionRequest<SQL_GAME_PROCESS_ITEM_USE_SKILL, SkillItemsUsed>());
