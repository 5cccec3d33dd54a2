#pragma once
// NM_ITEM (category 6): items on the ground, in sight, picked up and taken into the bag. Shared by the server, its
// tests and the test kit.
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/ItemProtocol.h"
#include "GameSrv/protocol/PartyProtocol.h"

// Refusals of a pick (NM_ITEM 73).
enum class eItemPickResult : std::uint32_t
{
    Done = 0,
    Refused = 1, // dead, busy, wrong state, no such item, state change refused
    NotOwner = 2,
    NotParty = 3,
    TooFar = 4,
    Picking = 5, // another player is picking it
    Exchanging = 6,
};

// Refusals of the confirmation and of a take (NM_ITEM 76, 79): every refusal is 1.
enum class eItemGetResult : std::uint32_t
{
    Done = 0,
    Refused = 1,
    Marked = 2, // taken; a slot's record carries the database's mark 4
};

// Refusals of a hand-over (NM_ITEM 104).
enum class eItemGiveResult : std::uint32_t
{
    Done = 0,
    Refused = 1, // dead, not picking, no party, the receiver dead or busy, no such item, post failed
    Rule = 2,    // the party's item rule is not a hand-over rule
    NotLocked = 3,
    NoReceiver = 4,
    NotMember = 5, // not in the party, or without the party right on the item
    OtherMap = 6,
    NoRoom = 7,
    OverLimit = 8,  // past the receiver's possession limit
    Overweight = 9, // the receiver's weight would reach his carry limit
};

// The all-contents value of a take.
inline constexpr std::uint32_t ITEM_GET_ALL = 0xFFFFFFFF;

#pragma pack(push, 1)
// One content entry of a ground item, as the loot messages carry it.
struct ItemContent
{
    std::uint32_t itemId;
    std::uint16_t count;

    bool operator==(const ItemContent&) const = default;
};
static_assert(sizeof(ItemContent) == 6);

// NM_ITEM 70 and 82: the fixed head, then `partyCount` u32 party ids, then zeros up to ItemAppearLength bytes.
struct MsgItemAppear
{
    MsgHead head;
    std::uint32_t ownerId;
    std::uint32_t ownerLeft; // ms of the owner right left, 0 when off
    std::uint8_t grade;
    std::uint32_t objectId;
    float x;
    float y;
    std::uint32_t partyLeft; // ms of the party right left, 0 when off
    std::uint8_t partyCount;
};
static_assert(sizeof(MsgItemAppear) == 28);
static_assert(offsetof(MsgItemAppear, grade) == 10 && offsetof(MsgItemAppear, partyLeft) == 23);

constexpr std::size_t ItemAppearLength(std::size_t partyCount)
{
    return 96 + 4 * partyCount;
}

// NM_ITEM 72: pick the ground item.
struct MsgItemPickReq
{
    MsgHead head;
    std::uint32_t objectId;
};
static_assert(sizeof(MsgItemPickReq) == 6);

// NM_ITEM 73: the pick started; `count` entries follow.
struct MsgItemPickStarted
{
    MsgHead head;
    std::uint32_t result; // 0
    std::uint32_t objectId;
    std::uint8_t count;
};
static_assert(sizeof(MsgItemPickStarted) == 11);

// NM_ITEM 81: the gathered loot became a ground item the gatherer picks; `count` entries follow.
struct MsgItemGathered
{
    MsgHead head;
    std::uint32_t result; // 0
    std::uint32_t reserved;
    std::uint8_t count;
};
static_assert(sizeof(MsgItemGathered) == 11);

// NM_ITEM 78: take one item of the picked ground item, or every one (ITEM_GET_ALL).
struct MsgItemGetReq
{
    MsgHead head;
    std::uint32_t itemId;
};
static_assert(sizeof(MsgItemGetReq) == 6);

// NM_ITEM 79: the stacks the take filled, as stored; `count` wire records follow.
struct MsgItemGetResult
{
    MsgHead head;
    std::uint32_t result; // eItemGetResult Done or Marked
    std::uint8_t count;
};
static_assert(sizeof(MsgItemGetResult) == 7);

// NM_ITEM 80: what is left on the ground; `count` entries follow.
struct MsgItemPickLeft
{
    MsgHead head;
    std::uint8_t count;
};
static_assert(sizeof(MsgItemPickLeft) == 3);

// NM_ITEM 103: hand the picked ground item's entry of the item to a party member.
struct MsgItemGiveReq
{
    MsgHead head;
    std::uint32_t receiverIdx;
    std::uint32_t itemId;
};
static_assert(sizeof(MsgItemGiveReq) == 10);

// NM_ITEM 105: the stacks a hand-over filled, as stored; `count` wire records follow.
struct MsgItemReceived
{
    MsgHead head;
    std::uint8_t count;
};
static_assert(sizeof(MsgItemReceived) == 3);

// NM_PARTY 25: `count` u32 item ids follow.
struct MsgPartyItemGet
{
    MsgHead head;
    std::uint32_t characterIdx; // the taker
    std::uint16_t count;
};
static_assert(sizeof(MsgPartyItemGet) == 8);
#pragma pack(pop)
