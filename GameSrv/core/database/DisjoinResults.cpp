// The answers of a disjoin (NM_ITEMEXT 4: the item as stored and the results drawn, the fee logged) and of its
// results taken (NM_ITEMEXT 6). A failed or mismatching answer puts bag, purse and results back and closes the
// connection; a late one is dropped. Results kept in the cash box at logout are logged when the keeping failed.
#include <algorithm>
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/GameSQLDispatch.h"
#include "GameSrv/core/database/PlayerOf.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/db/DisjoinRecords.h"
#include "GameSrv/db/ItemGetRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerDisjoin.h"
#include "GameSrv/protocol/ItemDisjoinProtocol.h"

namespace
{
// The answer applied by the character; null when there is nothing more to do.
template <class Answer, class Body>
cPlayer* DisjoinApplied(const GameResult& r, Answer& outcome, Body&& body)
{
    cPlayer* player = PlayerOf(r.session->characterIdx);
    if (!player)
        return nullptr;
    const bool applied = RunPlayerResult(r.game, r.connection, SQLCodeName(r.context.iParam), r.session->characterIdx,
                                         [&] {
                                             outcome = body(*player);
                                             return outcome.fault;
                                         });
    return applied && outcome.applied ? player : nullptr;
}

void Disjoined(const sInventoryDisjointRecord& record, const GameResult& r)
{
    DisjoinAnswer outcome;
    cPlayer* player = DisjoinApplied(r, outcome, [&](cPlayer& p) {
        return p.Disjoin().Disjoined(record, r.context.requestResult, [] {
            cRandomTable* random = RANDOMTABLE;
            return random ? random->Next() : 0.0;
        });
    });
    if (!player)
        return;
    const std::uint32_t characterIdx = player->GetCharacterIdx();
    if (outcome.money != 0)
    {
        // The purse paid the fee when the disjoin was posted; the transaction stored it.
        const std::uint32_t after = player->Purse().Money();
        const auto before = static_cast<std::uint32_t>(std::int64_t{after} - outcome.money);
        r.game.LogWriter().LogMoneyEvent(characterIdx, before, after, "INVENTORY_DISJOINT::Money(=%d)", outcome.money);
    }
    r.game.LogWriter().LogInventoryEvent(outcome.removed ? INVENTORY_LOG_DELETE : INVENTORY_LOG_CHANGE, characterIdx,
                                         outcome.item, "INVENTORY_DISJOINT");
    const auto entries = player->Disjoin().Results().Entries();
    MsgRoot msg;
    char* payload = r.game.Sessions().GetMsgRoot(msg, r.connection, NM_ITEMEXT, NM_ITEMEXT_DISJOINT_END);
    if (!payload)
        return;
    MsgDisjoinEnd head{};
    head.head = {NM_ITEMEXT, NM_ITEMEXT_DISJOINT_END};
    CopyInventoryRecord(&head.item, &outcome.item);
    head.count = static_cast<std::uint8_t>(entries.size());
    std::memcpy(payload, &head, sizeof(head));
    std::memcpy(payload + sizeof(head), entries.data(), entries.size_bytes());
    r.game.Sessions().SendPacket(msg, static_cast<std::uint32_t>(sizeof(head) + entries.size_bytes()));
}

void DisjoinTaken(const sItemGetRecord& record, const GameResult& r)
{
    DisjoinGetAnswer outcome;
    cPlayer* player = DisjoinApplied(
        r, outcome, [&](cPlayer& p) { return p.Disjoin().Got(record, r.context.requestResult); });
    if (!player)
        return;
    const std::uint32_t characterIdx = player->GetCharacterIdx();
    for (std::size_t i = 0; i < outcome.records.size(); ++i)
        r.game.LogWriter().LogInventoryEvent(outcome.added[i] ? INVENTORY_LOG_ADD : INVENTORY_LOG_CHANGE, characterIdx,
                                             outcome.records[i], "GET-DISJOINT");
    MsgRoot msg;
    char* payload = r.game.Sessions().GetMsgRoot(msg, r.connection, NM_ITEMEXT, NM_ITEMEXT_DISJOINT_GET_RESULT);
    if (!payload)
        return;
    const MsgDisjoinGot head{{NM_ITEMEXT, NM_ITEMEXT_DISJOINT_GET_RESULT}, 0,
                             static_cast<std::uint8_t>(outcome.records.size())};
    std::memcpy(payload, &head, sizeof(head));
    for (std::size_t i = 0; i < outcome.records.size(); ++i)
    {
        ItemWireRecord wire{};
        CopyInventoryRecord(&wire, &outcome.records[i]);
        std::memcpy(payload + sizeof(head) + i * sizeof(wire), &wire, sizeof(wire));
    }
    r.game.Sessions().SendPacket(
        msg, static_cast<std::uint32_t>(sizeof(head) + outcome.records.size() * sizeof(ItemWireRecord)));
}

// The character is gone: a failure can only be logged, each result with it so that it can be given back.
void ResultsKept(const sDisjointResultKeepRecord& record, const GameResult& r)
{
    if (r.context.requestResult == 0)
        return;
    cGameProcess::WriteLog("ERROR(%d) - SQL_GAME_PROCESS_DISJOINT_RESULT_KEEP - CHARACTER_IDX(%d)",
                           r.context.requestResult, record.characterIdx);
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(record.count, DISJOINT_RESULTS); ++i)
        cGameProcess::WriteLog("    lost disjoint result: item(=%d) count(=%d)", record.entries[i].itemId,
                               record.entries[i].count);
}
} // namespace

GAME_RESULTS(gDisjoinResults, ConnectionRequest<SQL_GAME_PROCESS_INVENTORY_DISJOINT, Disjoined>(),
             ConnectionRequest<SQL_GAME_PROCESS_ITEM_GET_DISJOINT, DisjoinTaken>(),
             ServerRequest<SQL_GAME_PROCESS_DISJOINT_RESULT_KEEP, ResultsKept>());
