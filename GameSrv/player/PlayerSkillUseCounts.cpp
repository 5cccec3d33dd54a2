/*
 * Restarts a player's skill request counts and, when asked to report, logs them as one line if
 * either form has more than ten refusals.
 */
#include "GameSrv/player/PlayerSkillUseCounts.h"

#include "GameSrv/services/ServerLog.h"

void cSkillUseCounts::Start(std::uint32_t now)
{
    *this = cSkillUseCounts{};
    mStart = now;
}

void cSkillUseCounts::Report(std::uint32_t playerId, std::uint32_t now) const
{
    // Exactly ten refusals in both forms still write nothing.
    if (mHuman.refusals <= REPORTED_REFUSALS && mMonsterForm.refusals <= REPORTED_REFUSALS)
        return;
    cServerLog::WriteLog("skill log player[%d][%d][%d,%d,%d][%d,%d,%d]", playerId, now - mStart, mHuman.requests,
                         mHuman.successes, mHuman.refusals, mMonsterForm.requests, mMonsterForm.successes,
                         mMonsterForm.refusals);
}
