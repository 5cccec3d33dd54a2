#pragma once
// Which stored record kind goes to which job and procedure. The job code is 4096 plus the procedure's place in
// the log database's list; kinds 4, 5 and 6 do not follow the kind order.
#include <cstdint>

// The stored kinds, J(NAME, job): the kind eLOG_KIND_NAME goes to the job eLOG_JOB_NAME_EVENT and the procedure
// GP_NAME_EVENT.
#define NYRA_LOG_JOBS(J)                                                                                               \
    J(SERVER, 4096) J(MEMBER, 4097) J(CHARACTER, 4098) J(MONEY, 4099) J(DEPOSIT, 4100) J(INVENTORY, 4101)             \
        J(CONCURRENT, 4102) J(QUEST, 4103) J(GUILD, 4104) J(DROPITEM, 4105) J(SKILL, 4106) J(ITEM_BILL, 4107)         \
            J(INFCASH, 4108) J(RESERVED, 4109) J(POST, 4110)

#define NYRA_LOG_JOB_ENUM(NAME, job) eLOG_JOB_##NAME##_EVENT = job,
enum eLogJob : std::uint32_t
{
    NYRA_LOG_JOBS(NYRA_LOG_JOB_ENUM)
};
#undef NYRA_LOG_JOB_ENUM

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
