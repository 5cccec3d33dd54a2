// The table uploads of the item files: each reads its whole file first, then empties its tables on its own
// connection and inserts every row or block through its procedures.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "GameSrv/db/ItemBlockFile.h"
#include "GameSrv/db/MaintenanceLink.h"
#include "GameSrv/db/SQLGame.h"

namespace
{
// One parameter's storage while its row is bound.
struct BoundValue
{
    std::int8_t i8 = 0;
    std::int16_t i16 = 0;
    std::int32_t i32 = 0;
    std::uint32_t u32 = 0;
    float f32 = 0.0f;
    char text[ROW_NAME_LIMIT + 1] = {};
    SQLLEN indicator = 0;
};

void Bind(SQLHSTMT statement, SQLUSMALLINT number, const RowValue& value, BoundValue& slot)
{
    switch (value.kind)
    {
    case eRowColumn::I8:
        slot.i8 = static_cast<std::int8_t>(value.integer);
        SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_STINYINT, SQL_TINYINT, 0, 0, &slot.i8, 0, nullptr);
        break;
    case eRowColumn::I16:
        slot.i16 = static_cast<std::int16_t>(value.integer);
        SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0, &slot.i16, 0, nullptr);
        break;
    case eRowColumn::U32:
        slot.u32 = static_cast<std::uint32_t>(value.integer);
        SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_ULONG, SQL_INTEGER, 0, 0, &slot.u32, 0, nullptr);
        break;
    case eRowColumn::F32:
        slot.f32 = value.real;
        SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_FLOAT, SQL_REAL, 0, 0, &slot.f32, 0, nullptr);
        break;
    case eRowColumn::NAME:
    case eRowColumn::CHAR:
    {
        const bool name = value.kind == eRowColumn::NAME;
        std::memcpy(slot.text, value.text.data(), std::min(value.text.size(), ROW_NAME_LIMIT));
        slot.indicator = value.text.empty() ? SQL_NULL_DATA : SQL_NTS;
        SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_CHAR, name ? SQL_VARCHAR : SQL_CHAR,
                         name ? ROW_NAME_LIMIT : 2, 0, slot.text, name ? sizeof(slot.text) : 2, &slot.indicator);
        break;
    }
    default:
        slot.i32 = static_cast<std::int32_t>(value.integer);
        SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &slot.i32, 0, nullptr);
        break;
    }
}

RowValue Int(eRowColumn kind, std::int64_t value)
{
    return {kind, value, 0.0f, {}};
}

RowValue Real(float value)
{
    return {eRowColumn::F32, 0, value, {}};
}

// Binds the values in order (and the i32 result output after them when asked for), runs the call and drains its
// results: the driver's return, or the error the drain met.
SQLRETURN Call(maintenance::Link& link, const char* text, const RowValues& values, std::int32_t* result = nullptr)
{
    SQLHSTMT statement = link.statement.GetHandle();
    SQLFreeStmt(statement, SQL_RESET_PARAMS);
    std::vector<BoundValue> slots(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        Bind(statement, static_cast<SQLUSMALLINT>(i + 1), values[i], slots[i]);
    SQLLEN resultIndicator = 0;
    if (result)
    {
        *result = -1;
        SQLBindParameter(statement, static_cast<SQLUSMALLINT>(values.size() + 1), SQL_PARAM_OUTPUT, SQL_C_SLONG,
                         SQL_INTEGER, 0, 0, result, 0, &resultIndicator);
    }
    const SQLRETURN executed = link.Execute(text);
    if (!maintenance::Succeeded(executed))
        return executed;
    const SQLRETURN drained = link.statement.DrainResults();
    if (result && resultIndicator == SQL_NULL_DATA)
        *result = -1;
    return drained == SQL_SUCCESS ? executed : drained;
}

// Opens the upload's connection and empties its tables in order; every truncation must succeed exactly.
bool OpenAndEmpty(maintenance::Link& link, std::initializer_list<const char*> tables, const char* dataSource,
                  const char* user, const char* password)
{
    if (!link.Open(dataSource, user, password))
        return false;
    for (const char* table : tables)
    {
        const std::string truncate = std::string("TRUNCATE TABLE ") + table;
        if (link.Execute(truncate.c_str()) != SQL_SUCCESS || link.statement.DrainResults() != SQL_SUCCESS)
            return false;
    }
    return true;
}

// The calls of one block: the head first; the entries only after it succeeded; the first failing call stops.
// Success only when the last call made succeeded without information.
bool InsertBlock(maintenance::Link& link, const char* headCall, const RowValues& head,
                 const std::vector<std::pair<const char*, RowValues>>& entries)
{
    SQLRETURN result = Call(link, headCall, head);
    for (const auto& [text, values] : entries)
    {
        if (!maintenance::Succeeded(result))
            break;
        result = Call(link, text, values);
    }
    return result == SQL_SUCCESS;
}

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
    if (!ReadRowFile(format, rows, reason) || !OpenAndEmpty(link, {format.table}, dataSource, user, password))
        return false;
    for (const RowValues& row : rows)
    {
        std::int32_t result = -1;
        if (Call(link, format.call, row, &result) != SQL_SUCCESS || result != 0)
            return false;
    }
    return true;
}

bool cSQLGame::UploadItemEnhanced(const char* dataSource, const char* user, const char* password)
{
    std::vector<EnhancedBlock> blocks;
    std::string reason;
    maintenance::Link link;
    if (!ReadEnhancedFile(ITEM_ENHANCED_FILE, blocks, reason) ||
        !OpenAndEmpty(link, {"TB_ITEM_ENHANCED", "TB_ITEM_ENHANCED_VALUE"}, dataSource, user, password))
        return false;
    for (const EnhancedBlock& block : blocks)
    {
        std::vector<std::pair<const char*, RowValues>> entries;
        for (std::int32_t e = 0; e < block.count; ++e)
        {
            const EnhancedBlock::Entry& entry = block.entries[e];
            RowValues values{Int(eRowColumn::I32, block.key), Int(eRowColumn::I8, entry.first),
                             Int(eRowColumn::I16, entry.second)};
            for (float value : entry.values)
                values.push_back(Real(value));
            entries.emplace_back("{call GP_ITEM_ENHANCED_VALUE_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)}",
                                 std::move(values));
        }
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
        for (std::int32_t i = 0; i < block.count; ++i)
            entries.emplace_back("{call GP_ITEM_CHANGE_ITEMS_INSERT(?, ?, ?, ?, ?)}",
                                 RowValues{Int(eRowColumn::I32, block.key), Int(eRowColumn::I32, block.items[i]),
                                           Int(eRowColumn::I16, block.counts[i]),
                                           Int(eRowColumn::I8, block.enhanced[i]),
                                           Int(eRowColumn::I32, block.changeRates[i])});
        if (!InsertBlock(link, "{call GP_ITEM_CHANGE_INSERT(?, ?, ?, ?)}",
                         {Int(eRowColumn::I32, block.key), Int(eRowColumn::I32, block.money1),
                          Int(eRowColumn::I32, block.money2), Int(eRowColumn::I32, block.rate)},
                         entries))
            return false;
    }
    return true;
}
