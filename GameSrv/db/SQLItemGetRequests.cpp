// 0x2070 to 0x2073: the stacks a take fills, one GP_ITEM_GET per stack, in one transaction.
#include "GameSrv/db/ItemGetRecords.h"
#include "GameSrv/db/SQLGameRequests.h"

namespace
{
// FromEntry parameters are read and written in the stack entry of the current call. characterIdx
// lies in the record around the entries, so it is the same for each stack. idx and count are
// in-out: the procedure's values replace those in the entry.
template <class Record>
constexpr SQLField kParams[] = {SQL_INOUT(TB_INVENTORY, idx).FromEntry(), SQL_IN(Record, characterIdx),
                                SQL_IN(TB_INVENTORY, itemId).FromEntry(), SQL_IN(TB_INVENTORY, slot).FromEntry(),
                                SQL_INOUT(TB_INVENTORY, count).FromEntry(),
                                SQL_IN(TB_INVENTORY, value41).FromEntry()};

template <class Record>
SQLRequest ItemGet(std::uint32_t code)
{
    // Without a handler, the entry set says where the stacks are: their number in count, the first
    // at items, the next one sizeof(TB_INVENTORY) further.
    return {code, "GP_ITEM_GET", kParams<Record>, SQL_TRANSACTION, {}, {}, nullptr, {},
            SQLEntrySet{offsetof(Record, count), SQL_FIELD_U32, offsetof(Record, items), sizeof(TB_INVENTORY)}};
}
} // namespace

std::vector<SQLRequest> ItemGetRequests()
{
    // Only the party give has its own record type and so its own offsets.
    return {ItemGet<sItemGetRecord>(SQL_GAME_PROCESS_ITEM_GET), ItemGet<sItemGetRecord>(SQL_GAME_PROCESS_ITEM_GET_QUEST),
            ItemGet<sItemGetRecord>(SQL_GAME_PROCESS_ITEM_GET_DISJOINT),
            ItemGet<sItemGetPartyGiveRecord>(SQL_GAME_PROCESS_ITEM_GET_PARTY_GIVE)};
}
