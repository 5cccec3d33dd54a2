// The item-table requests read at start-up (0x2015 to 0x202B): a verify call per table answers its row count, one
// select per row number returns that row, laid out as the item data manager keeps it.
#include <cstring>
#include <string>

#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGameRequests.h"
#include "GameSrv/db/SQLGameStmt.h"

namespace
{
#pragma pack(push, 1)
// One change item as its select returns it; entry i of the change row's four arrays.
struct sChangeItemColumns
{
    // Packed to 11 bytes, with the fields at offsets 0, 4, 6 and 7. It only holds one fetched row
    // until ItemChangeSelect copies the values on.
    std::int32_t itemId;
    std::int16_t count;
    std::int8_t enhanced;
    std::int32_t rate;
};
#pragma pack(pop)

// The one-row select of a key-bearing row, before its detail rows: the call's result; rowCame tells whether a row
// came (none leaves the row as the request buffer held it).
SQLRETURN SelectHead(const SQLRequest& request, SQLJob& job, bool& rowCame)
{
    // Cleared first, so each early return on a failure reports that no row came.
    rowCame = false;
    cSQLCall call(job.statement, job.record);
    call.Bind(request.params);
    const SQLRETURN result = call.ExecDirect(request.callText);
    if (!SQL_SUCCEEDED(result))
        return result;
    // SQL_NO_DATA does not count as SQL_SUCCEEDED, so it needs its own test: an empty select is a
    // valid answer here, and only a real fetch error ends the call.
    const SQLRETURN row = call.FetchRow(request.columns, job.record);
    if (!SQL_SUCCEEDED(row) && row != SQL_NO_DATA)
        return row;
    rowCame = row != SQL_NO_DATA;
    // Reads off what is left of the select, so that the statement is free for a detail select.
    // ODBC refuses to execute a new one while a cursor is still open on the statement.
    return call.Drain(result);
}

// Runs a detail select by its name and parameters on the same statement.
SQLRETURN Detail(SQLJob& job, const char* procedure, std::span<const SQLField> params, char* base = nullptr)
{
    // The statement still carries the bindings of the call before it; left in place, they would
    // mix with the parameters and columns of this one.
    job.statement.ClearBindings();
    const std::string text = SQLCallText(procedure, params.size());
    cSQLCall call(job.statement, job.record);
    call.Bind(params, base);
    // This only executes. The result set stays on the statement, and the caller fetches and drains
    // it through a cSQLCall of its own.
    return call.ExecDirect(text.c_str());
}

// Both fields are outputs. A verify call sends nothing, so one list serves all the tables.
constexpr SQLField kVerify[] = {SQL_OUT(sVerifyRecord, count), SQL_OUT(sVerifyRecord, result)};
} // namespace

// Works in two steps: the head select brings mIdx and mValueKey, then the value select runs with
// that key and puts its rows into the same record. If the head fails, its error is returned and
// the value select does not run.
SQLRETURN cSQLGameStmt::ItemEnhancedSelect(const SQLRequest& request, SQLJob& job)
{
    using R = sItemEnhancedSelect;
    using V = ItemEnhancedValueRow;
    bool rowCame = false;
    const SQLRETURN head = SelectHead(request, job, rowCame);
    R& record = *reinterpret_cast<R*>(job.record);
    // rowCame has to be tested along with the key, since without a row mValueKey is whatever the
    // buffer held. A key of 0 means that there are no values to read: the head's result is the
    // answer and no second select runs.
    if (!SQL_SUCCEEDED(head) || !rowCame || record.row.mValueKey == 0)
        return head;
    static constexpr SQLField kValueColumns[] = {
        SQL_COL_LOW(V, mFirst),    SQL_COL_LOW(V, mSecond),   SQL_COL(V, mValues[0]), SQL_COL(V, mValues[1]),
        SQL_COL(V, mValues[2]),    SQL_COL(V, mValues[3]),    SQL_COL(V, mValues[4]), SQL_COL(V, mValues[5]),
        SQL_COL(V, mValues[6]),    SQL_COL(V, mValues[7]),    SQL_COL(V, mValues[8]), SQL_COL(V, mValues[9])};
    // The count and the rows lie inside the head row itself, so the values end up beside the key
    // that selected them. The last argument caps them at five rows.
    static constexpr SQLRowSet kValues =
        SQL_ROWS(R, row.mValueCount, offsetof(R, row.mValueRows), V, kValueColumns, 5);
    static const std::string kText = SQLCallText("GP_ITEM_ENHANCED_VALUE_SELECT", 1);
    // This path calls RunProcedure and not Detail, so it has to drop the head's bindings itself.
    job.statement.ClearBindings();
    // Takes the place of job.offset, so that this second run leaves the request's own offset
    // alone.
    std::uint32_t unused = 0;
    return RunProcedure(job.statement, kText.c_str(), job.record, SQL_FIELDS(SQL_IN(R, row.mValueKey)), kValues,
                        unused);
}

// After the head row come six detail selects, three for grade 1 and three for grade 2, each
// filling one array of that grade's block. A failed select does not stop the others, and the value
// returned at the end is the outcome of the last one run.
SQLRETURN cSQLGameStmt::ItemEnhancedRateSelect(const SQLRequest& request, SQLJob& job)
{
    using R = sItemEnhancedRateSelect;
    bool rowCame = false;
    const SQLRETURN head = SelectHead(request, job, rowCame);
    R& record = *reinterpret_cast<R*>(job.record);
    if (!SQL_SUCCEEDED(head) || !rowCame || record.row.mRateKey == 0)
        return head;
#pragma pack(push, 1)
    // The grade is not a field of the record, so the two parameters get a small buffer of their
    // own, which is passed to Detail as the base in place of the record. The grade of 0 is only a
    // start value; the loop sets it before each use.
    struct
    {
        std::int32_t key;
        std::int8_t grade;
    } call{record.row.mRateKey, 0};
#pragma pack(pop)
    using Call = decltype(call);
    static constexpr SQLField kParams[] = {SQL_IN(Call, key), SQL_IN(Call, grade)};
    // Ten 32-bit columns at offsets 0, 4 and so on up to 36, counted from the start of an array
    // and not from the record. This lets one list serve all three sections, each of which must
    // have room for 40 bytes.
    static constexpr SQLField kRates[] = {
        ::sqlrec::Col(0, ::sqlrec::i32),  ::sqlrec::Col(4, ::sqlrec::i32),  ::sqlrec::Col(8, ::sqlrec::i32),
        ::sqlrec::Col(12, ::sqlrec::i32), ::sqlrec::Col(16, ::sqlrec::i32), ::sqlrec::Col(20, ::sqlrec::i32),
        ::sqlrec::Col(24, ::sqlrec::i32), ::sqlrec::Col(28, ::sqlrec::i32), ::sqlrec::Col(32, ::sqlrec::i32),
        ::sqlrec::Col(36, ::sqlrec::i32)};
    // In the same order as sections in the loop: the select at index s fills sections[s], so the
    // two lists must change together.
    static constexpr const char* kSelects[] = {"GP_ITEM_ENHANCED_SUCCESS_SELECT", "GP_ITEM_ENHANCED_DOWN_SELECT",
                                               "GP_ITEM_ENHANCED_DESTRUCT_SELECT"};
    SQLRETURN result = head;
    for (std::int8_t grade = 1; grade <= 2; ++grade)
    {
        // Grades count from 1 and blocks from 0, so grade 2 goes to mGrades[1].
        ItemEnhancedGrade& block = record.row.mGrades[grade - 1];
        std::int32_t* sections[] = {block.mSuccess, block.mDown, block.mDestruct};
        call.grade = grade;
        for (std::size_t s = 0; s < std::size(kSelects); ++s)
        {
            result = Detail(job, kSelects[s], kParams, reinterpret_cast<char*>(&call));
            if (!SQL_SUCCEEDED(result))
                continue; // a failed select leaves its section as it was
            cSQLCall rows(job.statement, job.record);
            // mGrade is what marks a block as filled. If all three selects of a grade end in
            // SQL_NO_DATA, the block keeps the mGrade it came with.
            if (rows.FetchRow(kRates, reinterpret_cast<char*>(sections[s])) != SQL_NO_DATA)
                block.mGrade = static_cast<std::uint8_t>(grade);
            // Has to come before the next pass, which executes another select on the same
            // statement.
            result = rows.Drain(result);
        }
    }
    return result;
}

// The head row brings the key, the two money columns and the rate; the items then come from a
// second select. They are fetched by hand because each one is spread over four parallel arrays,
// while a row set writes whole rows one after another.
SQLRETURN cSQLGameStmt::ItemChangeSelect(const SQLRequest& request, SQLJob& job)
{
    using R = sItemChangeSelect;
    using C = sChangeItemColumns;
    bool rowCame = false;
    const SQLRETURN head = SelectHead(request, job, rowCame);
    R& record = *reinterpret_cast<R*>(job.record);
    // With a key of 0 the change row has no items to read, and mItemCount stays as the request
    // brought it.
    if (!SQL_SUCCEEDED(head) || !rowCame || record.row.mChangeKey == 0)
        return head;
    static constexpr SQLField kItemColumns[] = {SQL_COL(C, itemId), SQL_COL_LOW(C, count), SQL_COL_LOW(C, enhanced),
                                                SQL_COL(C, rate)};
    // No base is given, so mChangeKey is read from the record, where SelectHead has just put it.
    SQLRETURN result = Detail(job, "GP_ITEM_CHANGE_ITEMS_SELECT", SQL_FIELDS(SQL_IN(R, row.mChangeKey)));
    if (!SQL_SUCCEEDED(result))
        return result;
    ItemChangeRow& row = record.row;
    cSQLCall items(job.statement, job.record);
    // Filling goes on from the mItemCount in the record, so the request must bring 0 for the first
    // item to land in entry 0. The bound is tested before the fetch: once the arrays are full, no
    // further row is taken and the rest is left to Drain.
    while (row.mItemCount < std::size(row.mItemIds))
    {
        // A new zeroed row on each pass, so nothing of the previous item can carry over.
        C item{};
        const SQLRETURN fetched = items.FetchRow(kItemColumns, reinterpret_cast<char*>(&item));
        if (fetched == SQL_NO_DATA)
            break;
        // Items stored before the error stay in the row and stay counted, but the request itself
        // fails.
        if (!SQL_SUCCEEDED(fetched))
            return fetched;
        row.mItemIds[row.mItemCount] = item.itemId;
        row.mCounts[row.mItemCount] = item.count;
        row.mEnhanced[row.mItemCount] = item.enhanced;
        row.mChangeRates[row.mItemCount] = item.rate;
        // Raised last, because the four stores above use it as their index. With two items it goes
        // from 0 to 1 to 2, and the third fetch finds no data and ends the loop.
        ++row.mItemCount;
    }
    return items.Drain(result);
}

// Pairs each request code with its procedure and field lists. A table whose row is complete in one
// select needs only columns; one whose row holds a key to further rows also gets a handler, which
// runs the second step.
std::vector<SQLRequest> ItemRequests()
{
    using D = sItemDefineSelect;
    using A = sItemAbilitySelect;
    using L = sItemLimitSelect;
    using Card = sItemCardSelect;
    using Slot = sItemCardSlotSelect;
    using T = sItemTarotSelect;
    using E = sItemEnhancedSelect;
    using Rate = sItemEnhancedRateSelect;
    using Dis = sItemDisjointSelect;
    using Ch = sItemChangeSelect;
    using Cool = sItemCooltimeSelect;
    using CoolRow = ItemCooltimeEntry;
    // Columns in column order; a few lie out of row order.
    static constexpr SQLField kDefine[] = {
        SQL_COL(D, row.mIdx),           SQL_COL(D, row.mAbilityIdx),    SQL_COL(D, row.mLimitIdx),
        SQL_COL(D, row.mCardIdx),       SQL_COL(D, row.mCardSlotIdx),   SQL_COL(D, row.mTarotIdx),
        SQL_COL(D, row.mEnhancedIdx),   SQL_COL(D, row.mEnhancedRateIdx), SQL_COL(D, row.mDisjointIdx),
        SQL_COL(D, row.mChangeIdx),     SQL_COL(D, row.mItemId),        SQL_COL(D, row.mName),
        SQL_COL(D, row.mType),          SQL_COL(D, row.mSubType),       SQL_COL(D, row.mValue148),
        SQL_COL(D, row.mValue149),      SQL_COL(D, row.mValue151),      SQL_COL(D, row.mStackLimit),
        SQL_COL(D, row.mNpcSaleKind),   SQL_COL(D, row.mNpcSalePrice),  SQL_COL(D, row.mNpcPurchaseKind),
        SQL_COL(D, row.mNpcPurchasePrice), SQL_COL(D, row.mValue171),   SQL_COL(D, row.mValue175),
        SQL_COL(D, row.mValue189),      SQL_COL(D, row.mValue190),      SQL_COL(D, row.mValue179),
        SQL_COL(D, row.mValue183),      SQL_COL(D, row.mValue184),      SQL_COL(D, row.mNoNpcSale),
        SQL_COL(D, row.mValues192[0]),  SQL_COL(D, row.mValues192[1]),  SQL_COL(D, row.mValues192[2]),
        SQL_COL(D, row.mValues192[3]),  SQL_COL(D, row.mValues192[4]),  SQL_COL(D, row.mValues192[5]),
        SQL_COL(D, row.mValues192[6]),  SQL_COL(D, row.mValues192[7]),  SQL_COL(D, row.mValues192[8]),
        SQL_COL(D, row.mValues192[9]),  SQL_COL(D, row.mValue232),      SQL_COL(D, row.mValue236),
        SQL_COL(D, row.mAnnounceClass), SQL_COL(D, row.mValue246)};
    // Kind and value alternate: column 18 is mAbilities[0].mKind, column 19 its mValue, and so on
    // up to column 27, mAbilities[4].mValue. Columns are matched by position, so one added or
    // dropped in the select shifts everything after it.
    static constexpr SQLField kAbility[] = {
        SQL_COL(A, row.mIdx),                 SQL_COL(A, row.mValue4),             SQL_COL(A, row.mValue8),
        SQL_COL(A, row.mValue10),             SQL_COL(A, row.mValue11),            SQL_COL(A, row.mValues12[0]),
        SQL_COL(A, row.mValues12[1]),         SQL_COL(A, row.mValues12[2]),        SQL_COL(A, row.mValues12[3]),
        SQL_COL(A, row.mValues12[4]),         SQL_COL(A, row.mValue22),            SQL_COL(A, row.mCooltimeIdx),
        SQL_COL(A, row.mValues30[0]),         SQL_COL(A, row.mValues30[1]),        SQL_COL(A, row.mValues30[2]),
        SQL_COL(A, row.mValues30[3]),         SQL_COL(A, row.mValues30[4]),        SQL_COL(A, row.mAbilities[0].mKind),
        SQL_COL(A, row.mAbilities[0].mValue), SQL_COL(A, row.mAbilities[1].mKind), SQL_COL(A, row.mAbilities[1].mValue),
        SQL_COL(A, row.mAbilities[2].mKind),  SQL_COL(A, row.mAbilities[2].mValue), SQL_COL(A, row.mAbilities[3].mKind),
        SQL_COL(A, row.mAbilities[3].mValue), SQL_COL(A, row.mAbilities[4].mKind), SQL_COL(A, row.mAbilities[4].mValue),
        SQL_COL(A, row.mValue70),             SQL_COL(A, row.mValue74)};
    static constexpr SQLField kLimit[] = {
        SQL_COL(L, row.mIdx),        SQL_COL(L, row.mValue4),      SQL_COL(L, row.mValue8),
        SQL_COL(L, row.mValue9),     SQL_COL(L, row.mValue10),     SQL_COL(L, row.mValue14),
        SQL_COL(L, row.mValue18),    SQL_COL(L, row.mValues19[0]), SQL_COL(L, row.mValues19[1]),
        SQL_COL(L, row.mValues19[2]), SQL_COL(L, row.mValue22),    SQL_COL_LOW(L, row.mValue26)};
    static constexpr SQLField kSlot[] = {SQL_COL(Slot, row.mIdx),       SQL_COL(Slot, row.mValue4),
                                         SQL_COL(Slot, row.mValues8[0]), SQL_COL(Slot, row.mValues8[1]),
                                         SQL_COL(Slot, row.mValues8[2]), SQL_COL(Slot, row.mValues8[3]),
                                         SQL_COL(Slot, row.mValue12)};
    static constexpr SQLField kTarot[] = {SQL_COL(T, row.mIdx),        SQL_COL(T, row.mValue4),
                                          SQL_COL(T, row.mValue8),     SQL_COL(T, row.mValue12),
                                          SQL_COL(T, row.mValues13[0]), SQL_COL(T, row.mValues13[1]),
                                          SQL_COL(T, row.mValues13[2]), SQL_COL(T, row.mValues13[3])};
    // Column n fills mValues[n - 2]: column 2 goes to mValues[0] and column 15, the last, to
    // mValues[13].
    static constexpr SQLField kDisjoint[] = {
        SQL_COL(Dis, row.mIdx),        SQL_COL(Dis, row.mValues[0]),  SQL_COL(Dis, row.mValues[1]),
        SQL_COL(Dis, row.mValues[2]),  SQL_COL(Dis, row.mValues[3]),  SQL_COL(Dis, row.mValues[4]),
        SQL_COL(Dis, row.mValues[5]),  SQL_COL(Dis, row.mValues[6]),  SQL_COL(Dis, row.mValues[7]),
        SQL_COL(Dis, row.mValues[8]),  SQL_COL(Dis, row.mValues[9]),  SQL_COL(Dis, row.mValues[10]),
        SQL_COL(Dis, row.mValues[11]), SQL_COL(Dis, row.mValues[12]), SQL_COL(Dis, row.mValues[13])};
    // One row number can answer several cooltime entries, so these offsets count from the entry
    // and the request uses a row set instead of plain columns.
    static constexpr SQLField kCoolColumns[] = {SQL_COL(CoolRow, mFirst), SQL_COL(CoolRow, mSecond),
                                                SQL_COL(CoolRow, mThird)};
    using Events = sVerifyGMEventRecord;
    using Drops = sDropLimitSelectRecord;
    // Events and drop limits are each read by one call without parameters, which answers many
    // rows; the offsets here count from the row, not from the record.
    static constexpr SQLField kEventColumns[] = {SQL_COL(GMEventRow, eventIdx), SQL_COL(GMEventRow, influenceIdx),
                                                 SQL_COL(GMEventRow, start), SQL_COL(GMEventRow, end)};
    static constexpr SQLField kDropColumns[] = {
        SQL_COL(DropLimitRow, key),         SQL_COL(DropLimitRow, period),    SQL_COL(DropLimitRow, windowEnd),
        SQL_COL(DropLimitRow, dropped),     SQL_COL(DropLimitRow, delayMin),  SQL_COL(DropLimitRow, delayMax),
        SQL_COL(DropLimitRow, delay),       SQL_COL(DropLimitRow, windowStart), SQL_COL(DropLimitRow, dayFactor),
        SQL_COL(DropLimitRow, nightFactor)};
    using DropUpdate = sDropLimitUpdateRecord;
    auto verify = [](std::uint32_t code, const char* procedure) { return SQLRequest{code, procedure, kVerify}; };
    // The offset of rowNo is taken from sItemDefineSelect whichever table is asked for. The other
    // records used with row and head must therefore keep rowNo at the same place and with the same
    // type, or a wrong row number is sent.
    auto row = [](std::uint32_t code, const char* procedure, std::span<const SQLField> columns) {
        return SQLRequest{code, procedure, SQL_FIELDS(SQL_IN(D, rowNo)), 0, {}, columns};
    };
    // As row, but the handler takes over the run. The columns are still needed, because SelectHead
    // reads them from the request.
    auto head = [](std::uint32_t code, const char* procedure, std::span<const SQLField> columns,
                   SQLRequestHandler handler) {
        return SQLRequest{code, procedure, SQL_FIELDS(SQL_IN(D, rowNo)), 0, {}, columns, handler};
    };
    // The named column tables are static, so the spans over them stay valid after this function
    // returns. The drop-limit update has inputs only, so nothing but its SQL return code tells how
    // it went.
    return {
        verify(SQL_GAME_PROCESS_VERIFY_ITEM_DEFINE, "GP_VERIFY_ITEM_DEFINE"),
        verify(SQL_GAME_PROCESS_VERIFY_ITEM_ABILITY, "GP_VERIFY_ITEM_ABILITY"),
        verify(SQL_GAME_PROCESS_VERIFY_ITEM_COOLTIME2, "GP_VERIFY_ITEM_COOLTIME2"),
        verify(SQL_GAME_PROCESS_VERIFY_ITEM_LIMIT, "GP_VERIFY_ITEM_LIMIT"),
        verify(SQL_GAME_PROCESS_VERIFY_ITEM_CARD, "GP_VERIFY_ITEM_CARD"),
        verify(SQL_GAME_PROCESS_VERIFY_ITEM_CARD_SLOT, "GP_VERIFY_ITEM_CARD_SLOT"),
        verify(SQL_GAME_PROCESS_VERIFY_ITEM_TAROT, "GP_VERIFY_ITEM_TAROT"),
        verify(SQL_GAME_PROCESS_VERIFY_ITEM_ENHANCED, "GP_VERIFY_ITEM_ENHANCED"),
        verify(SQL_GAME_PROCESS_VERIFY_ITEM_ENHANCEDRATE, "GP_VERIFY_ITEM_ENHANCED_RATE"),
        verify(SQL_GAME_PROCESS_VERIFY_ITEM_DISJOINT, "GP_VERIFY_ITEM_DISJOINT"),
        verify(SQL_GAME_PROCESS_VERIFY_ITEM_CHANGE, "GP_VERIFY_ITEM_CHANGE"),
        verify(SQL_GAME_PROCESS_VERIFY_DEFAULT_ITEMS, "GP_VERIFY_DEFAULT_ITEMS"),
        row(SQL_GAME_PROCESS_ITEM_DEFINE_SELECT, "GP_ITEM_DEFINE_SELECT", kDefine),
        row(SQL_GAME_PROCESS_ITEM_ABILITY_SELECT, "GP_ITEM_ABILITY_SELECT", kAbility),
        {SQL_GAME_PROCESS_ITEM_COOLTIME2_SELECT, "GP_ITEM_COOLTIME2_SELECT", SQL_FIELDS(SQL_IN(Cool, rowNo)), 0,
         SQL_ROWS(Cool, count, offsetof(Cool, rows), CoolRow, kCoolColumns)},
        row(SQL_GAME_PROCESS_ITEM_LIMIT_SELECT, "GP_ITEM_LIMIT_SELECT", kLimit),
        row(SQL_GAME_PROCESS_ITEM_CARD_SELECT, "GP_ITEM_CARD_SELECT",
            SQL_FIELDS(SQL_COL(Card, row.mIdx), SQL_COL(Card, row.mValue4))),
        row(SQL_GAME_PROCESS_ITEM_CARD_SLOT_SELECT, "GP_ITEM_CARD_SLOT_SELECT", kSlot),
        row(SQL_GAME_PROCESS_ITEM_TAROT_SELECT, "GP_ITEM_TAROT_SELECT", kTarot),
        head(SQL_GAME_PROCESS_ITEM_ENHANCED_SELECT, "GP_ITEM_ENHANCED_SELECT",
             SQL_FIELDS(SQL_COL(E, row.mIdx), SQL_COL(E, row.mValueKey)), cSQLGameStmt::ItemEnhancedSelect),
        head(SQL_GAME_PROCESS_ITEM_ENHANCED_RATE_SELECT, "GP_ITEM_ENHANCED_RATE_SELECT",
             SQL_FIELDS(SQL_COL(Rate, row.mIdx), SQL_COL(Rate, row.mRateKey)), cSQLGameStmt::ItemEnhancedRateSelect),
        row(SQL_GAME_PROCESS_ITEM_DISJOINT_SELECT, "GP_ITEM_DISJOINT_SELECT", kDisjoint),
        head(SQL_GAME_PROCESS_ITEM_CHANGE_SELECT, "GP_ITEM_CHANGE_SELECT",
             SQL_FIELDS(SQL_COL(Ch, row.mIdx), SQL_COL(Ch, row.mChangeKey), SQL_COL(Ch, row.mMoney1),
                        SQL_COL(Ch, row.mMoney2), SQL_COL(Ch, row.mRate)),
             cSQLGameStmt::ItemChangeSelect),
        // The other tables that the start reads.
        {SQL_GAME_PROCESS_VERIFY_GM_EVENT, "GP_VERIFY_GM_EVENT", {}, 0,
         SQL_ROWS(Events, count, offsetof(Events, rows), GMEventRow, kEventColumns)},
        {SQL_GAME_PROCESS_ITEM_DROPLIMIT_SELECT, "GP_ITEM_DROPLIMIT_SELECT", {}, 0,
         SQL_ROWS(Drops, count, offsetof(Drops, rows), DropLimitRow, kDropColumns)},
        {SQL_GAME_PROCESS_ITEM_DROPLIMIT_UPDATE, "GP_ITEM_DROPLIMIT_UPDATE",
         SQL_FIELDS(SQL_IN(DropUpdate, item), SQL_IN(DropUpdate, windowEnd), SQL_IN(DropUpdate, delay),
                    SQL_IN(DropUpdate, windowStart))},
    };
}
