#pragma once
// NM_SKILL (category 8): the messages of the world server's skill code so far.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/world/ObjectKey.h"

enum eSkillProtocol : std::uint8_t
{
    NM_SKILL_HAVE_LIST = 0, // the learned skills: u8 n, n x SkillHaveEntry
    NM_SKILL_ADD_REQ = 84,  // MsgSkillAdd: learn a skill's step
    NM_SKILL_ADD_ACK = 85,  // MsgSkillAdded: the step is learned and saved
    NM_SKILL_ADD_FAIL = 86, // u32 code (eSkillLearnCode)
    NM_SKILL_PUSH = 88, // an object pushed, pulled or knocked back to a point
};

#pragma pack(push, 1)
// NM_SKILL 88 and NM_PLAYEREXT 18: the key of the pushed character or monster and the point it is pushed, pulled
// or knocked back to.
struct MsgObjectPush
{
    MsgHead head;
    ObjectKey key;
    float x;
    float y;
};
static_assert(sizeof(MsgObjectPush) == 15);

// NM_SKILL 84: the skill and the step to learn.
struct MsgSkillAdd
{
    MsgHead head;
    std::uint32_t skillIdx;
    std::uint8_t step;
};
static_assert(sizeof(MsgSkillAdd) == 7);

// NM_SKILL 85: the learned skill and the step byte of its save (0 for a new skill).
struct MsgSkillAdded
{
    MsgHead head;
    std::uint32_t skillIdx;
    std::uint8_t level;
};
static_assert(sizeof(MsgSkillAdded) == 7);

// NM_SKILL 0: one learned skill with the cool time it has left.
struct SkillHaveEntry
{
    std::uint32_t skillIdx;
    std::uint8_t step;
    std::uint32_t remainingMs;
};
static_assert(sizeof(SkillHaveEntry) == 9);
#pragma pack(pop)
