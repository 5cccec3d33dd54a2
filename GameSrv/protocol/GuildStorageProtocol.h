#pragma once
// The guild storage at its NPC (NM_NPC 59 to 72) and the storage money notice (NM_GUILD 40). Shared by the server,
// its tests and the test kit.
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/GuildProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"

// The NPC function of the guild storage.
inline constexpr std::uint32_t NPCTALK_GUILD_STORAGE = 16;

#pragma pack(push, 1)
struct MsgGuildSelectReq
{
    MsgHead head;
    std::uint32_t npcId;
    std::uint8_t refresh;
};
static_assert(sizeof(MsgGuildSelectReq) == 7);

struct MsgGuildSelectResult
{
    MsgHead head;
    std::uint32_t zero;
    std::uint32_t guildMoney;
    std::uint32_t count; // wire records follow
};
static_assert(sizeof(MsgGuildSelectResult) == 14);

struct MsgGuildMoveReq
{
    MsgHead head;
    std::uint32_t npcId;
    std::uint16_t from;
    std::uint16_t to;
    std::int32_t value1; // handed to the database
    std::int32_t value2;
};
static_assert(sizeof(MsgGuildMoveReq) == 18);

struct MsgGuildMoveResult
{
    MsgHead head;
    std::uint32_t result;
    ItemWireRecord items[2];
};
static_assert(sizeof(MsgGuildMoveResult) == 92);

struct MsgGuildMoveNotice
{
    MsgHead head;
    ItemWireRecord items[2];
};
static_assert(sizeof(MsgGuildMoveNotice) == 88);

struct MsgGuildMove2Req
{
    MsgHead head;
    std::uint32_t npcId;
    std::uint16_t from;
    std::uint16_t to;
    std::int32_t count; // handed to the database
};
static_assert(sizeof(MsgGuildMove2Req) == 14);

struct MsgGuildMove2Result
{
    MsgHead head;
    std::uint32_t result;
    std::uint16_t from;
    ItemWireRecord item;
};
static_assert(sizeof(MsgGuildMove2Result) == 51);

struct MsgGuildMove2Notice
{
    MsgHead head;
    std::uint8_t direction;
    std::uint16_t from;
    ItemWireRecord item;
};
static_assert(sizeof(MsgGuildMove2Notice) == 48);

struct MsgGuildMoneyReq
{
    MsgHead head;
    std::uint32_t npcId;
    std::uint32_t amount;
};
static_assert(sizeof(MsgGuildMoneyReq) == 10);

struct MsgGuildMoneyResult
{
    MsgHead head;
    std::uint32_t result;
    std::int32_t amount; // 0 on a refusal at the request
    std::uint32_t guildMoney;
};
static_assert(sizeof(MsgGuildMoneyResult) == 14);

// One line of the guild log as the client gets it.
struct GuildLogWire
{
    std::int64_t time; // calendar seconds
    char16_t name[17];
    std::uint8_t kind;
    std::int32_t value1;
    std::int32_t value2;
    std::int16_t value3;
    std::int8_t value4;
};
static_assert(sizeof(GuildLogWire) == 54);

struct MsgGuildLogNotice
{
    MsgHead head;
    GuildLogWire line;
};
static_assert(sizeof(MsgGuildLogNotice) == 56);

struct MsgGuildStorageMoney
{
    MsgHead head;
    std::int32_t change;
    std::uint32_t guildMoney;
};
static_assert(sizeof(MsgGuildStorageMoney) == 10);
struct MsgGuildFinanceReq
{
    MsgHead head;
    std::int32_t amount;
};
static_assert(sizeof(MsgGuildFinanceReq) == 6);

struct MsgGuildFinanceResult
{
    MsgHead head;
    std::uint32_t result;
    std::int32_t change; // minus the amount taken; 0 on a refusal
    std::uint32_t finance;
};
static_assert(sizeof(MsgGuildFinanceResult) == 14);
#pragma pack(pop)
