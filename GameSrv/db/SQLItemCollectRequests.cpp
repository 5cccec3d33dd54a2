// 0x206E and 0x206F: the album's collection, each one transaction. A placement deletes the album item it replaces,
// then moves the bag row whole or keeps the bag row's rest and inserts the album's unit; an exchange grows the
// reward's stack (or adds it) and takes one unit of each card.
#include <string>

#include "GameSrv/db/ItemCollectRecords.h"
#include "GameSrv/db/SQLGameRequests.h"

namespace
{
using Collect = sItemCollectRecord;
using Exchange = sItemCollectChangeRecord;

// Runs one procedure on the job's only statement, bound to the job's record. The clearing matters
// because consecutive steps bind different numbers of parameters, such as three for the removal
// and then two for the move.
SQLRETURN Step(SQLJob& job, const std::string& callText, std::span<const SQLField> fields)
{
    job.statement.ClearBindings();
    return RunProcedure(job.statement, callText.c_str(), job.record, fields);
}

// Chooses its calls from the record and ignores the declared request: at most two when the whole
// row moves, at most three when the stack is split.
SQLRETURN ItemCollect(const SQLRequest&, SQLJob& job)
{
    // Each number is the count of parameter markers and must equal the length of the matching
    // field list below.
    static const std::string kRemove = SQLCallText("GP_ITEM_COLLECT_REMOVE", 3);
    static const std::string kMove = SQLCallText("GP_INVENTORY_MOVE", 2);
    static const std::string kUpdate = SQLCallText("GP_ITEM_COLLECT_UPDATE", 3);
    static const std::string kInsert = SQLCallText("GP_ITEM_COLLECT_INSERT", 8);
    static constexpr SQLField kRemoveParams[] = {SQL_IN(Collect, characterIdx), SQL_IN(Collect, replaced.idx),
                                                 SQL_OUT(Collect, replaced.useMark)};
    static constexpr SQLField kMoveParams[] = {SQL_IN(Collect, album.idx), SQL_IN(Collect, album.slot)};
    static constexpr SQLField kUpdateParams[] = {SQL_IN(Collect, characterIdx), SQL_IN(Collect, bag.idx),
                                                 SQL_IN(Collect, bag.count)};
    static constexpr SQLField kInsertParams[] = {
        SQL_IN(Collect, characterIdx), SQL_OUT(Collect, album.idx),   SQL_IN(Collect, album.itemIdx),
        SQL_IN(Collect, album.itemId), SQL_IN(Collect, album.slot),   SQL_IN(Collect, album.count),
        SQL_IN(Collect, album.value16), SQL_IN(Collect, album.value41)};
    const auto& record = *reinterpret_cast<const Collect*>(job.record);
    if (record.replaced.idx > 0)
    {
        const SQLRETURN removed = Step(job, kRemove, kRemoveParams);
        if (!SQL_SUCCEEDED(removed))
            return removed;
    }
    // Equal ids mean the bag row itself becomes the album's. With bag and album both 50, row 50
    // moves to album.slot; with bag 50, bag.count 4 and album 0, row 50 keeps 4 and the insert
    // writes the new row's id into album.idx.
    if (record.bag.idx == record.album.idx)
        return Step(job, kMove, kMoveParams);
    const SQLRETURN kept = Step(job, kUpdate, kUpdateParams);
    return SQL_SUCCEEDED(kept) ? Step(job, kInsert, kInsertParams) : kept;
}

// The reward first, then one call per card.
SQLRETURN ItemCollectChange(const SQLRequest& request, SQLJob& job)
{
    static const std::string kReward = SQLCallText("GP_ITEM_COLLECT_CARD_CHANGE", 6);
    static constexpr SQLField kRewardParams[] = {
        SQL_IN(Exchange, characterIdx),   SQL_INOUT(Exchange, reward.idx), SQL_IN(Exchange, reward.itemIdx),
        SQL_IN(Exchange, reward.itemId), SQL_IN(Exchange, reward.slot),   SQL_IN(Exchange, reward.count)};
    const SQLRETURN reward = Step(job, kReward, kRewardParams);
    if (!SQL_SUCCEEDED(reward))
        return reward;
    // The reward's six bindings must go before the card calls bind their five on the same
    // statement.
    job.statement.ClearBindings();
    return RunDeclared(request, job);
}
} // namespace

std::vector<SQLRequest> ItemCollectRequests()
{
    // The character comes from the record, the rest from the current card, whose count and use
    // mark are written back into it.
    static constexpr SQLField kCardParams[] = {
        SQL_IN(Exchange, characterIdx),           SQL_IN(TB_INVENTORY, idx).FromEntry(),
        SQL_IN(TB_INVENTORY, slot).FromEntry(),   SQL_INOUT(TB_INVENTORY, count).FromEntry(),
        SQL_OUT(TB_INVENTORY, useMark).FromEntry()};
    // The first entry has no parameters because ItemCollect binds its own; the second's are used
    // by RunDeclared once the reward has succeeded.
    return {
        {SQL_GAME_PROCESS_ITEM_COLLECT, "GP_ITEM_COLLECT_REMOVE", {}, SQL_TRANSACTION, {}, {}, ItemCollect},
        {SQL_GAME_PROCESS_ITEM_COLLECT_CHANGE, "GP_ITEM_COLLECT_SELECT_INVENTORY", kCardParams, SQL_TRANSACTION, {},
         {}, ItemCollectChange, {},
         SQLEntrySet{offsetof(Exchange, count), SQL_FIELD_U32, offsetof(Exchange, cards), sizeof(TB_INVENTORY)}},
    };
}
