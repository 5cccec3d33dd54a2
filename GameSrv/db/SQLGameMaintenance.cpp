// The offline maintenance operations of the game database: each opens its own environment, connection and
// statement, does its work and lets them go.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "GameSrv/db/MaintenanceLink.h"
#include "GameSrv/db/SQLGame.h"

namespace
{
// One member due to leave, as the guild clean-up's list keeps it.
#pragma pack(push, 1)
struct GuildAutoOutEntry
{
    std::int32_t column1; // guild
    std::int32_t column2; // character
    std::int8_t column3;  // grade
    std::uint8_t unused[3];
};
#pragma pack(pop)
static_assert(sizeof(GuildAutoOutEntry) == 12);

// The list the select announces: at most `announced` rows are kept, the rest are passed over.
bool ReadAutoOutList(maintenance::Link& link, std::vector<GuildAutoOutEntry>& entries, SQLRETURN& result)
{
    result = link.Execute("{call GP_GUILDUSER_AUTO_OUT_SELECT}");
    if (!maintenance::Succeeded(result))
        return false;
    std::int32_t announced = 0;
    link.FetchInt(announced);
    SQLHSTMT statement = link.statement.GetHandle();
    if (maintenance::Succeeded(SQLMoreResults(statement)))
    {
        entries.reserve(static_cast<std::size_t>(std::max(announced, 0)));
        while (static_cast<std::int32_t>(entries.size()) < announced && maintenance::Succeeded(SQLFetch(statement)))
        {
            GuildAutoOutEntry entry{};
            SQLLEN indicator = 0;
            SQLGetData(statement, 1, SQL_C_SLONG, &entry.column1, 0, &indicator);
            SQLGetData(statement, 2, SQL_C_SLONG, &entry.column2, 0, &indicator);
            SQLGetData(statement, 3, SQL_C_STINYINT, &entry.column3, 0, &indicator);
            entries.push_back(entry);
        }
    }
    link.statement.DrainResults();
    return true;
}
} // namespace

bool cSQLGame::RunProcedure(const char* procedure, const char* dataSource, const char* user, const char* password)
{
    maintenance::Link link;
    if (!link.Open(dataSource, user, password))
        return false;
    const std::string call = std::string("{call ") + procedure + "}";
    if (!maintenance::Succeeded(link.Execute(call.c_str())))
        return false;
    // An error raised after a result set arrives only while the results are drained.
    return link.statement.DrainResults() == SQL_SUCCESS;
}

bool cSQLGame::CountRows(const char* totalQuery, const char* markedQuery, std::int32_t& total, std::int32_t& marked,
                         const char* dataSource, const char* user, const char* password)
{
    total = marked = 0;
    maintenance::Link link;
    if (!link.Open(dataSource, user, password))
        return false;
    const bool counted = link.Count(totalQuery, total);
    return link.Count(markedQuery, marked) && counted;
}

bool cSQLGame::GuildAutoOut(const char* dataSource, const char* user, const char* password)
{
    maintenance::Link link;
    if (!link.Open(dataSource, user, password))
        return false;
    std::vector<GuildAutoOutEntry> entries;
    SQLRETURN result = SQL_ERROR;
    if (!ReadAutoOutList(link, entries, result) || entries.empty())
        return result == SQL_SUCCESS;
    SQLHSTMT statement = link.statement.GetHandle();
    for (GuildAutoOutEntry& entry : entries)
    {
        SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &entry.column2, 0, nullptr);
        SQLBindParameter(statement, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &entry.column1, 0, nullptr);
        result = link.Execute("{call GP_GUILDUSER_AUTO_OUT(?, ?)}");
        if (maintenance::Succeeded(result))
        {
            const SQLRETURN drained = link.statement.DrainResults();
            if (drained != SQL_SUCCESS)
                result = drained;
        }
        if (!maintenance::Succeeded(result))
            break;
    }
    return result == SQL_SUCCESS;
}

