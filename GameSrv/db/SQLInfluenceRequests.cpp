// A character's saved influences: their load at the selection and the saves of one or all of them.
#include <cstddef>

#include "GameSrv/db/InfluenceRequestRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGameRequests.h"

// Declares the load and the save as catalogue entries; no SQL runs here. The load binds the
// character and puts its rows straight behind the record's header, with their number in its count
// field. The save makes one call per row of its record: fields marked FromEntry come from the
// current row, the others from the header, so the character and the result field are shared by the
// calls while dbIndex is sent and read back per row.
std::vector<SQLRequest> InfluenceRequests()
{
    using Load = sInfluenceSelectRecord;
    using Save = sInfluenceUpdateRecord;
    using Row = InfluenceSaveRow;
    // Columns are matched by position, so this order must stay that of the procedure's result set.
    // The table is static because the returned request refers to it after this function has ended.
    static constexpr SQLField kRow[] = {
        SQL_COL(Row, dbIndex),           SQL_COL(Row, influenceIdx),        SQL_COL(Row, attacker.id),
        SQL_COL(Row, attacker.type),     SQL_COL(Row, realTime),            SQL_COL(Row, remainTime),
        SQL_COL(Row, endDate),           SQL_COL(Row, dotRemain1),          SQL_COL(Row, dotRemain2),
        SQL_COL(Row, dotValue1),         SQL_COL(Row, dotValue2),           SQL_COL_LOW(Row, savedFlag),
        SQL_COL_LOW(Row, attackerLv),    SQL_COL(Row, minAttack),           SQL_COL(Row, maxAttack),
        SQL_COL(Row, healPower),         SQL_COL_LOW(Row, guardCount),      SQL_COL_LOW(Row, guardValue)};
    // The parameter order is the procedure's, not the row's: dbIndex comes first in kRow but after
    // the result in the save.
    return {
        {SQL_GAME_PROCESS_INFLUENCE_SELECT, "GP_CHARACTER_INFLUENCE_SELECT", SQL_FIELDS(SQL_IN(Load, characterIdx)), 0,
         ::sqlrec::Rows(offsetof(Load, count), ::sqlrec::u32, sizeof(Load), sizeof(Row), kRow,
                        INFLUENCE_SELECT_MAX_ROWS)},
        {SQL_GAME_PROCESS_INFLUENCE_UPDATE, "GP_CHARACTER_INFLUENCE_UPDATE",
         SQL_FIELDS(SQL_IN(Save, characterIdx), SQL_IN(Row, influenceIdx).FromEntry(),
                    SQL_IN(Row, attacker.id).FromEntry(), SQL_IN(Row, attacker.type).FromEntry().As(SQL_INTEGER),
                    SQL_IN(Row, realTime).FromEntry(), SQL_IN(Row, remainTime).FromEntry(),
                    SQL_IN(Row, endDate).FromEntry(), SQL_IN(Row, dotRemain1).FromEntry(),
                    SQL_IN(Row, dotRemain2).FromEntry(), SQL_IN(Row, dotValue1).FromEntry(),
                    SQL_IN(Row, dotValue2).FromEntry(), SQL_IN(Row, savedFlag).FromEntry().As(SQL_INTEGER),
                    SQL_IN(Row, attackerLv).FromEntry(), SQL_IN(Row, minAttack).FromEntry(),
                    SQL_IN(Row, maxAttack).FromEntry(), SQL_IN(Row, healPower).FromEntry(),
                    SQL_IN(Row, guardCount).FromEntry(), SQL_IN(Row, guardValue).FromEntry(),
                    SQL_OUT(Save, result), SQL_INOUT(Row, dbIndex).FromEntry(), SQL_IN(Row, periodic).FromEntry()),
         0, {}, {}, nullptr, {}, SQL_ENTRIES(Save, count, Row)},
    };
}
