#pragma once
// The item step of the quest requests that move items: once the quest call has agreed, every item row the record
// carries goes through GP_INVENTORY_UPDATE (the row's units gained or lost) and is read back as stored.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/SQLItemCalls.h"
#include "common/db/SQLCatalogue.h"

// Whether a quest's result lets its item rows be stored: its result code says so, or (a reward, which has none) its
// call succeeded.
template <class R> bool QuestAgreed(const R& record)
{
    return record.result == 0;
}
template <class R> bool QuestCalled(const R&)
{
    return true;
}

// Whether `count` item rows from `first` lie inside both the record's rows and the length it was posted with.
constexpr bool QuestItemRowsHeld(std::uint32_t count, std::uint32_t capacity, std::uint32_t first, std::uint32_t length)
{
    return count <= capacity && std::uint64_t{first} + std::uint64_t{count} * sizeof(TB_INVENTORY) <= length;
}

// The quest call, then, when `Agreed` holds, GP_INVENTORY_UPDATE once per item row, each row read back as stored (its
// short row); the last call's result, or the first failure. A request whose item count passes its rows or its posted
// length is refused before any call: storing fewer items than the game moved would part the two.
template <class R, bool (*Agreed)(const R&)> SQLRETURN QuestWithItems(const SQLRequest& request, SQLJob& job)
{
    static const std::string kCall = SQLCallText("GP_INVENTORY_UPDATE", 6);
    static constexpr SQLField kParams[] = {SQL_IN(R, characterIdx),
                                           SQL_IN(TB_INVENTORY, idx).FromEntry(),
                                           SQL_IN(TB_INVENTORY, itemId).FromEntry(),
                                           SQL_IN(TB_INVENTORY, count).FromEntry(),
                                           SQL_IN(TB_INVENTORY, slot).FromEntry(),
                                           SQL_IN(TB_INVENTORY, value41).FromEntry()};
    static constexpr SQLField kShortRow[] = {
        SQL_COL(TB_INVENTORY, idx),     SQL_COL(TB_INVENTORY, itemId),  SQL_COL(TB_INVENTORY, slot),
        SQL_COL(TB_INVENTORY, count),   SQL_COL(TB_INVENTORY, value16), SQL_COL(TB_INVENTORY, slotValues[0]),
        SQL_COL(TB_INVENTORY, value41), SQL_COL(TB_INVENTORY, value42), SQL_COL(TB_INVENTORY, useMark)};
    R& record = *reinterpret_cast<R*>(job.record);
    const std::uint32_t count = record.itemCount;
    if (!QuestItemRowsHeld(count, std::size(record.items), offsetof(R, items), job.offset))
        return SQL_ERROR;
    const SQLRETURN quest = RunDeclared(request, job);
    if (!SQL_SUCCEEDED(quest) || count == 0 || !Agreed(record))
        return quest;
    SQLRequest update{};
    update.params = kParams;
    update.callText = kCall.c_str();
    job.statement.ClearBindings();
    return RunEntriesWithRow(update, job, reinterpret_cast<char*>(record.items), sizeof(TB_INVENTORY), count,
                             kShortRow);
}
