/*
 * Finds a job's row by record kind or by job code in one constant table generated from
 * NYRA_LOG_JOBS. The compile-time checks below are what allow a job code to serve as an index.
 */
#include "LogDemon/LogJobTable.h"

#include "common/log/LogFields.h"

namespace
{
// In job-code order.
#define NYRA_LOG_JOB_ROW(NAME, job)                                                                                    \
    {eLOG_KIND_##NAME, job, "GP_" #NAME "_EVENT", sizeof(tLogKind<eLOG_KIND_##NAME>::Record)},
constexpr sLogJob kJobs[] = {NYRA_LOG_JOBS(NYRA_LOG_JOB_ROW)};
#undef NYRA_LOG_JOB_ROW
static_assert(std::size(kJobs) == LOG_JOB_LAST - LOG_JOB_FIRST + 1);
constexpr bool InJobOrder()
{
    for (std::size_t k = 0; k < std::size(kJobs); ++k)
    {
        if (kJobs[k].job != LOG_JOB_FIRST + k)
            return false;
    }
    return true;
}
static_assert(InJobOrder(), "FindLogJob indexes the rows by job code");
} // namespace

// Scans the rows, because they are ordered by job code and not by kind.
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
    // Job 4100 gives row 4, the DEPOSIT row.
    return &kJobs[job - LOG_JOB_FIRST];
}
