// The game database's character screen and selection requests: list, name check, creation, renaming, the
// deletion wait, its cancel, the deletion, the selection and the block check.
#include <cstring>
#include <iterator>
#include <string>

#include "GameSrv/db/CharacterRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGameRequests.h"
#include "GameSrv/db/SQLGameStmt.h"

namespace
{
using List = sCharacterListRow;
using Select = sCharacterSelectRecord;

// The flag column comes 32 bits wide into a one-byte field: read whole, its low byte kept, so that the deletion
// wait behind it is never overwritten.
constexpr SQLField kListColumns[] = {
    SQL_COL(List, characterIdx), SQL_COL(List, name),       SQL_COL(List, level),       SQL_COL(List, classGroup),
    SQL_COL(List, classVariant), SQL_COL(List, job),        SQL_COL(List, hair1),       SQL_COL(List, hair2),
    SQL_COL(List, face),         SQL_COL(List, activeWeapon), SQL_COL(List, value183),  SQL_COL(List, slot),
    SQL_COL(List, value186),     SQL_COL(List, value190),   SQL_COL(List, value191[0]), SQL_COL(List, value191[1]),
    SQL_COL(List, value191[2]),  SQL_COL_LOW(List, flag),   SQL_COL(List, deleteWait),  SQL_COL(List, deleteState),
};

// Columns are matched by their position in the procedure's answer, not by name, so this list may
// not be sorted or regrouped without changing the procedure too. `characterIdx` is the answered
// character; the one asked for is sent from `requestedIdx` and is not overwritten here.
constexpr SQLField kSelectColumns[] = {
    SQL_COL(Select, characterIdx), SQL_COL(Select, name),         SQL_COL(Select, level),
    SQL_COL(Select, classGroup),   SQL_COL(Select, classVariant), SQL_COL(Select, job),
    SQL_COL(Select, hair1),        SQL_COL(Select, hair2),        SQL_COL(Select, face),
    SQL_COL(Select, activeWeapon), SQL_COL(Select, mapIdx),       SQL_COL(Select, posX),
    SQL_COL(Select, posY),         SQL_COL(Select, hp),           SQL_COL(Select, mp),
    SQL_COL(Select, value209),     SQL_COL(Select, value213),     SQL_COL(Select, value214[0]),
    SQL_COL(Select, value214[1]),  SQL_COL(Select, value214[2]),  SQL_COL(Select, value214[3]),
    SQL_COL(Select, money),        SQL_COL(Select, depositMoney), SQL_COL(Select, title),
    SQL_COL(Select, value250),     SQL_COL(Select, value251[0]),  SQL_COL(Select, value251[1]),
    SQL_COL(Select, value251[2]),  SQL_COL(Select, value251[3]),  SQL_COL(Select, value251[4]),
    SQL_COL(Select, value251[5]),  SQL_COL(Select, value251[6]),  SQL_COL(Select, value251[7]),
    SQL_COL(Select, value251[8]),  SQL_COL(Select, value251[9]),  SQL_COL(Select, value251[10]),
    SQL_COL(Select, value295),     SQL_COL(Select, makeSkillType1), SQL_COL(Select, makeSkillLevel1),
    SQL_COL(Select, makeSkillExp1), SQL_COL(Select, makeSkillType2), SQL_COL(Select, makeSkillLevel2),
    SQL_COL(Select, makeSkillExp2),     SQL_COL(Select, bagEnd),       SQL_COL(Select, wearEnd),
    SQL_COL(Select, warehouseEnd), SQL_COL(Select, makeSkillEnd), SQL_COL(Select, optionWord),
    SQL_COL(Select, guildIdx),     SQL_COL(Select, time325),      SQL_COL(Select, text341),
    SQL_COL(Select, value405),     SQL_COL(Select, value409[0]),  SQL_COL(Select, value409[1]),
    SQL_COL(Select, value409[2]),  SQL_COL(Select, guildGrade),   SQL_COL(Select, time422),
    SQL_COL(Select, value439),     SQL_COL(Select, time447),      SQL_COL(Select, mCombineRename),
    SQL_COL(Select, value443),
};
// Stops the build when a column is added or lost by accident. Two columns swapped still count 61
// and pass, so the order has to be checked by hand.
static_assert(std::size(kSelectColumns) == 61);

// The shape of one equipment row, fetched into a single reused sEquipRow rather than straight into
// the caller's record, because its place there depends on the slot it carries.
constexpr SQLField kEquipColumns[] = {SQL_COL(sEquipRow, itemIdx), SQL_COL(sEquipRow, slot),
                                      SQL_COL(sEquipRow, value)};
// Offset 0 because the value is no record field: the address given to Bind is the parameter
// itself.
constexpr SQLField kEquipParams[] = {::sqlrec::In(0, ::sqlrec::i32)};

// GP_INVENTORY_EQUIP_SELECT for one character: rows with an equipment slot 0 to 24 go into the two arrays by
// slot, others are skipped. The call's result.
SQLRETURN ReadEquipment(cSQLStatement& statement, char* record, std::int32_t characterIdx, std::int32_t* items,
                        std::int8_t* values)
{
    // Built once and kept, so the text handed over by c_str() stays valid for every later call.
    static const std::string kCall = SQLCallText("GP_INVENTORY_EQUIP_SELECT", 1);
    // The statement has just run the caller's own request, or the previous character's look-up.
    // Without this its old parameters and columns would still be bound when the equipment call
    // runs.
    statement.ClearBindings();
    cSQLCall call(statement, record);
    // Binds the address of this function's own copy of the index, which lives until the function
    // returns and so outlasts the execution.
    SQLRETURN result = call.Bind(kEquipParams, reinterpret_cast<char*>(&characterIdx));
    if (SQL_SUCCEEDED(result))
        result = call.ExecDirect(kCall.c_str());
    if (!SQL_SUCCEEDED(result))
        return result;
    sEquipRow row{};
    SQLRETURN fetched;
    // SQL_SUCCEEDED is false for SQL_NO_DATA as well as for an error, so the loop ends on both and
    // the check behind it tells them apart.
    while (SQL_SUCCEEDED(fetched = call.FetchRow(kEquipColumns, reinterpret_cast<char*>(&row))))
    {
        // The slot becomes an array index below, so this test is what keeps a stored slot such as
        // -1 or 25 from writing outside the two arrays.
        if (row.slot < 0 || row.slot >= static_cast<std::int16_t>(EQUIP_SLOTS))
            continue;
        // Slot 3 goes to bytes 12 to 15 of `items` and to `values[3]`. The index is copied as
        // bytes because `items` is cast from an offset within the record and may not be aligned
        // for a 32-bit store. If a slot comes twice, the later row wins; a slot without a row
        // keeps what the record held.
        std::memcpy(reinterpret_cast<char*>(items) + row.slot * sizeof(std::int32_t), &row.itemIdx, sizeof(row.itemIdx));
        values[row.slot] = row.value;
    }
    // A fetch that broke off is reported as it is; the rows copied before it stay in the arrays.
    if (fetched != SQL_NO_DATA)
        return fetched;
    // Uses up what the call still has to give, so that the statement can serve the next one.
    return call.Drain(result);
}

// The level-up mail of a new character, in a record of its own.
SQLRETURN PostLevelUpMail(cSQLStatement& statement, const sCharacterInsertRecord& inserted)
{
    using M = sLevelUpMailRecord;
    static const std::string kCall = SQLCallText("GP_EVENT_POST_INSERT_LEVELUP_MSG", 6);
    static constexpr SQLField kParams[] = {SQL_IN(M, characterIdx), SQL_IN(M, name).NullIfEmpty(), SQL_IN(M, level),
                                           SQL_IN(M, type),         SQL_IN(M, message),              SQL_OUT(M, result)};
    // Zeroed first, so that the fields not set below hold 0 and no stack contents. The record is
    // separate from the job's, whose answer from the insert is therefore left alone.
    M mail{};
    // The index the insert has just answered, so this may run only after an insert that succeeded.
    mail.characterIdx = inserted.characterIdx;
    // Copies as many bytes as the mail's name holds, so the inserted record's name must be at
    // least that long. An empty name goes as NULL through the parameter list above.
    std::memcpy(mail.name, inserted.name, sizeof(mail.name));
    mail.level = 1;
    mail.type = 6;
    mail.message = 1;
    // The insert's parameters and its item columns are still bound to this statement and must go
    // before the mail's six parameters are bound.
    statement.ClearBindings();
    // The caller learns only the call's return code; `mail`, with its answered `result`, ends with
    // this function.
    return RunProcedure(statement, kCall.c_str(), reinterpret_cast<char*>(&mail), kParams);
}
} // namespace

// Runs the declared list call, which puts the rows behind the record, and then one equipment
// look-up per row on the same statement: three characters make four calls. The rows have to be
// complete before the first look-up, which clears the bindings they were fetched through.
SQLRETURN cSQLGameStmt::CharacterList(const SQLRequest& request, SQLJob& job)
{
    auto& record = *reinterpret_cast<sCharacterListRecord*>(job.record);
    SQLRETURN result = RunDeclared(request, job);
    if (!SQL_SUCCEEDED(result))
        return result;
    // An account without characters has a count of 0: the loop is skipped and the list call's own
    // result is returned.
    for (std::uint32_t i = 0; i < record.count; ++i)
    {
        // Rows lie back to back behind the fixed record, so row 2 starts two row sizes after its
        // end. The index is then read by memcpy, since that address need not be aligned for a
        // 32-bit load.
        char* row = job.record + sizeof(record) + i * sizeof(List);
        std::int32_t characterIdx;
        std::memcpy(&characterIdx, row + offsetof(List, characterIdx), sizeof(characterIdx));
        // A failed look-up leaves that character's equipment empty and goes on with the next one.
        result = ReadEquipment(job.statement, job.record, characterIdx,
                               reinterpret_cast<std::int32_t*>(row + offsetof(List, equipItem)),
                               reinterpret_cast<std::int8_t*>(row + offsetof(List, equipValue)));
    }
    return result;
}

// Runs the declared insert, which answers the new index, the result and the character's items as
// rows behind the record, and then posts the mail on the same statement. The mail needs the
// answered index, so the order is fixed.
SQLRETURN cSQLGameStmt::CharacterInsert(const SQLRequest& request, SQLJob& job)
{
    auto& record = *reinterpret_cast<sCharacterInsertRecord*>(job.record);
    const SQLRETURN inserted = RunDeclared(request, job);
    // The creation is the insert's own outcome; the mail goes out only for a character that exists, and its
    // failure is marked for the result's log, not reported as a failed creation.
    if (!SQL_SUCCEEDED(inserted) || record.result != 0)
        return inserted;
    // Written only when a mail was tried: 0 posted, 1 failed. After a refused or failed insert the
    // field keeps what the requester sent.
    record.mailFailed = SQL_SUCCEEDED(PostLevelUpMail(job.statement, record)) ? 0 : 1;
    return inserted;
}

// Fetches the character's row into the record and then its equipment into the same record's two
// arrays. Unlike in the list, a failed equipment look-up fails the whole request, since its return
// code is the one handed back.
SQLRETURN cSQLGameStmt::CharacterSelect(const SQLRequest& request, SQLJob& job)
{
    auto& record = *reinterpret_cast<Select*>(job.record);
    const SQLRETURN selected = RunDeclared(request, job);
    // An index below 1 means that no character was answered. The call itself went through, so its
    // success is returned, and the requester has to look at `characterIdx` to tell the difference.
    if (!SQL_SUCCEEDED(selected) || record.characterIdx < 1)
        return selected;
    return ReadEquipment(job.statement, job.record, record.requestedIdx,
                         reinterpret_cast<std::int32_t*>(job.record + offsetof(Select, equipItem)),
                         reinterpret_cast<std::int8_t*>(job.record + offsetof(Select, equipValue)));
}

// Returns a new list at each call. The list and selection entries refer to the column arrays above
// instead of copying them, which holds because those arrays last as long as the program.
std::vector<SQLRequest> CharacterRequests()
{
    using Insert = sCharacterInsertRecord;
    using Name = sCharacterNameRecord;
    using Rename = sCharacterRenameRecord;
    using Wait = sCharacterDeleteWaitRecord;
    using Cancel = sCharacterDeleteCancelRecord;
    using Delete = sCharacterDeleteRecord;
    using Block = sCharacterBlockSelectRecord;
    using Update = sCharacterUpdateRecord;
    // An entry gives the code, procedure, parameters, flags, rows, single-row columns and handler;
    // parts left out at the end take their defaults. Parameters and columns are listed in the
    // procedure's order. The deletion requests use one `row` both ways: its `characterIdx` is
    // sent, its other fields come back as columns. The list and the insert cap their rows, which
    // land behind the record, so the job's buffer has to have room for the record and that many
    // rows.
    return {
        {SQL_GAME_PROCESS_CHARACTER_LIST, "GP_CHARACTER_LIST",
         SQL_FIELDS(SQL_IN(sCharacterListRecord, memberIdx), SQL_INOUT(sCharacterListRecord, result)), 0,
         SQL_ROWS(sCharacterListRecord, count, sizeof(sCharacterListRecord), List,
                  std::span<const SQLField>(kListColumns), CHARACTER_LIST_MAX_ROWS),
         {}, cSQLGameStmt::CharacterList},
        {SQL_GAME_PROCESS_CHARACTER_NAME, "GP_CHARACTER_NAME",
         SQL_FIELDS(SQL_IN(Name, name).NullIfEmpty(), SQL_OUT(Name, result))},
        {SQL_GAME_PROCESS_CHARACTER_INSERT, "GP_CHARACTER_INSERT",
         SQL_FIELDS(SQL_OUT(Insert, characterIdx), SQL_IN(Insert, name).NullIfEmpty(), SQL_IN(Insert, classGroup),
                    SQL_IN(Insert, classVariant), SQL_IN(Insert, job), SQL_IN(Insert, hair1), SQL_IN(Insert, hair2),
                    SQL_IN(Insert, face), SQL_IN(Insert, posX), SQL_IN(Insert, posY), SQL_IN(Insert, hp),
                    SQL_IN(Insert, mp), SQL_IN(Insert, sizes[0]), SQL_IN(Insert, sizes[1]), SQL_IN(Insert, sizes[2]),
                    SQL_IN(Insert, sizes[3]), SQL_IN(Insert, startChoice), SQL_IN(Insert, memberIdx),
                    SQL_OUT(Insert, result)),
         0,
         ::sqlrec::Rows(offsetof(Insert, count), ::sqlrec::u32, sizeof(Insert), sizeof(TB_INVENTORY),
                        cSQLGameStmt::InventoryRowColumns(), CHARACTER_INSERT_MAX_ITEMS),
         {}, cSQLGameStmt::CharacterInsert},
        {SQL_GAME_PROCESS_CHARACTER_COMBINE_RENAME, "GP_CHARACTER_COMBINE_RENAME",
         SQL_FIELDS(SQL_IN(Rename, memberIdx), SQL_IN(Rename, characterIdx), SQL_IN(Rename, name).NullIfEmpty(),
                    SQL_OUT(Rename, oldName), SQL_OUT(Rename, result))},
        {SQL_GAME_PROCESS_CHARACTER_DELETE_WAIT, "GP_CHARACTER_DELETE_WAIT",
         SQL_FIELDS(SQL_IN(Wait, row.characterIdx), SQL_IN(Wait, memberIdx), SQL_OUT(Wait, result)), 0, {},
         SQL_FIELDS(SQL_COL(Wait, row.level), SQL_COL(Wait, row.job), SQL_COL(Wait, row.value12),
                    SQL_COL(Wait, row.value16), SQL_COL(Wait, row.value20), SQL_COL(Wait, value24),
                    SQL_COL(Wait, slot), SQL_COL(Wait, waitSeconds))},
        {SQL_GAME_PROCESS_CHARACTER_DELETE_CANCEL, "GP_CHARACTER_DELETE_CANCEL",
         SQL_FIELDS(SQL_IN(Cancel, row.characterIdx), SQL_IN(Cancel, memberIdx), SQL_OUT(Cancel, result)), 0, {},
         SQL_FIELDS(SQL_COL(Cancel, row.level), SQL_COL(Cancel, row.job), SQL_COL(Cancel, row.value12),
                    SQL_COL(Cancel, row.value16), SQL_COL(Cancel, row.value20), SQL_COL(Cancel, value24),
                    SQL_COL(Cancel, slot))},
        {SQL_GAME_PROCESS_CHARACTER_DELETE, "GP_CHARACTER_DELETE",
         SQL_FIELDS(SQL_IN(Delete, row.characterIdx), SQL_IN(Delete, memberIdx), SQL_INOUT(Delete, guildIdx),
                    SQL_OUT(Delete, result)),
         0, {},
         SQL_FIELDS(SQL_COL(Delete, row.level), SQL_COL(Delete, row.job), SQL_COL(Delete, row.value12),
                    SQL_COL(Delete, row.value16), SQL_COL(Delete, row.value20), SQL_COL(Delete, slot))},
        // The save: the member index and the reason are the requester's; times never set go as NULL.
        {SQL_GAME_PROCESS_CHARACTER_UPDATE, "GP_CHARACTER_UPDATE",
         SQL_FIELDS(SQL_IN(Update, characterIdx), SQL_IN(Update, map), SQL_IN(Update, x), SQL_IN(Update, y),
                    SQL_IN(Update, hp), SQL_IN(Update, mp), SQL_IN(Update, savedValue), SQL_IN(Update, title),
                    SQL_IN(Update, guildIdx), SQL_IN(Update, guildGrade), SQL_IN(Update, level), SQL_IN(Update, exp),
                    SQL_IN(Update, sxpLevel), SQL_IN(Update, sxp), SQL_IN(Update, skillPoints),
                    SQL_IN(Update, totalSkillPoints), SQL_IN(Update, makeSkill1), SQL_IN(Update, makeSkill2),
                    SQL_IN(Update, storedExp), SQL_IN(Update, storedExpDeadline).NullIfZeroTime(),
                    SQL_IN(Update, pvpWins), SQL_IN(Update, pvpLosses), SQL_IN(Update, pvpPoints),
                    SQL_IN(Update, pvpPointsChanged), SQL_IN(Update, snapshotTime).NullIfZeroTime(),
                    SQL_IN(Update, cafeMinutes), SQL_IN(Update, playedMs), SQL_OUT(Update, result)),
         SQL_PREPARED},
        {SQL_GAME_PROCESS_CHARACTER_SELECT, "GP_CHARACTER_SELECT",
         SQL_FIELDS(SQL_IN(Select, requestedIdx), SQL_IN(Select, memberIdx)), 0, {},
         std::span<const SQLField>(kSelectColumns), cSQLGameStmt::CharacterSelect},
        {SQL_GAME_PROCESS_CHARACTER_BLOCK_SELECT, "GP_CHARACTER_BLOCK_SELECT",
         SQL_FIELDS(SQL_IN(Block, characterIdx), SQL_OUT(Block, count)), 0, {}, SQL_FIELDS(SQL_COL(Block, seconds))},
    };
}
