#pragma once
// NM_SKILL (category 8): what those in sight of a monster see of its attacks: the attack aimed at an object or at a
// point of the ground, and the cast it starts with.
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/ObjectKey.h"
#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/SkillProtocol.h"

#pragma pack(push, 1)
struct MsgMonsterAttack
{
    MsgHead head;
    std::uint32_t uniqueIdx;
    std::uint8_t attackType;
    ObjectKey monster;
    float x;
    float y;
    float speedRate;
    ObjectKey target;
};
static_assert(sizeof(MsgMonsterAttack) == 29);
static_assert(offsetof(MsgMonsterAttack, monster) == 7);
static_assert(offsetof(MsgMonsterAttack, speedRate) == 20);
static_assert(offsetof(MsgMonsterAttack, target) == 24);

struct MsgMonsterPositionAttack
{
    MsgHead head;
    std::uint32_t uniqueIdx;
    std::uint8_t attackType;
    ObjectKey monster;
    float x;
    float y;
    float pointX;
    float pointY;
};
static_assert(sizeof(MsgMonsterPositionAttack) == 28);
static_assert(offsetof(MsgMonsterPositionAttack, monster) == 7);
static_assert(offsetof(MsgMonsterPositionAttack, pointX) == 20);
#pragma pack(pop)
