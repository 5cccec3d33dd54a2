#pragma once
// NM_SKILL (category 8): the messages of one skill use: its end, its cancel, the targets it lets go, and the hit
// point and death notices of the objects it hit.
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/ObjectKey.h"
#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/SkillProtocol.h"

// Why a skill use ended before its hit (NM_SKILL 34).
enum eSkillEndReason : std::uint8_t
{
    SKILL_END_COST = 1,         // mana, hit points or items short at the end of the cast
    SKILL_END_TARGET = 2,       // target gone, or not dead or alive as the skill needs
    SKILL_END_ATTACKER_DEAD = 3,
    SKILL_END_MAP_ITEM = 4,     // the map-change item is not in the bag
    SKILL_END_VEHICLE_ITEM = 5, // the vehicle item is not owned
    SKILL_END_NO_RECORD = 6,
    SKILL_END_CANCELLED = 7,    // a blocking condition, not yet in the world, or a cancel
    SKILL_END_DUEL_ENDED = 8,
};

#pragma pack(push, 1)
struct MsgSkillCoolTimesReset
{
    MsgHead head;
    std::uint32_t playerId;
    std::uint32_t skillIdx; // the skill that reset the others, its own cool time kept
};
static_assert(sizeof(MsgSkillCoolTimesReset) == 10);

struct MsgSkillCast
{
    MsgHead head;
    std::uint32_t uniqueIdx;
    ObjectKey attacker;
    float x;
    float y;
    std::uint32_t mp;
    std::uint32_t maxMp;
};
static_assert(sizeof(MsgSkillCast) == 27);
static_assert(offsetof(MsgSkillCast, attacker) == 6);
static_assert(offsetof(MsgSkillCast, x) == 11);
static_assert(offsetof(MsgSkillCast, mp) == 19);

// NM_SKILL 34 with a reason: the use, its attacker and why it ended.
struct MsgSkillUseEnd
{
    MsgHead head;
    std::uint32_t uniqueIdx;
    ObjectKey attacker;
    std::uint8_t reason;
};
static_assert(sizeof(MsgSkillUseEnd) == 12);

// NM_SKILL 51 and 102: the client cancels its caster's cast or channel (the key is the client's own character).
struct MsgSkillCancelRequest
{
    MsgHead head;
    ObjectKey caster;
};
static_assert(sizeof(MsgSkillCancelRequest) == 7);

// NM_SKILL 34 at a channel's end, 52, 53, 103 and 104: the use alone.
struct MsgSkillUseUnique
{
    MsgHead head;
    std::uint32_t uniqueIdx;
};
static_assert(sizeof(MsgSkillUseUnique) == 6);

// The head of NM_SKILL 59 to 62 and 57: the use and who made it, then the entry count.
struct SkillUseResultHead
{
    MsgHead head;
    std::uint32_t uniqueIdx;
    std::uint8_t attackerType;
    std::uint32_t skillIdx;
    std::uint8_t zero;
    std::uint32_t attackIdx;
    std::uint8_t monsterForm;
    std::uint8_t attackerDiedEarly;
    std::uint8_t count;
};
static_assert(sizeof(SkillUseResultHead) == 19);
static_assert(offsetof(SkillUseResultHead, attackerType) == 6);
static_assert(offsetof(SkillUseResultHead, skillIdx) == 7);
static_assert(offsetof(SkillUseResultHead, attackIdx) == 12);
static_assert(offsetof(SkillUseResultHead, monsterForm) == 16);
static_assert(offsetof(SkillUseResultHead, attackerDiedEarly) == 17);
static_assert(offsetof(SkillUseResultHead, count) == 18);

// NM_SKILL 55 and 56: the use's result with every hit; the body length counts the whole message.
struct SkillDamageHead
{
    MsgHead head;
    std::uint16_t length;
    std::uint32_t uniqueIdx;
    std::uint8_t zero;
    std::uint8_t attackerType;
    std::uint32_t skillIdx;
    std::uint32_t attackIdx;
    std::uint8_t monsterForm;
    std::uint8_t attackerDiedEarly;
    std::uint8_t count;
};
static_assert(sizeof(SkillDamageHead) == 21);
static_assert(offsetof(SkillDamageHead, length) == 2);
static_assert(offsetof(SkillDamageHead, uniqueIdx) == 4);
static_assert(offsetof(SkillDamageHead, attackerType) == 9);
static_assert(offsetof(SkillDamageHead, skillIdx) == 10);
static_assert(offsetof(SkillDamageHead, attackIdx) == 14);
static_assert(offsetof(SkillDamageHead, monsterForm) == 18);
static_assert(offsetof(SkillDamageHead, attackerDiedEarly) == 19);
static_assert(offsetof(SkillDamageHead, count) == 20);

// One target of NM_SKILL 55 and 56, followed by its hits; flag 1 when its influence was refused or it resisted the
// hit reaction.
struct SkillDamageEntry
{
    ObjectKey target;
    std::uint8_t zero;
    std::uint8_t hits;
    std::uint8_t flag;
};
static_assert(sizeof(SkillDamageEntry) == 8);

// One hit of one target (negative drains in two's complement).
struct SkillDamageHit
{
    std::uint16_t damage;
    std::uint8_t result;
    std::uint16_t reflected;
    std::uint16_t hpDrain;
    std::uint16_t mpDrain;
};
static_assert(sizeof(SkillDamageHit) == 9);

// NM_SKILL 58: the around view of a channelled use, with its point and its attacker.
struct SkillChannelDamageHead
{
    MsgHead head;
    std::uint32_t uniqueIdx;
    std::uint8_t attackerType;
    std::uint32_t skillIdx;
    std::uint8_t zero;
    std::uint32_t attackIdx;
    std::uint8_t monsterForm;
    std::uint8_t attackerDiedEarly;
    float x;
    float y;
    std::uint32_t attackerId;
    std::uint8_t count;
};
static_assert(sizeof(SkillChannelDamageHead) == 31);
static_assert(offsetof(SkillChannelDamageHead, x) == 18);
static_assert(offsetof(SkillChannelDamageHead, attackerId) == 26);
static_assert(offsetof(SkillChannelDamageHead, count) == 30);

// One target of NM_SKILL 59 and 60: flag 1 when its influence was refused.
struct SkillHealEntry
{
    ObjectKey target;
    std::uint16_t healed;
    std::uint8_t flag;
};
static_assert(sizeof(SkillHealEntry) == 8);

// NM_SKILL 65: the targets told to drop their own target.
struct SkillDelTargetHead
{
    MsgHead head;
    std::uint32_t uniqueIdx;
    std::uint32_t skillIdx;
    std::uint8_t zero;
    std::uint8_t attackerType;
    std::uint8_t attackerDiedEarly;
    ObjectKey attacker;
    std::uint32_t attackIdx;
    std::uint8_t count;
};
static_assert(sizeof(SkillDelTargetHead) == 23);
static_assert(offsetof(SkillDelTargetHead, skillIdx) == 6);
static_assert(offsetof(SkillDelTargetHead, attackerType) == 11);
static_assert(offsetof(SkillDelTargetHead, attackerDiedEarly) == 12);
static_assert(offsetof(SkillDelTargetHead, attacker) == 13);
static_assert(offsetof(SkillDelTargetHead, attackIdx) == 18);
static_assert(offsetof(SkillDelTargetHead, count) == 22);

// One target of NM_SKILL 62: flag 1 when its influence was refused or it resisted the hit reaction.
struct SkillUseApplyEntry
{
    ObjectKey target;
    std::uint8_t flag;
};
static_assert(sizeof(SkillUseApplyEntry) == 6);

// NM_SKILL 63: an object's vitals after the frame's hits and heals.
struct MsgSkillHPNotice
{
    MsgHead head;
    ObjectKey key;
    std::uint32_t hp;
    std::uint32_t maxHp;
    std::uint32_t mp;
    std::uint32_t maxMp;
};
static_assert(sizeof(MsgSkillHPNotice) == 23);

// NM_SKILL 64: an object died of a hit.
struct MsgSkillDieNotice
{
    MsgHead head;
    ObjectKey lastHitter;
    ObjectKey dead;
    std::uint8_t lastHitKind;
};
static_assert(sizeof(MsgSkillDieNotice) == 13);
#pragma pack(pop)
