#pragma once
// NM_PLAYER 40, 42, 45 and 46: a character's skill experience (SXP) gained and its SXP levels. Shared by the server,
// its tests and the test kit.
#include <cstdint>

#include "GameSrv/protocol/PlayerProtocol.h"

#pragma pack(push, 1)
// NM_PLAYER 45: the new SXP level, the SXP left, the unspent and the total skill points.
struct MsgSxpLevelUp
{
    MsgHead head;
    std::uint8_t sxpLevel;
    std::uint32_t sxp;
    std::uint16_t skillPoints;
    std::uint16_t totalSkillPoints;
};
static_assert(sizeof(MsgSxpLevelUp) == 11);
#pragma pack(pop)
