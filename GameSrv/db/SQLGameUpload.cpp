// The table uploads of the item files: each reads its whole file first, then empties its tables on its own
// connection and inserts every row or block through its procedures.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "GameSrv/db/ItemBlockFile.h"
#include "GameSrv/db/SQLGame.h"
#include "GameSrv/db/UploadCall.h"

using namespace maintenance;

namespace
{
// The calls of one block: the head first; the entries only after it succeeded; the first failing call stops.
// Success only when the last call made succeeded without information.
bool InsertBlock(maintenance::Link& link, const char* headCall, const RowValues& head,
                 const std::vector<std::pair<const char*, RowValues>>& entries)
{
    // The head's result seeds the loop, so a failed head sends no entries and a block without
    // entries is judged by its head alone. Success with information lets the next call go ahead
    // but is not enough at the end: head, information, success gives true, while head, success,
    // information gives false.
    SQLRETURN result = Call(link, headCall, head);
    for (const auto& [text, values] : entries)
    {
        if (!maintenance::Succeeded(result))
            break;
        result = Call(link, text, values);
    }
    return result == SQL_SUCCESS;
}

// Builds the values shared by the three rate procedures: key, grade and ten rates, twelve in all
// for their twelve placeholders. Taking the array by reference to its size makes a rate table of
// another length fail to compile.
RowValues Rates(std::int32_t key, std::int8_t grade, const std::int32_t (&rates)[10])
{
    RowValues values{Int(eRowColumn::I32, key), Int(eRowColumn::I8, grade)};
    for (std::int32_t rate : rates)
        values.push_back(Int(eRowColumn::I32, rate));
    return values;
}
} // namespace

bool cSQLGame::UploadItemRows(const RowFileFormat& format, const char* dataSource, const char* user,
                              const char* password)
{
    std::vector<RowValues> rows;
    std::string reason;
    maintenance::Link link;
    // The order of the two tests matters: OpenAndEmpty runs only after the whole file was read.
    if (!ReadRowFile(format, rows, reason) || !OpenAndEmpty(link, {format.table}, dataSource, user, password))
        return false;
    for (const RowValues& row : rows)
    {
        // The true asks for a result parameter, so format.call needs one placeholder more than the
        // row has values.
        if (!CallExactly(link, format.call, row, true))
            return false;
    }
    return true;
}

bool cSQLGame::UploadItemEnhanced(const char* dataSource, const char* user, const char* password)
{
    std::vector<EnhancedBlock> blocks;
    std::string reason;
    maintenance::Link link;
    // Both tables are emptied together, since the heads go to one and the value rows to the other;
    // clearing just one would leave old rows beside new ones.
    if (!ReadEnhancedFile(ITEM_ENHANCED_FILE, blocks, reason) ||
        !OpenAndEmpty(link, {"TB_ITEM_ENHANCED", "TB_ITEM_ENHANCED_VALUE"}, dataSource, user, password))
        return false;
    for (const EnhancedBlock& block : blocks)
    {
        std::vector<std::pair<const char*, RowValues>> entries;
        // The count is taken as it stands, so it must not exceed the length of the entries array.
        // With a count of 0 the block consists of its head alone.
        for (std::int32_t e = 0; e < block.count; ++e)
        {
            const EnhancedBlock::Entry& entry = block.entries[e];
            // Key, first and second fill three of the thirteen placeholders, which leaves ten for
            // the floats of entry.values. Changing the number of floats means changing the call
            // text as well.
            RowValues values{Int(eRowColumn::I32, block.key), Int(eRowColumn::I8, entry.first),
                             Int(eRowColumn::I16, entry.second)};
            for (float value : entry.values)
                values.push_back(Real(value));
            // Only the pointer to the call text is kept, which is fine for a string literal; text
            // built at run time would have to outlive InsertBlock.
            entries.emplace_back("{call GP_ITEM_ENHANCED_VALUE_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)}",
                                 std::move(values));
        }
        // The entries were only collected so far; the head row goes in before them, and each
        // repeats the block's key to tie it to that head.
        if (!InsertBlock(link, "{call GP_ITEM_ENHANCED_INSERT(?)}", {Int(eRowColumn::I32, block.key)}, entries))
            return false;
    }
    return true;
}

bool cSQLGame::UploadItemEnhancedRate(const char* dataSource, const char* user, const char* password)
{
    std::vector<EnhancedRateBlock> blocks;
    std::string reason;
    maintenance::Link link;
    if (!ReadEnhancedRateFile(ITEM_ENHANCED_RATE_FILE, blocks, reason) ||
        !OpenAndEmpty(link, {"TB_ITEM_ENHANCED_RATE", "TB_ITEM_ENHANCED_RATE_GRADE"}, dataSource, user, password))
        return false;
    for (const EnhancedRateBlock& block : blocks)
    {
        std::vector<std::pair<const char*, RowValues>> entries;
        // Each grade adds three calls in a fixed order: success, down, destruct. A block with two
        // grades therefore makes seven calls including its head, and a failure in the middle can
        // leave a grade with only some of its rates sent.
        for (const EnhancedRateBlock::Grade& grade : block.grades)
        {
            entries.emplace_back("{call GP_ITEM_ENHANCED_SUCCESS_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)}",
                                 Rates(block.key, grade.grade, grade.success));
            entries.emplace_back("{call GP_ITEM_ENHANCED_DOWN_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)}",
                                 Rates(block.key, grade.grade, grade.down));
            entries.emplace_back("{call GP_ITEM_ENHANCED_DESTRUCT_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)}",
                                 Rates(block.key, grade.grade, grade.destruct));
        }
        if (!InsertBlock(link, "{call GP_ITEM_ENHANCED_RATE_INSERT(?)}", {Int(eRowColumn::I32, block.key)}, entries))
            return false;
    }
    return true;
}

bool cSQLGame::UploadItemChange(const char* dataSource, const char* user, const char* password)
{
    std::vector<ChangeBlock> blocks;
    std::string reason;
    maintenance::Link link;
    if (!ReadChangeFile(ITEM_CHANGE_FILE, blocks, reason) ||
        !OpenAndEmpty(link, {"TB_ITEM_CHANGE", "TB_ITEM_CHANGE_ITEMS"}, dataSource, user, password))
        return false;
    for (const ChangeBlock& block : blocks)
    {
        std::vector<std::pair<const char*, RowValues>> entries;
        // The four arrays run in parallel, so index i picks one change item with its count,
        // enhancement and rate. A count of 3 gives three entries and, with the head, four calls.
        for (std::int32_t i = 0; i < block.count; ++i)
            entries.emplace_back("{call GP_ITEM_CHANGE_ITEMS_INSERT(?, ?, ?, ?, ?)}",
                                 RowValues{Int(eRowColumn::I32, block.key), Int(eRowColumn::I32, block.items[i]),
                                           Int(eRowColumn::I16, block.counts[i]),
                                           Int(eRowColumn::I8, block.enhanced[i]),
                                           Int(eRowColumn::I32, block.changeRates[i])});
        // The two amounts of money and the block's rate belong to the head row; the changeRates
        // above are separate values, one per item.
        if (!InsertBlock(link, "{call GP_ITEM_CHANGE_INSERT(?, ?, ?, ?)}",
                         {Int(eRowColumn::I32, block.key), Int(eRowColumn::I32, block.money1),
                          Int(eRowColumn::I32, block.money2), Int(eRowColumn::I32, block.rate)},
                         entries))
            return false;
    }
    return true;
}
