#pragma once
// A player in a monster's form: NM_SKILL (category 8) requests of the form's attacks on an object, on a ground point
// and at once around him, their answers and the others' view of them (the player skill requests' records), the
// cool times of the form's attacks, and NM_PLAYER (category 3) 81, the form taken or left.
#include <cstddef>
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/protocol/SkillProtocol.h"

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
