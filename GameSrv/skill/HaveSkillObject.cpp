/*
 * Keeps a learned skill's step together with one cool time, stored as a start and a length on the
 * caller's clock. Learning or granting a step overwrites both, while a use goes through
 * UpdateCoolTime, which can extend a running wait but not shorten it.
 */
#include "GameSrv/skill/HaveSkillObject.h"

#include <algorithm>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// Every cool time is this much shorter than its table value.
constexpr std::uint32_t COOL_TIME_MARGIN = 100;
} // namespace

cHaveSkillObject::cHaveSkillObject(std::uint32_t skillIdx, std::uint8_t step, std::uint32_t coolTime,
                                   std::uint32_t now)
    : mSkillIdx(skillIdx), mSkillstep(step), mCoolStart(now), mCoolTime(coolTime)
{
}

bool cHaveSkillObject::StepUp(std::uint8_t step, std::uint32_t coolTime, std::uint32_t now)
{
    // The sum is computed as an int, so at step 255 no 8-bit step matches and the step cannot wrap
    // to 0.
    if (step != mSkillstep + 1)
    {
        cServerLog::WriteLog("cHaveSkillObject::StepUp mSkillstep[%d] != skillStep[%d] err", mSkillstep, step);
        return false;
    }
    SetStep(step, coolTime, now);
    return true;
}

void cHaveSkillObject::SetStep(std::uint8_t step, std::uint32_t coolTime, std::uint32_t now)
{
    mSkillstep = step;
    mCoolStart = now;
    mCoolTime = coolTime;
}

std::uint32_t cHaveSkillObject::UpdateCoolTime(std::uint32_t coolTime, float speed, std::uint32_t now)
{
    // The speed factor lies in (0, 2]; a faster attack waits less, at 2 not at all.
    if (mSkillIdx <= NORMAL_ATTACK_LAST)
        coolTime = static_cast<std::uint32_t>(std::max(0.0, (2.0 - static_cast<double>(speed)) * coolTime));
    // For a normal attack with 1000 at speed 1.5 the scaled time is 500 and the length 400. Times
    // up to 100 give 0 instead of wrapping around as unsigned.
    const std::uint32_t length = coolTime <= COOL_TIME_MARGIN ? 0 : coolTime - COOL_TIME_MARGIN;
    if (GetCoolTimeEnd() < now + length)
    {
        mCoolStart = now;
        mCoolTime = length;
    }
    // This is the length worked out for this use, even when a longer running cool time was kept.
    return length;
}

std::uint32_t cHaveSkillObject::GetRemainCoolTime(std::uint32_t now) const
{
    const std::uint32_t end = GetCoolTimeEnd();
    // Comparing first keeps the unsigned subtraction from wrapping once the cool time is over.
    return end <= now ? 0 : end - now;
}
