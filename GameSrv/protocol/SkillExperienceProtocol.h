#pragma once
// NM_PLAYER 40, 42, 45 and 46: a character's skill experience (SXP) gained and its SXP levels. Shared by the server,
// its tests and the test kit.
#include <cstdint>

#include "GameSrv/protocol/PlayerProtocol.h"

enum eSkillExperienceProtocol : std::uint8_t
{
    NM_PLAYER_SXP = 40,                // MsgExpGain: the SXP gained and the SXP now
    NM_PLAYER_PARTY_SXP = 42,          // MsgPartyExpGain: the gain, the own share after its bonus, the SXP now
    NM_PLAYER_SXP_LEVELUP = 45,        // MsgSxpLevelUp
    NM_PLAYER_SXP_LEVELUP_NOTICE = 46, // MsgPlayerWord: the object id, to everyone in sight
};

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
