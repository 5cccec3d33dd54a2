#pragma once
// NM_SKILL (category 8): a player's requests to use a skill on an object or to attack, their answers, the notice of
// where the server has him, the others' view of the use, and the notice that a cast is over.
#include <cstddef>
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/world/ObjectKey.h"

enum eSkillRequestProtocol : std::uint8_t
{
    NM_SKILL_OBJECT_REQ = 5,       // MsgSkillObjectRequest: a normal attack (index up to 99) or an instant skill
    NM_SKILL_OBJECT_ACK = 6,       // MsgSkillRequestReply
    NM_SKILL_OBJECT_USED = 9,      // MsgSkillObjectUsed, to the others in sight
    NM_SKILL_CAST_REQ = 28,        // MsgSkillObjectRequest: a casting skill
    NM_SKILL_CAST_ACK = 29,        // MsgSkillRequestReply
    NM_SKILL_CAST_USED = 32,       // MsgSkillObjectUsed, to the others in sight
    NM_SKILL_WHERE = 54,           // MsgSkillWhere: the server's caster (and target), to the caster
};

#pragma pack(push, 1)
struct MsgSkillObjectRequest
{
    MsgHead head;
    std::uint32_t skillIdx;
    std::uint8_t step;
    std::uint32_t clientTag; // echoed in the answer
    ObjectKey target;        // type 1 names a player
    float x;                 // the caster as the client sees him
    float y;
};
static_assert(sizeof(MsgSkillObjectRequest) == 24);
static_assert(offsetof(MsgSkillObjectRequest, step) == 6);
static_assert(offsetof(MsgSkillObjectRequest, clientTag) == 7);
static_assert(offsetof(MsgSkillObjectRequest, target) == 11);
static_assert(offsetof(MsgSkillObjectRequest, x) == 16);

// The answer to the caster; a refusal carries the code, the skill and the tag, the rest 0.
struct MsgSkillRequestReply
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t skillIdx;
    std::uint32_t uniqueIdx;
    std::uint32_t clientTag;
    std::uint32_t mp; // after the costs
    std::uint32_t maxMp;
};
static_assert(sizeof(MsgSkillRequestReply) == 26);
static_assert(offsetof(MsgSkillRequestReply, uniqueIdx) == 10);
static_assert(offsetof(MsgSkillRequestReply, clientTag) == 14);
static_assert(offsetof(MsgSkillRequestReply, mp) == 18);

// Sent before a refusal for the caster's position or the target's reach: where the server has them.
struct MsgSkillWhere
{
    MsgHead head;
    ObjectKey caster;
    float x;
    float y;
    ObjectKey target; // zero when none was resolved
    float targetX;
    float targetY;
};
static_assert(sizeof(MsgSkillWhere) == 28);
static_assert(offsetof(MsgSkillWhere, x) == 7);
static_assert(offsetof(MsgSkillWhere, target) == 15);
static_assert(offsetof(MsgSkillWhere, targetX) == 20);

struct MsgSkillObjectUsed
{
    MsgHead head;
    std::uint32_t skillIdx;
    std::uint8_t zero;
    std::uint32_t uniqueIdx;
    ObjectKey caster;
    float x;
    float y;
    ObjectKey target; // the caster's own key when the skill lands on him
    float targetX;
    float targetY;
    std::uint32_t mp;
    std::uint32_t maxMp;
};
static_assert(sizeof(MsgSkillObjectUsed) == 45);
static_assert(offsetof(MsgSkillObjectUsed, uniqueIdx) == 7);
static_assert(offsetof(MsgSkillObjectUsed, caster) == 11);
static_assert(offsetof(MsgSkillObjectUsed, target) == 24);
static_assert(offsetof(MsgSkillObjectUsed, mp) == 37);
#pragma pack(pop)
