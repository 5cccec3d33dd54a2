// 0x205E to 0x2060: an enhancement's outcome, an enhancement reset and an enhanced change. The outcome, the material
// and the protection are one transaction: a row that is not as the server sent it fails the request and leaves
// every row as it was.
#include "GameSrv/db/ItemEnhanceRecords.h"
#include "GameSrv/db/SQLGameRequests.h"

std::vector<SQLRequest> ItemEnhanceRequests()
{
    using Enhanced = sInventoryEnhancedRecord;
    using Reset = sInventoryEnhancedResetRecord;
    using Change = sInventoryEnhancedChangeRecord;
    return {
        {SQL_GAME_PROCESS_INVENTORY_ENHANCED, "GP_INVENTORY_ENHANCED",
         SQL_FIELDS(SQL_IN(Enhanced, characterIdx), SQL_IN(Enhanced, item.idx), SQL_IN(Enhanced, material.idx),
                    SQL_IN(Enhanced, protection.idx), SQL_IN(Enhanced, key), SQL_IN(Enhanced, outcome),
                    SQL_OUT(Enhanced, item.count), SQL_OUT(Enhanced, item.value16),
                    SQL_OUT(Enhanced, item.slotValues[0]), SQL_OUT(Enhanced, item.value46),
                    SQL_OUT(Enhanced, item.useMark), SQL_OUT(Enhanced, material.count),
                    SQL_OUT(Enhanced, material.useMark), SQL_OUT(Enhanced, protection.count),
                    SQL_OUT(Enhanced, protection.useMark)),
         SQL_TRANSACTION},
        {SQL_GAME_PROCESS_INVENTORY_ENHANCED_RESET, "GP_INVENTORY_ENHANCED_RESET",
         SQL_FIELDS(SQL_IN(Reset, characterIdx), SQL_IN(Reset, item.idx), SQL_OUT(Reset, item.value16),
                    SQL_OUT(Reset, item.slotValues[0]), SQL_OUT(Reset, item.value46))},
        {SQL_GAME_PROCESS_INVENTORY_ENHANCED_CHANGE, "GP_INVENTORY_ENHANCED_CHANGE",
         SQL_FIELDS(SQL_IN(Change, characterIdx), SQL_IN(Change, item.idx), SQL_IN(Change, key),
                    SQL_OUT(Change, item.value16), SQL_OUT(Change, item.slotValues[0]),
                    SQL_OUT(Change, item.value46))},
    };
}
