#pragma once
// The guild feature messages of the client protocol (NM_GUILD): guild skills.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

inline constexpr std::uint8_t NM_GUILD_SKILL_ADD_REQ = 31;    // MsgGuildSkillReq
inline constexpr std::uint8_t NM_GUILD_SKILL_ADD_RESULT = 32; // MsgResult
inline constexpr std::uint8_t NM_GUILD_SKILL_ADD = 33;        // MsgGuildSkillAdded, to the members

// Refusals of a guild skill beyond those of every feature (1 refused, 2 not the master).
enum eGuildSkillCode : std::uint32_t
{
    GUILD_SKILL_LAST_STEP = 3,
    GUILD_SKILL_LEVEL_LOW = 4,
    GUILD_SKILL_POINTS_LOW = 5,
    GUILD_SKILL_KEPT = 6, // step 0 of a skill the guild keeps
};

#pragma pack(push, 1)
struct MsgGuildSkillReq
{
    MsgHead head;
    std::uint32_t skillIdx;
    std::uint16_t step;
};
static_assert(sizeof(MsgGuildSkillReq) == 8);

struct MsgGuildSkillAdded
{
    MsgHead head;
    std::uint32_t skillIdx;
    std::uint16_t step;
    std::uint32_t remainPoint;
    std::uint32_t totalPoint;
    std::uint16_t slot;
    std::uint32_t value;
};
static_assert(sizeof(MsgGuildSkillAdded) == 22);
#pragma pack(pop)
