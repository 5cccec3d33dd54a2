// The skill points a character spends on learned skills and steps.
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/PlayerProtocol.h"

bool cPlayerExperience::SkillPointMinus(std::uint16_t points)
{
    if (mProgress.skillPoints < points)
        return false;
    mProgress.skillPoints = static_cast<std::uint16_t>(mProgress.skillPoints - points);
    return true;
}

void cPlayerExperience::AddSkillPoint(std::uint16_t points)
{
    mProgress.skillPoints = static_cast<std::uint16_t>(mProgress.skillPoints + points);
}

void cPlayerExperience::SendSkillPoint()
{
    // The points spent per tree are not counted yet: every tree shows 0.
    const MsgSkillPoint message{{NM_PLAYER, NM_PLAYER_SKILL_POINT}, mProgress.skillPoints,
                                mProgress.totalSkillPoints, 5, {}};
    mPlayer.SendSelf(&message, sizeof(message));
}
