#include "LogDemon/LogJobTable.h"

#include "common/log/LogRecords.h"

namespace
{
// In job-code order.
constexpr sLogJob kJobs[] = {
    {eLOG_KIND_SERVER, eLOG_JOB_SERVER_EVENT, "GP_SERVER_EVENT", sizeof(LogServerRecord)},
    {eLOG_KIND_MEMBER, eLOG_JOB_MEMBER_EVENT, "GP_MEMBER_EVENT", sizeof(LogMemberRecord)},
    {eLOG_KIND_CHARACTER, eLOG_JOB_CHARACTER_EVENT, "GP_CHARACTER_EVENT", sizeof(LogCharacterRecord)},
    {eLOG_KIND_MONEY, eLOG_JOB_MONEY_EVENT, "GP_MONEY_EVENT", sizeof(LogMoneyRecord)},
    {eLOG_KIND_DEPOSIT, eLOG_JOB_DEPOSIT_EVENT, "GP_DEPOSIT_EVENT", sizeof(LogDepositRecord)},
    {eLOG_KIND_INVENTORY, eLOG_JOB_INVENTORY_EVENT, "GP_INVENTORY_EVENT", sizeof(LogInventoryRecord)},
    {eLOG_KIND_CONCURRENT, eLOG_JOB_CONCURRENT_EVENT, "GP_CONCURRENT_EVENT", sizeof(LogConcurrentRecord)},
    {eLOG_KIND_QUEST, eLOG_JOB_QUEST_EVENT, "GP_QUEST_EVENT", sizeof(LogQuestRecord)},
    {eLOG_KIND_GUILD, eLOG_JOB_GUILD_EVENT, "GP_GUILD_EVENT", sizeof(LogGuildRecord)},
    {eLOG_KIND_DROPITEM, eLOG_JOB_DROPITEM_EVENT, "GP_DROPITEM_EVENT", sizeof(LogDropItemRecord)},
    {eLOG_KIND_SKILL, eLOG_JOB_SKILL_EVENT, "GP_SKILL_EVENT", sizeof(LogSkillRecord)},
    {eLOG_KIND_ITEM_BILL, eLOG_JOB_ITEM_BILL_EVENT, "GP_ITEM_BILL_EVENT", sizeof(LogItemBillRecord)},
    {eLOG_KIND_INFCASH, eLOG_JOB_INFCASH_EVENT, "GP_INFCASH_EVENT", sizeof(LogInfCashRecord)},
    {eLOG_KIND_RESERVED, eLOG_JOB_RESERVED_EVENT, "GP_RESERVED_EVENT", sizeof(LogReservedRecord)},
    {eLOG_KIND_POST, eLOG_JOB_POST_EVENT, "GP_POST_EVENT", sizeof(LogPostRecord)},
};
static_assert(std::size(kJobs) == LOG_JOB_LAST - LOG_JOB_FIRST + 1);
} // namespace

const sLogJob* FindLogJobOfKind(std::uint8_t kind)
{
    for (const sLogJob& job : kJobs)
    {
        if (job.kind == kind)
            return &job;
    }
    return nullptr;
}

const sLogJob* FindLogJob(std::uint32_t job)
{
    if (job < LOG_JOB_FIRST || job > LOG_JOB_LAST)
        return nullptr;
    return &kJobs[job - LOG_JOB_FIRST];
}
