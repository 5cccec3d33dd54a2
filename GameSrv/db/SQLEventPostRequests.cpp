// The event mails' requests: the internet-cafe gifts and the prize mail are one call each; the level-up mails run
// one call per entry, chosen by the entry's kind, and a failed entry does not hold back those after it. Each call
// writes its mail with its gifts in one transaction of its own.
#include <cstring>
#include <string>

#include "GameSrv/db/EventPostRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGameRequests.h"
#include "GameSrv/db/SQLGameStmt.h"

namespace
{
#pragma pack(push, 1)
// One level-up entry's call: the character's fields of the record with the entry's own.
struct LevelUpCall
{
    std::int32_t characterIdx;
    char16_t name[CHAT_NAME_UNITS];
    std::int8_t level;
    std::int32_t job;
    std::int8_t kind;
    std::int8_t message;
    std::int32_t jobChange;
    std::int32_t item1;
    std::int32_t count1;
    std::int32_t item2;
    std::int32_t count2;
    std::int32_t result;
};
#pragma pack(pop)

// The call of an entry's kind, or null for a kind no procedure writes.
const char* CallOf(std::int8_t kind, std::span<const SQLField>& params)
{
    using C = LevelUpCall;
    static const std::string kMessage = SQLCallText("GP_EVENT_POST_INSERT_LEVELUP_MSG", 6);
    static const std::string kItem = SQLCallText("GP_EVENT_POST_INSERT_LEVELUP_ITEM", 11);
    static const std::string kJob = SQLCallText("GP_EVENT_POST_INSERT_LEVELUP_JOB_CHANGE", 7);
    static constexpr SQLField kMessageParams[] = {SQL_IN(C, characterIdx), SQL_IN(C, name).NullIfEmpty(),
                                                  SQL_IN(C, level),        SQL_IN(C, kind),
                                                  SQL_IN(C, message),      SQL_OUT(C, result)};
    static constexpr SQLField kItemParams[] = {
        SQL_IN(C, characterIdx), SQL_IN(C, name).NullIfEmpty(), SQL_IN(C, level), SQL_IN(C, job),
        SQL_IN(C, kind),         SQL_IN(C, message),            SQL_IN(C, item1), SQL_IN(C, count1),
        SQL_IN(C, item2),        SQL_IN(C, count2),             SQL_OUT(C, result)};
    static constexpr SQLField kJobParams[] = {SQL_IN(C, characterIdx), SQL_IN(C, name).NullIfEmpty(),
                                              SQL_IN(C, level),        SQL_IN(C, jobChange),
                                              SQL_IN(C, kind),         SQL_IN(C, message),
                                              SQL_OUT(C, result)};
    switch (kind)
    {
    case LEVELUP_ENTRY_MESSAGE:
        params = kMessageParams;
        return kMessage.c_str();
    case LEVELUP_ENTRY_ITEM:
        params = kItemParams;
        return kItem.c_str();
    case LEVELUP_ENTRY_JOB_CHANGE:
        params = kJobParams;
        return kJob.c_str();
    default:
        return nullptr;
    }
}

// Each entry in turn; an entry whose call fails keeps the result -1. The last call's outcome is the request's.
SQLRETURN LevelUpPost(const SQLRequest&, SQLJob& job)
{
    auto& record = *reinterpret_cast<sEventLevelUpPostRecord*>(job.record);
    SQLRETURN result = SQL_SUCCESS;
    const std::uint32_t count = record.count < EVENT_LEVELUP_ENTRIES ? record.count : EVENT_LEVELUP_ENTRIES;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        LevelUpMailEntry& entry = record.entries[i];
        std::span<const SQLField> params;
        const char* call = CallOf(entry.kind, params);
        if (!call)
            continue;
        LevelUpCall one{record.characterIdx, {}, record.level, record.job, entry.kind, entry.message,
                        entry.jobChange, entry.item1, entry.count1, entry.item2, entry.count2, -1};
        std::memcpy(one.name, record.name, sizeof(one.name));
        one.name[CHAT_NAME_UNITS - 1] = 0;
        job.statement.ClearBindings();
        result = RunProcedure(job.statement, call, reinterpret_cast<char*>(&one), params);
        entry.result = one.result;
    }
    return result;
}
} // namespace

std::vector<SQLRequest> EventPostRequests()
{
    using Cafe = sEventCafePostRecord;
    using Prize = sEventPrizePostRecord;
    return {
        {SQL_GAME_PROCESS_EVENT_PCBANG_POST_INSERT, "GP_EVENT_PCBANG_POST_INSERT",
         SQL_FIELDS(SQL_IN(Cafe, characterIdx), SQL_IN(Cafe, kind), SQL_IN(Cafe, gifts[0].itemId),
                    SQL_IN(Cafe, gifts[0].count), SQL_IN(Cafe, gifts[1].itemId), SQL_IN(Cafe, gifts[1].count),
                    SQL_IN(Cafe, gifts[2].itemId), SQL_IN(Cafe, gifts[2].count), SQL_IN(Cafe, value32),
                    SQL_OUT(Cafe, result))},
        {SQL_GAME_PROCESS_EVENT_PRIZE_POST_INSERT, "GP_EVENT_PRIZE_POST_INSERT",
         SQL_FIELDS(SQL_OUT(Prize, receiverIdx), SQL_IN(Prize, receiver).NullIfEmpty(), SQL_IN(Prize, kind),
                    SQL_IN(Prize, kind2), SQL_IN(Prize, senderIdx), SQL_IN(Prize, sender).NullIfEmpty(),
                    SQL_IN(Prize, title).NullIfEmpty(), SQL_IN(Prize, body).NullIfEmpty(),
                    SQL_OUT(Prize, result))},
        {SQL_GAME_PROCESS_EVENT_POST_INSERT_LEVELUP_MSG, "GP_EVENT_POST_INSERT_LEVELUP_MSG", {}, 0, {}, {},
         LevelUpPost},
    };
}
