// The progression's requests: the level-up mail, whose entries each run the procedure of their type (a failing
// entry does not hold back the next ones), and the force points' save.
#include <cstring>
#include <string>

#include "GameSrv/db/ExperienceRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGameRequests.h"
#include "GameSrv/db/SQLGameStmt.h"

namespace
{
#pragma pack(push, 1)
// The parameters of one entry's call: the record's head and the entry side by side.
struct LevelUpMailCall
{
    std::int32_t characterIdx;
    char16_t name[CHARACTER_NAME_UNITS];
    std::int8_t level;
    std::int32_t job;
    LevelUpMailEntry entry;
};
#pragma pack(pop)

using C = LevelUpMailCall;
constexpr SQLField kMessageParams[] = {SQL_IN(C, characterIdx), SQL_IN(C, name).NullIfEmpty(), SQL_IN(C, level),
                                       SQL_IN(C, entry.type),   SQL_IN(C, entry.message),     SQL_OUT(C, entry.result)};
constexpr SQLField kItemParams[] = {SQL_IN(C, characterIdx),  SQL_IN(C, name).NullIfEmpty(), SQL_IN(C, level),
                                    SQL_IN(C, job),           SQL_IN(C, entry.type),         SQL_IN(C, entry.message),
                                    SQL_IN(C, entry.item1),   SQL_IN(C, entry.count1),       SQL_IN(C, entry.item2),
                                    SQL_IN(C, entry.count2),  SQL_OUT(C, entry.result)};
constexpr SQLField kJobChangeParams[] = {SQL_IN(C, characterIdx),   SQL_IN(C, name).NullIfEmpty(),
                                         SQL_IN(C, level),          SQL_IN(C, entry.jobChange),
                                         SQL_IN(C, entry.type),     SQL_IN(C, entry.message),
                                         SQL_OUT(C, entry.result)};

SQLRETURN LevelUpMail(const SQLRequest&, SQLJob& job)
{
    static const std::string kMessage = SQLCallText("GP_EVENT_POST_INSERT_LEVELUP_MSG", 6);
    static const std::string kItem = SQLCallText("GP_EVENT_POST_INSERT_LEVELUP_ITEM", 11);
    static const std::string kJobChange = SQLCallText("GP_EVENT_POST_INSERT_LEVELUP_JOB_CHANGE", 7);
    auto& record = *reinterpret_cast<sEventPostLevelUpRecord*>(job.record);
    SQLRETURN result = SQL_SUCCESS;
    const std::int32_t count = record.count < 0 ? 0 : record.count;
    for (std::int32_t i = 0; i < count && i < static_cast<std::int32_t>(LEVELUP_MAIL_ENTRIES); ++i)
    {
        LevelUpMailEntry& entry = record.entries[i];
        const std::string* call = nullptr;
        std::span<const SQLField> params;
        switch (entry.type)
        {
        case LEVELUP_ENTRY_MESSAGE: call = &kMessage, params = kMessageParams; break;
        case LEVELUP_ENTRY_ITEM: call = &kItem, params = kItemParams; break;
        case LEVELUP_ENTRY_JOB_CHANGE: call = &kJobChange, params = kJobChangeParams; break;
        default: continue;
        }
        C one{record.characterIdx, {}, record.level, record.job, entry};
        std::memcpy(one.name, record.name, sizeof(one.name));
        job.statement.ClearBindings();
        result = RunProcedure(job.statement, call->c_str(), reinterpret_cast<char*>(&one), params);
        entry.result = one.entry.result;
    }
    return result;
}
} // namespace

std::vector<SQLRequest> ExperienceRequests()
{
    using Force = sForcePointUpdateRecord;
    return {
        {SQL_GAME_PROCESS_EVENT_POST_INSERT_LEVELUP_MSG, "GP_EVENT_POST_INSERT_LEVELUP_MSG",
         std::span<const SQLField>(kMessageParams), 0, {}, {}, LevelUpMail},
        {SQL_GAME_PROCESS_FORCEPOINT_UPDATE, "GP_CHARACTER_FORCEPOINT_UPDATE",
         SQL_FIELDS(SQL_IN(Force, characterIdx), SQL_IN(Force, forcePoints), SQL_IN(Force, reserved[0]),
                    SQL_IN(Force, reserved[1]), SQL_IN(Force, reserved[2]), SQL_IN(Force, reserved[3]),
                    SQL_IN(Force, reserved[4]), SQL_IN(Force, reserved[5]), SQL_IN(Force, reserved[6]),
                    SQL_OUT(Force, result))},
    };
}
