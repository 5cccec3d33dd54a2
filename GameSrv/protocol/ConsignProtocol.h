#pragma once
// NM_NPC 33 to 48 (category 5): the consignment agent. Shared by the server, its tests and the test kit.
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"

// The durations a stack may be consigned for, in hours.
inline constexpr std::uint8_t CONSIGN_HOURS[] = {24, 48, 72};
// A market name, in UTF-16 units without the terminator the server adds.
inline constexpr std::size_t CONSIGN_NAME_CHARS = 50;

#pragma pack(push, 1)

struct MsgItemAgentOpenReq
{
    MsgHead head;
    std::uint32_t npcId;
};
static_assert(sizeof(MsgItemAgentOpenReq) == 6);

struct MsgItemAgentPageReq
{
    MsgHead head;
    std::uint32_t page;
};
static_assert(sizeof(MsgItemAgentPageReq) == 6);

struct MsgItemAgentAddReq
{
    MsgHead head;
    std::uint32_t page;
    std::uint8_t hours;
    std::uint16_t slot;
    std::uint16_t count;
    std::uint32_t unitPrice;
    std::uint8_t unused15[2];
    std::uint32_t npcId;
};
static_assert(sizeof(MsgItemAgentAddReq) == 21 && offsetof(MsgItemAgentAddReq, npcId) == 2 + 15);

struct MsgItemAgentDelReq
{
    MsgHead head;
    std::uint32_t page;
    std::uint32_t agentIdx;
    std::uint8_t unused10[2];
    std::uint32_t npcId;
};
static_assert(sizeof(MsgItemAgentDelReq) == 16 && offsetof(MsgItemAgentDelReq, npcId) == 2 + 10);

// The market's search as the client sends it.
struct MsgItemAgentSearch
{
    std::uint8_t kind;
    char16_t name[CONSIGN_NAME_CHARS + 1];
    std::uint8_t sort;
    std::uint8_t unused104;
    std::uint16_t level;
    std::uint8_t filters[4];
};
static_assert(sizeof(MsgItemAgentSearch) == 111);

struct MsgItemAgentGetReq
{
    MsgHead head;
    std::uint32_t agentIdx;
    std::uint32_t npcId;
    std::uint16_t slot;
    std::int32_t page;
    MsgItemAgentSearch search;
};
static_assert(sizeof(MsgItemAgentGetReq) == 2 + 125 && offsetof(MsgItemAgentGetReq, search) == 2 + 14);

struct MsgItemAgentTypeReq
{
    MsgHead head;
    std::int32_t page;
    std::uint8_t kind;
    std::uint8_t grade;
    std::uint16_t level;
    std::uint8_t filters[4];
};
static_assert(sizeof(MsgItemAgentTypeReq) == 14);

struct MsgItemAgentAllReq
{
    MsgHead head;
    std::int32_t page;
    MsgItemAgentSearch search;
};
static_assert(sizeof(MsgItemAgentAllReq) == 2 + 115);

// One of the owner's entries.
struct MsgItemAgentOwnerEntry
{
    std::uint32_t agentIdx;
    std::uint32_t unitPrice;
    std::uint32_t timeLeft;
    ItemWireRecord item;
};
static_assert(sizeof(MsgItemAgentOwnerEntry) == 55);

// One entry of the market.
struct MsgItemAgentMarketEntry
{
    std::uint32_t agentIdx;
    char16_t seller[17];
    std::uint32_t unitPrice;
    std::uint32_t timeLeft;
    ItemWireRecord item;
};
static_assert(sizeof(MsgItemAgentMarketEntry) == 89);

// 36 and 40: the owner's list; `count` entries follow.
struct MsgItemAgentOwnerList
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t page;
    std::uint32_t pages;
    std::uint32_t count;
};
static_assert(sizeof(MsgItemAgentOwnerList) == 18);

// 42: the stack taken back, then the owner's list; `count` entries follow.
struct MsgItemAgentDelResult
{
    MsgHead head;
    std::uint32_t result;
    ItemWireRecord item;
    std::uint32_t page;
    std::uint32_t pages;
    std::uint32_t count;
};
static_assert(sizeof(MsgItemAgentDelResult) == 61);

// 44 and 48: a market page; `count` entries follow.
struct MsgItemAgentMarketList
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t page;
    std::uint32_t pages;
    std::uint32_t count;
};
static_assert(sizeof(MsgItemAgentMarketList) == 18);

#pragma pack(pop)
