#pragma once
// The monster's client messages (category NM_MONSTER; the push is SkillProtocol.h's, the trial notice
// ChatProtocol.h's): one record per body, shared by the server, the tests and the test kit. Lists (path points,
// influences) follow their record.
#include <cstdint>

#include "GameSrv/data/ObjectKey.h"
#include "GameSrv/protocol/ChatProtocol.h"
#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/SkillProtocol.h"

// The NM_MONSTER protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_MONSTER(X)                                                                                             \
    X(NM_MONSTER_MODEL_LIST, 0) /* MsgModelListHead */                                                                 \
    X(NM_MONSTER_MOVE, 1)                                                                                              \
    X(NM_MONSTER_ACTIONMOVE, 2)                                                                                        \
    X(NM_MONSTER_HP, 3)                                                                                                \
    X(NM_MONSTER_MP, 4)                                                                                                \
    X(NM_MONSTER_APPEAR, 5)                                                                                            \
    X(NM_MONSTER_SPEED, 6)                                                                                             \
    X(NM_MONSTER_STOP, 7)                                                                                              \
    X(NM_MONSTER_SIZE, 8)                                                                                              \
    X(NM_MONSTER_MODE, 9)                                                                                              \
    X(NM_MONSTER_SIGHTIN, 10)                                                                                          \
    X(NM_MONSTER_SIGHTOUT, 11)                                                                                         \
    X(NM_MONSTER_STAND, 12)                                                                                            \
    X(NM_MONSTER_SPEECH, 13)                                                                                           \
    X(NM_MONSTER_DIE, 14)                                                                                              \
    X(NM_MONSTER_APPEAR_TEAM, 16)                                                                                      \
    X(NM_MONSTER_SIGHTIN_TEAM, 17)
NYRA_PROTOCOL_ENUM(eMonsterProtocol, NYRA_NM_MONSTER);

#pragma pack(push, 1)
struct MonsterPathPoint
{
    float x;
    float y;
};
static_assert(sizeof(MonsterPathPoint) == 8);

// NM_MONSTER 1: u32 id, u16 n, u16 speed, u8 move kind (1 walk, 2 run), n x {f32 x, f32 y}.
struct MsgMonsterMove
{
    MsgHead head;
    std::uint32_t monsterId;
    std::uint16_t count;
    std::uint16_t speed;
    std::uint8_t moveKind;
};
static_assert(sizeof(MsgMonsterMove) == 11);

// NM_MONSTER 2: u32 id, u16 n, u16 speed, f32 chase distance, key of the chased object, n x {f32 x, f32 y}.
struct MsgMonsterActionMove
{
    MsgHead head;
    std::uint32_t monsterId;
    std::uint16_t count;
    std::uint16_t speed;
    float chaseDistance;
    ObjectKey target;
};
static_assert(sizeof(MsgMonsterActionMove) == 19);

// NM_MONSTER 3: u32 id, u32 HP, u32 maximum HP, u8 dead flag.
struct MsgMonsterHP
{
    MsgHead head;
    std::uint32_t monsterId;
    std::uint32_t hp;
    std::uint32_t maxHp;
    std::uint8_t flag;
};
static_assert(sizeof(MsgMonsterHP) == 15);

// NM_MONSTER 4: u32 id, u32 MP, u32 maximum MP.
struct MsgMonsterMP
{
    MsgHead head;
    std::uint32_t monsterId;
    std::uint32_t mp;
    std::uint32_t maxMp;
};
static_assert(sizeof(MsgMonsterMP) == 14);

// What a client knows of a monster when it appears or comes into sight.
struct MonsterRecord
{
    std::uint32_t monsterId;
    std::uint32_t monsterIdx;
    float x;
    float y;
    float direction; // radians
    std::uint32_t hp;
    std::uint32_t maxHp;
    std::uint32_t mp;
    std::uint32_t maxMp;
    std::uint16_t reserved; // 0
    std::uint16_t sizePer;
    std::uint8_t trial;
};
static_assert(sizeof(MonsterRecord) == 41);

// NM_MONSTER 5: the record, u16 0.
struct MsgMonsterAppear
{
    MsgHead head;
    MonsterRecord record;
    std::uint16_t zero;
};
static_assert(sizeof(MsgMonsterAppear) == 45);

// NM_MONSTER 16: the record, u32 PvP team, u16 0.
struct MsgMonsterAppearTeam
{
    MsgHead head;
    MonsterRecord record;
    std::uint32_t team;
    std::uint16_t zero;
};
static_assert(sizeof(MsgMonsterAppearTeam) == 49);

struct MonsterInfluence
{
    std::uint32_t uniqueIdx;
    std::uint32_t influenceIdx;
};
static_assert(sizeof(MonsterInfluence) == 8);

// NM_MONSTER 10: the record, u16 n, n x {u32 unique index, u32 influence index}.
struct MsgMonsterSightIn
{
    MsgHead head;
    MonsterRecord record;
    std::uint16_t count;
};
static_assert(sizeof(MsgMonsterSightIn) == 45);

// NM_MONSTER 17: the record, u32 PvP team, u16 n, n x {u32 unique index, u32 influence index}.
struct MsgMonsterSightInTeam
{
    MsgHead head;
    MonsterRecord record;
    std::uint32_t team;
    std::uint16_t count;
};
static_assert(sizeof(MsgMonsterSightInTeam) == 49);

// NM_MONSTER 6: u32 id, u16 move speed.
struct MsgMonsterSpeed
{
    MsgHead head;
    std::uint32_t monsterId;
    std::uint16_t speed;
};
static_assert(sizeof(MsgMonsterSpeed) == 8);

// NM_MONSTER 7: u32 id, f32 x, f32 y.
struct MsgMonsterStop
{
    MsgHead head;
    std::uint32_t monsterId;
    float x;
    float y;
};
static_assert(sizeof(MsgMonsterStop) == 14);

// NM_MONSTER 8: u32 id, u16 size percentage.
struct MsgMonsterSize
{
    MsgHead head;
    std::uint32_t monsterId;
    std::uint16_t sizePer;
};
static_assert(sizeof(MsgMonsterSize) == 8);

// NM_MONSTER 9: u32 id, u8 mode id (its low byte).
struct MsgMonsterMode
{
    MsgHead head;
    std::uint32_t monsterId;
    std::uint8_t mode;
};
static_assert(sizeof(MsgMonsterMode) == 7);

// NM_MONSTER 12 stand notice, 14 death: u32 id (11, the sight-out, is MsgObjectOut).
struct MsgMonsterId
{
    MsgHead head;
    std::uint32_t monsterId;
};
static_assert(sizeof(MsgMonsterId) == 6);

// NM_MONSTER 13: u32 id, u8 send mode, u32 text id, u32 target id.
struct MsgMonsterSpeech
{
    MsgHead head;
    std::uint32_t monsterId;
    std::uint8_t sendMode;
    std::uint32_t textIdx;
    std::uint32_t targetId;
};
static_assert(sizeof(MsgMonsterSpeech) == 15);
#pragma pack(pop)
