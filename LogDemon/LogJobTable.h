#pragma once
// Which stored record kind goes to which job and procedure. The job code is 4096 plus the procedure's place in
// the log database's list; kinds 4, 5 and 6 do not follow the kind order.
#include <cstdint>

enum eLogJob : std::uint32_t
{
    eLOG_JOB_SERVER_EVENT = 4096,
    eLOG_JOB_MEMBER_EVENT = 4097,
    eLOG_JOB_CHARACTER_EVENT = 4098,
    eLOG_JOB_MONEY_EVENT = 4099,
    eLOG_JOB_DEPOSIT_EVENT = 4100,
    eLOG_JOB_INVENTORY_EVENT = 4101,
    eLOG_JOB_CONCURRENT_EVENT = 4102,
    eLOG_JOB_QUEST_EVENT = 4103,
    eLOG_JOB_GUILD_EVENT = 4104,
    eLOG_JOB_DROPITEM_EVENT = 4105,
    eLOG_JOB_SKILL_EVENT = 4106,
    eLOG_JOB_ITEM_BILL_EVENT = 4107,
    eLOG_JOB_INFCASH_EVENT = 4108,
    eLOG_JOB_RESERVED_EVENT = 4109,
    eLOG_JOB_POST_EVENT = 4110,
};

inline constexpr std::uint32_t LOG_JOB_FIRST = eLOG_JOB_SERVER_EVENT;
inline constexpr std::uint32_t LOG_JOB_LAST = eLOG_JOB_POST_EVENT;

struct sLogJob
{
    std::uint8_t kind;
    std::uint32_t job;
    const char* procedure;
    std::uint32_t fixedLength; // bytes before the message or the first entry; a shorter record is malformed
};

// The job of a stored kind (0 to 14); null for any other kind.
const sLogJob* FindLogJobOfKind(std::uint8_t kind);
// The job of a job code; null outside 4096 to 4110.
const sLogJob* FindLogJob(std::uint32_t job);
