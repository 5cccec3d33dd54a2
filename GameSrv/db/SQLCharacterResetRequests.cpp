// The game database's character resets and the game masters' character commands: the skill and theme resets by
// item (their rows, then the used item as a second result set), the game masters' theme reset, character blocks
// and their log, the rename by a game master, the changes of the outlook, face and hair by item and a bag item's
// use, and the warehouse summoned by item.
#include <string>

#include "GameSrv/db/CharacterResetRecords.h"
#include "GameSrv/db/ItemSummonRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGameRequests.h"
#include "GameSrv/db/SQLItemCalls.h"
#include "GameSrv/db/SQLGameStmt.h"

namespace
{
using SkillReset = sCharacterSkillResetRecord;
using ThemeReset = sCharacterThemeResetRecord;
using GMThemeReset = sCharacterGMThemeResetRecord;
using BlockInsert = sCharacterBlockInsertRecord;
using BlockLog = sCharacterBlockLogRecord;
using LogRow = sCharacterBlockLogRow;
using GMName = sCharacterGMNameRecord;

// The used item sits at the same place in both reset records.
static_assert(offsetof(SkillReset, item) == offsetof(ThemeReset, item));
constexpr std::uint32_t USED_ITEM_AT = offsetof(SkillReset, item);

constexpr SQLField kSkillRowColumns[] = {SQL_COL(sSkillResetRow, skillIdx), SQL_COL(sSkillResetRow, level)};
constexpr SQLField kThemeRowColumns[] = {SQL_COL(ThemeRoomRow, channelNo), SQL_COL(ThemeRoomRow, roomIdx),
                                         SQL_COL(ThemeRoomRow, mode), SQL_COL(ThemeRoomRow, enterDate),
                                         SQL_COL(ThemeRoomRow, validThru)};
constexpr SQLField kBlockLogColumns[] = {SQL_COL(LogRow, name), SQL_COL(LogRow, gmName), SQL_COL(LogRow, from),
                                         SQL_COL(LogRow, until)};

// A reset by item: its rows, then the used item when a second result set brings one (else the record keeps what
// the requester wrote there); the call's result.
SQLRETURN ResetByItem(const SQLRequest& request, SQLJob& job)
{
    cSQLCall call(job.statement, job.record);
    const SQLRETURN result = call.Start(request.callText, request.params, false);
    if (!SQL_SUCCEEDED(result))
        return result;
    const SQLRETURN rows = call.FetchRows(request.rows, job.offset);
    if (!SQL_SUCCEEDED(rows))
        return rows;
    const std::span<const SQLField> itemColumns = cSQLGameStmt::InventoryRowColumns();
    const SQLRETURN next = call.NextResult(itemColumns.size());
    if (next == SQL_SUCCESS)
    {
        const SQLRETURN item = call.FetchRow(itemColumns, job.record + USED_ITEM_AT);
        if (!SQL_SUCCEEDED(item) && item != SQL_NO_DATA)
            return item;
    }
    else if (next != SQL_NO_DATA)
        return next;
    return call.Drain(result);
}
using Outlook = sCharacterOutlookRecord;

// A change of the outlook: the update, then (when it succeeded) the use of one unit of the item, whose count and
// use mark come back into the record's item. Declared a transaction: new looks never stay with an unused item.
SQLRETURN OutlookUpdate(const SQLRequest& request, SQLJob& job)
{
    const SQLRETURN updated = RunDeclared(request, job);
    if (!SQL_SUCCEEDED(updated) || reinterpret_cast<const Outlook*>(job.record)->result != 0)
        return updated;
    return UseItemUnit<Outlook>(job);
}
} // namespace

std::vector<SQLRequest> CharacterResetRequests()
{
    static constexpr SQLField kOutlookParams[] = {
        SQL_IN(Outlook, kind),     SQL_IN(Outlook, characterIdx), SQL_INOUT(Outlook, classVariant),
        SQL_INOUT(Outlook, face),  SQL_INOUT(Outlook, hair1),     SQL_INOUT(Outlook, hair2),
        SQL_INOUT(Outlook, result)};
    return {
        {SQL_GAME_PROCESS_CHARACTER_SKILLRESET, "GP_CHARACTER_SKILL_RESET",
         SQL_FIELDS(SQL_IN(SkillReset, characterIdx), SQL_IN(SkillReset, classGroup), SQL_IN(SkillReset, jobTreeCount),
                    SQL_IN(SkillReset, job), SQL_IN(SkillReset, inventoryIdx), SQL_OUT(SkillReset, result)),
         0,
         SQL_ROWS(SkillReset, count, sizeof(SkillReset), sSkillResetRow, std::span<const SQLField>(kSkillRowColumns),
                  SKILL_RESET_MAX_ROWS),
         {}, ResetByItem},
        {SQL_GAME_PROCESS_CHARACTER_THEMERESET, "GP_CHARACTER_THEME_RESET",
         SQL_FIELDS(SQL_IN(ThemeReset, characterIdx), SQL_IN(ThemeReset, themeHigh), SQL_IN(ThemeReset, themeLow),
                    SQL_IN(ThemeReset, inventoryIdx), SQL_OUT(ThemeReset, result)),
         0,
         SQL_ROWS(ThemeReset, count, sizeof(ThemeReset), ThemeRoomRow, std::span<const SQLField>(kThemeRowColumns),
                  THEME_RESET_MAX_ROWS),
         {}, ResetByItem},
        {SQL_GAME_PROCESS_CHARACTER_GM_THEMERESET, "GP_CHARACTER_GM_THEME_RESET",
         SQL_FIELDS(SQL_IN(GMThemeReset, gmIdx), SQL_IN(GMThemeReset, characterIdx), SQL_IN(GMThemeReset, themeHigh),
                    SQL_IN(GMThemeReset, themeLow), SQL_OUT(GMThemeReset, result)),
         0,
         SQL_ROWS(GMThemeReset, count, sizeof(GMThemeReset), ThemeRoomRow, std::span<const SQLField>(kThemeRowColumns),
                  THEME_RESET_MAX_ROWS)},
        {SQL_GAME_PROCESS_CHARACTER_BLOCK_INSERT, "GP_CHARACTER_BLOCK_INSERT",
         SQL_FIELDS(SQL_IN(BlockInsert, name).NullIfEmpty(), SQL_IN(BlockInsert, gmIdx), SQL_IN(BlockInsert, seconds),
                    SQL_OUT(BlockInsert, targetIdx), SQL_OUT(BlockInsert, state))},
        {SQL_GAME_PROCESS_CHARACTER_BLOCK_SELECT_LOG, "GP_CHARACTER_BLOCK_SELECT_LOG",
         SQL_FIELDS(SQL_IN(BlockLog, name).NullIfEmpty(), SQL_OUT(BlockLog, result)), 0,
         SQL_ROWS(BlockLog, count, sizeof(BlockLog), LogRow, std::span<const SQLField>(kBlockLogColumns),
                  BLOCK_LOG_MAX_ROWS)},
        {SQL_GAME_PROCESS_CHARACTER_OUTLOOK_CHANGE, "GP_CHARACTER_OUTLOOK_UPDATE", kOutlookParams, SQL_TRANSACTION,
         {}, {}, OutlookUpdate},
        {SQL_GAME_PROCESS_CHARACTER_FACE_CHANGE, "GP_CHARACTER_OUTLOOK_UPDATE", kOutlookParams, SQL_TRANSACTION, {},
         {}, OutlookUpdate},
        {SQL_GAME_PROCESS_CHARACTER_HAIR_CHANGE, "GP_CHARACTER_OUTLOOK_UPDATE", kOutlookParams, SQL_TRANSACTION, {},
         {}, OutlookUpdate},
        // A bag item's unit used: the count left and the use mark (1: the last unit went with the row).
        {SQL_GAME_PROCESS_INVENTORY_USE, "GP_INVENTORY_USE", SQL_FIELDS(SQL_IN(TB_INVENTORY, idx)), 0, {},
         SQL_FIELDS(SQL_COL(TB_INVENTORY, count), SQL_COL(TB_INVENTORY, useMark))},
        // The warehouse summoned with one unit of its item.
        {SQL_GAME_PROCESS_ITEM_SUMMON_WAREHOUSE, "GP_INVENTORY_USE",
         SQL_FIELDS(SQL_IN(sItemSummonWarehouseRecord, item.idx)), 0, {},
         SQL_FIELDS(SQL_COL(sItemSummonWarehouseRecord, item.count), SQL_COL(sItemSummonWarehouseRecord, item.useMark))},
        {SQL_GAME_PROCESS_CHARACTER_GM_NAME, "GP_CHARACTER_GM_NAME",
         SQL_FIELDS(SQL_IN(GMName, characterIdx), SQL_IN(GMName, name).NullIfEmpty(), SQL_OUT(GMName, result))},
    };
}
