#pragma once
// NM_SKILL (category 8): a player's requests to use a skill on an object, on a ground point, to attack, to blink, to
// rush and to use a non-stop skill, their answers, the notice of where the server has him, and the others' view of
// the use.
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/ObjectKey.h"
#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/SkillProtocol.h"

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
// NM_SKILL 17: the point to blink to. The movement skills share one layout; the blink reads the skill, the tag and
// the point.
struct MsgSkillBlinkRequest
{
    MsgHead head;
    std::uint32_t skillIdx;
    std::uint8_t step; // not read: a blink uses its first step
    std::uint32_t clientTag;
    float x;
    float y;
    std::uint8_t reserved[5];
    std::uint16_t slot; // the item of the other movement skills
    std::uint8_t reserved2[4];
    std::uint16_t map;
    float mapX;
    float mapY;
};
static_assert(sizeof(MsgSkillBlinkRequest) == 40);
static_assert(offsetof(MsgSkillBlinkRequest, clientTag) == 7);
static_assert(offsetof(MsgSkillBlinkRequest, x) == 11);
static_assert(offsetof(MsgSkillBlinkRequest, y) == 15);
static_assert(offsetof(MsgSkillBlinkRequest, slot) == 24);
static_assert(offsetof(MsgSkillBlinkRequest, map) == 30);
static_assert(offsetof(MsgSkillBlinkRequest, mapX) == 32);

// NM_SKILL 14 and 89: a skill that uses a bag item to mount the caster or move him; the movement skills' 40-byte
// layout read with the target key where the blink has its point.
struct MsgSkillItemMoveRequest
{
    MsgHead head;
    std::uint32_t skillIdx;
    std::uint8_t step; // not read: these skills use their first step
    std::uint32_t clientTag;
    ObjectKey target; // echoed to the others
    std::uint8_t reserved[8];
    std::uint16_t slot; // the item's bag slot
    std::uint8_t reserved2[4];
    std::uint16_t map; // the paid move's destination
    float mapX;
    float mapY;
};
static_assert(sizeof(MsgSkillItemMoveRequest) == sizeof(MsgSkillBlinkRequest));
static_assert(offsetof(MsgSkillItemMoveRequest, target) == 11);
static_assert(offsetof(MsgSkillItemMoveRequest, slot) == 24);
static_assert(offsetof(MsgSkillItemMoveRequest, map) == 30);
static_assert(offsetof(MsgSkillItemMoveRequest, mapX) == 32);
static_assert(offsetof(MsgSkillItemMoveRequest, mapY) == 36);

// NM_SKILL 18: the answer and where the caster lands (a refusal: where he stands).
struct MsgSkillBlinkReply
{
    MsgSkillRequestReply reply;
    float x;
    float y;
};
static_assert(sizeof(MsgSkillBlinkReply) == 34);
static_assert(offsetof(MsgSkillBlinkReply, x) == 26);

struct MsgSkillBlinkUsed
{
    MsgHead head;
    std::uint32_t skillIdx;
    std::uint8_t zero;
    std::uint32_t uniqueIdx;
    ObjectKey caster;
    float x; // where he lands
    float y;
    std::uint32_t mp;
    std::uint32_t maxMp;
};
static_assert(sizeof(MsgSkillBlinkUsed) == 32);
static_assert(offsetof(MsgSkillBlinkUsed, caster) == 11);
static_assert(offsetof(MsgSkillBlinkUsed, x) == 16);
static_assert(offsetof(MsgSkillBlinkUsed, mp) == 24);

// NM_SKILL 94 and 100: a rush's answer; a refusal carries the code, the skill and the tag, the rest 0.
struct MsgSkillRushReply
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t skillIdx;
    std::uint32_t clientTag;
    std::uint32_t mp;
    std::uint32_t maxMp;
    std::uint32_t afterSkillIdx; // the follow-up the rush leaves pending; 0 none
    std::uint8_t step;
    std::uint8_t kind; // 0 runs to the target, 1 appears beside it
    ObjectKey target;
    float x; // where the caster lands
    float y;
};
static_assert(sizeof(MsgSkillRushReply) == 41);
static_assert(offsetof(MsgSkillRushReply, afterSkillIdx) == 22);
static_assert(offsetof(MsgSkillRushReply, step) == 26);
static_assert(offsetof(MsgSkillRushReply, target) == 28);
static_assert(offsetof(MsgSkillRushReply, x) == 33);

struct MsgSkillRushUsed
{
    MsgHead head;
    std::uint32_t skillIdx;
    std::uint8_t zero;
    ObjectKey caster;
    std::uint32_t mp;
    std::uint32_t maxMp;
    std::uint8_t kind;
    ObjectKey target;
    float x;
    float y;
};
static_assert(sizeof(MsgSkillRushUsed) == 34);
static_assert(offsetof(MsgSkillRushUsed, caster) == 7);
static_assert(offsetof(MsgSkillRushUsed, kind) == 20);
static_assert(offsetof(MsgSkillRushUsed, target) == 21);
static_assert(offsetof(MsgSkillRushUsed, x) == 26);

// NM_SKILL 21: the head of a non-stop skill's answer, then n entries.
struct MsgSkillNonStopReply
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t skillIdx;
    std::uint32_t clientTag;
    std::uint32_t mp;
    std::uint32_t maxMp;
    std::uint8_t count;
};
static_assert(sizeof(MsgSkillNonStopReply) == 23);
static_assert(offsetof(MsgSkillNonStopReply, count) == 22);

// One affected object: 1 when the influence was not added to it.
struct SkillNonStopEntry
{
    ObjectKey key;
    std::uint8_t refused;
};
static_assert(sizeof(SkillNonStopEntry) == 6);

// NM_SKILL 21 refused: the code, the skill and the tag, the rest 0.
struct MsgSkillNonStopRefusal
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t skillIdx;
    std::uint32_t clientTag;
    std::uint8_t zero[15];
};
static_assert(sizeof(MsgSkillNonStopRefusal) == 29);

// NM_SKILL 22: to an affected player.
struct MsgSkillNonStopNotice
{
    MsgHead head;
    std::uint32_t skillIdx;
    std::uint8_t zero;
    ObjectKey caster;
    std::uint32_t mp;
    std::uint32_t maxMp;
    ObjectKey receiver;
    std::uint8_t refused;
};
static_assert(sizeof(MsgSkillNonStopNotice) == 26);
static_assert(offsetof(MsgSkillNonStopNotice, caster) == 7);
static_assert(offsetof(MsgSkillNonStopNotice, receiver) == 20);

// NM_SKILL 23: to the others in sight of the caster or the area.
struct MsgSkillNonStopUsed
{
    MsgHead head;
    std::uint32_t skillIdx;
    std::uint8_t zero;
    ObjectKey caster;
    std::uint32_t mp;
    std::uint32_t maxMp;
};
static_assert(sizeof(MsgSkillNonStopUsed) == 20);
static_assert(offsetof(MsgSkillNonStopUsed, mp) == 12);

// NM_SKILL 36 and 43: a skill on a ground point.
struct MsgSkillPointRequest
{
    MsgHead head;
    std::uint32_t skillIdx;
    std::uint8_t step;
    std::uint32_t clientTag;
    float pointX;
    float pointY;
    float x; // the caster as the client sees him
    float y;
};
static_assert(sizeof(MsgSkillPointRequest) == 27);
static_assert(offsetof(MsgSkillPointRequest, pointX) == 11);
static_assert(offsetof(MsgSkillPointRequest, x) == 19);

// NM_SKILL 41 and 47.
struct MsgSkillPointUsed
{
    MsgHead head;
    std::uint32_t skillIdx;
    std::uint8_t zero;
    std::uint32_t uniqueIdx;
    std::uint32_t zero2;
    ObjectKey caster;
    float x;
    float y;
    float pointX;
    float pointY;
    std::uint32_t mp;
    std::uint32_t maxMp;
};
static_assert(sizeof(MsgSkillPointUsed) == 44);
static_assert(offsetof(MsgSkillPointUsed, caster) == 15);
static_assert(offsetof(MsgSkillPointUsed, pointX) == 28);
static_assert(offsetof(MsgSkillPointUsed, mp) == 36);
#pragma pack(pop)
