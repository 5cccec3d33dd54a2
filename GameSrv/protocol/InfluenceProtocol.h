#pragma once
// NM_SKILL (category 8): the influence messages: a new influence, its end, HP and MP changes it makes, what a guard
// has left, the lists of a player's influences to himself and to those who see him, and the two requests that end
// one.
#include <cstdint>

#include "GameSrv/data/ObjectKey.h"
#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/SkillProtocol.h"

#pragma pack(push, 1)
// A new influence as the clients are told of it.
struct InfluenceApplyEntry
{
    ObjectKey bearer;
    ObjectKey caster;
    std::uint32_t uniqueIdx;
    std::uint32_t influenceIdx;
    std::uint32_t skillIdx; // switch influences only
    std::uint8_t dieDelete;
    std::uint32_t remainTime; // 0 in every apply entry
    std::uint8_t realTime;
    std::int64_t createTime; // seconds since 1970 (UTC); the end of a calendar-time influence
};
static_assert(sizeof(InfluenceApplyEntry) == 36);

struct MsgInfluenceApply
{
    MsgHead head;
    InfluenceApplyEntry entry;
};
static_assert(sizeof(MsgInfluenceApply) == 38);

// NM_SKILL 67: the head of the influences a skill use or a totem's pulse laid; `count` entries follow.
struct MsgInfluenceApplyListHead
{
    MsgHead head;
    std::uint16_t count;
};
static_assert(sizeof(MsgInfluenceApplyListHead) == 4);

// NM_SKILL 87: what a player's guard has left after it soaked a hit.
struct MsgGuardLeft
{
    MsgHead head;
    std::uint32_t uniqueIdx;
    std::uint8_t usesLeft;
    std::uint16_t valueLeft;
};
static_assert(sizeof(MsgGuardLeft) == 9);

// NM_SKILL 68 (request) and 70 (end notice).
struct MsgInfluenceUnique
{
    MsgHead head;
    std::uint32_t uniqueIdx;
};
static_assert(sizeof(MsgInfluenceUnique) == 6);

// NM_SKILL 81 to a dead player: the caster whose skill offers him a revival (he accepts with NM_SKILL 81).
struct MsgRevivalOffer
{
    MsgHead head;
    std::uint32_t casterId;
};
static_assert(sizeof(MsgRevivalOffer) == 6);

struct MsgAuraOff
{
    MsgHead head;
    std::uint32_t uniqueIdx;
    std::uint32_t skillIdx;
};
static_assert(sizeof(MsgAuraOff) == 10);

// NM_SKILL 72 to 80: an HP or MP change an influence made on an object.
struct MsgInfluenceValue
{
    MsgHead head;
    std::uint32_t index; // unique index of an over-time effect, influence index of a one-shot effect
    ObjectKey object;
    std::int16_t amount;
};
static_assert(sizeof(MsgInfluenceValue) == 13);

struct MsgActInfluence
{
    MsgHead head;
    ObjectKey player;
    std::uint32_t activeIdx;
};
static_assert(sizeof(MsgActInfluence) == 11);

struct InfluenceListEntry
{
    std::uint32_t uniqueIdx;
    std::uint32_t influenceIdx;
    std::uint32_t skillIdx;
    std::uint8_t dieDelete;
    std::uint8_t realTime;
    std::uint32_t remainTime;
    std::int64_t endTime; // calendar-time influences only
};
static_assert(sizeof(InfluenceListEntry) == 26);

struct InfluenceGuardListEntry
{
    InfluenceListEntry entry;
    std::uint8_t guardCount;
    std::uint16_t guardValue;
};
static_assert(sizeof(InfluenceGuardListEntry) == 29);

// NM_SKILL 3 head: the seen player, then the entries.
struct MsgInfluenceSightHead
{
    MsgHead head;
    ObjectKey player;
    std::uint8_t count;
};
static_assert(sizeof(MsgInfluenceSightHead) == 8);
#pragma pack(pop)
