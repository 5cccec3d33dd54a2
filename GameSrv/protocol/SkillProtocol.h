#pragma once
// NM_SKILL (category 8): the messages of the world server's skill code so far.
#include <cstdint>

enum eSkillProtocol : std::uint8_t
{
    NM_SKILL_PUSH = 88, // an object pushed, pulled or knocked back to a point
};
