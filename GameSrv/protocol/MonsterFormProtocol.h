#pragma once
// A player in a monster's form: NM_SKILL (category 8) requests of the form's attacks on an object, on a ground point
// and at once around him, their answers and the others' view of them (the player skill requests' records), the
// cool times of the form's attacks, and NM_PLAYER (category 3) 81, the form taken or left.
#include <cstddef>
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

enum eMonsterFormSkillProtocol : std::uint8_t
{
    NM_SKILL_FORM_ATTACK_REQ = 7,        // MsgSkillObjectRequest: attack number, -, tag, target, x, y
    NM_SKILL_FORM_ATTACK_ACK = 8,        // MsgSkillRequestReply with the attack number
    NM_SKILL_FORM_ATTACK_USED = 9,       // MsgSkillObjectUsed, to the others in sight
    NM_SKILL_FORM_NONSTOP_REQ = 24,      // MsgSkillObjectRequest
    NM_SKILL_FORM_NONSTOP_ACK = 25,      // MsgSkillNonStopReply + n x SkillNonStopEntry, or MsgSkillNonStopRefusal
    NM_SKILL_FORM_NONSTOP_NOTICE = 26,   // MsgSkillNonStopNotice, to each affected player
    NM_SKILL_FORM_NONSTOP_USED = 27,     // MsgSkillNonStopUsed, to the others in sight
    NM_SKILL_FORM_CAST_REQ = 30,         // MsgSkillObjectRequest: an attack that is cast
    NM_SKILL_FORM_CAST_ACK = 31,
    NM_SKILL_FORM_CAST_USED = 32,
    NM_SKILL_FORM_POINT_REQ = 38,        // MsgSkillPointRequest: attack number, -, tag, point, x, y
    NM_SKILL_FORM_POINT_ACK = 39,        // MsgSkillRequestReply
    NM_SKILL_FORM_POINT_USED = 40,       // MsgSkillPointUsed, to the others in sight
    NM_SKILL_FORM_POINT_CAST_REQ = 45,
    NM_SKILL_FORM_POINT_CAST_ACK = 46,
    NM_SKILL_FORM_POINT_CAST_USED = 48,
    NM_SKILL_FORM_COOL_TIMES = 83,       // MsgMonsterFormCoolTimes
};

enum eMonsterFormPlayerProtocol : std::uint8_t
{
    NM_PLAYER_MONSTER_FORM = 81, // MsgPlayerMonsterForm, to everyone in sight
};

#pragma pack(push, 1)
// The milliseconds left of the form's attacks 2, 3 and 4: 0 when ready, all ones when the form has no such attack.
struct MsgMonsterFormCoolTimes
{
    MsgHead head;
    std::uint32_t left[3];
};
static_assert(sizeof(MsgMonsterFormCoolTimes) == 14);

// The monster class the player took the form of, 0 when he left it.
struct MsgPlayerMonsterForm
{
    MsgHead head;
    std::uint32_t objectId;
    std::uint32_t monster;
};
static_assert(sizeof(MsgPlayerMonsterForm) == 10);
static_assert(offsetof(MsgPlayerMonsterForm, monster) == 6);
#pragma pack(pop)
