// The five base stats: the job's status-base row, plus one multiplier row per level gained, each of the job the
// character had at that level (the first job of its line below 30, the second below 70, then the third).
#include <vector>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/StatusTable.h"
#include "GameSrv/player/PlayerStatus.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// The job at `level` of a character of `job` whose line of descent (root first) is `line`.
std::uint32_t JobAtLevel(std::uint32_t job, const std::vector<std::uint32_t>* line, std::uint32_t level)
{
    const std::size_t entry = level < 30 ? 0 : level < 70 ? 1 : 2;
    if (line == nullptr || line->size() <= entry || (*line)[entry] == 0)
        return job;
    return (*line)[entry];
}
} // namespace

const cStatusTable* cPlayerStatus::Table() const
{
    return mTable != nullptr ? mTable : STATUSTABLE;
}

float cPlayerStatus::Constant(std::uint32_t id) const
{
    const cStatusTable* table = Table();
    return table != nullptr ? table->GetDamageCalc(id) : 0.0f;
}

void cPlayerStatus::CalcBaseStats(const StatusSubject& subject)
{
    for (float& stat : mBase)
        stat = 0.0f;
    const cStatusTable* table = Table();
    if (table == nullptr)
        return;
    const std::vector<std::uint32_t>* line = table->GetJobTree(subject.job);
    const StatusRecord* row = table->GetStatusBase(subject.job);
    if (row == nullptr)
    {
        if (line == nullptr)
        {
            cServerLog::WriteLog("cStatusCalc_Server::CalcPlayerStatus parantJob[%d] == NULL", subject.job);
            return;
        }
        cServerLog::WriteLog("cStatusCalc_Server::CalcPlayerStatus playerJobParentAry == NULL");
        for (auto it = line->rbegin(); it != line->rend() && row == nullptr; ++it)
            row = table->GetStatusBase(*it);
        if (row == nullptr)
            return;
    }
    for (std::size_t i = 0; i < BASE_STAT_COUNT; ++i)
        mBase[i] = row->mValue[i];
    for (std::uint32_t level = 1; level < subject.level; ++level)
    {
        const std::uint32_t job = JobAtLevel(subject.job, line, level);
        const StatusRecord* gain = table->GetStatusMultipl(job);
        if (gain == nullptr)
        {
            cServerLog::WriteLog("cStatusCalc_Server::CalcPlayerStatus pStatusMultipl[%d] == NULL", job);
            return;
        }
        for (std::size_t i = 0; i < BASE_STAT_COUNT; ++i)
            mBase[i] += gain->mValue[i];
    }
}
