#pragma once
// NM_ITEM 26 to 44: the item exchange between two characters (ask, answer, offers, lock, unlock, cancel, confirm)
// and the notices that tell the partner. Shared by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/ItemProtocol.h"

// The code the partner's 38, 40 and 42 carry: the other side locked, unlocked or cancelled.
inline constexpr std::uint32_t EXCHANGE_PARTNER_NOTICE = 2;
// The code of the asked character's 27.
inline constexpr std::uint32_t EXCHANGE_ASKED_CODE = 6;
// Bit 15 of the client's option word (NM_PLAYER 57): the character neither asks for an exchange nor can be asked.
// The bit the client sets is not known; this one is free.
inline constexpr std::uint32_t OPTION_REFUSE_EXCHANGE = 1u << 15;

enum class eExchangeAskResult : std::uint32_t
{
    Done = 0,
    NotFound = 1, // not a player, not in the world, another map
    Busy = 2,     // hidden game master, already exchanging, wrong state
    TooFar = 3,
    AskerRefuses = 4,
    OtherRefuses = 5,
    OtherBusy = 7,
    ItemLocked = 8,
};

enum class eExchangeAnswerResult : std::uint32_t
{
    Done = 0,
    Refused = 1,
    AskerBusy = 5, // also told to the asker
    AskerGone = 6,
    NotAsked = 4,  // also: hidden, dead, not asked
    Stopped = 3,
    FarAway = 9,
    NoAnswer = 10,
    ItemLocked = 11,
    Refuses = 7,      // the answering character's refusal option
    AskerRefuses = 8, // the asker's refusal option, also told to the asker
};

enum class eExchangeAddResult : std::uint32_t
{
    Done = 0,
    Refused = 1,
    Amount = 2,
    NotTradeable = 3,
};

// Lock, unlock, take back and cancel: done, or refused.
enum class eExchangeStepResult : std::uint32_t
{
    Done = 0,
    Refused = 1,
};

enum class eExchangeConfirmResult : std::uint32_t
{
    Posted = 0, // no reply: both sides get 44 once stored
    Refused = 1,
    NoRoom = 2,
    Waiting = 3,
    OwnPurseFull = 4,
    PartnerPurseFull = 5,
    OwnOverLimit = 6,     // the partner's records would take this side past a possession limit
    PartnerOverLimit = 7, // this side's records would take the partner past one
};

#pragma pack(push, 1)
struct MsgExchangeAskReq
{
    MsgHead head;
    std::uint8_t objectType;
    std::uint32_t objectId;
};
static_assert(sizeof(MsgExchangeAskReq) == 7);

// NM_ITEM 27 to the asked character.
struct MsgExchangeAsked
{
    MsgHead head;
    std::uint32_t code; // 6
    std::uint32_t askerId;
};
static_assert(sizeof(MsgExchangeAsked) == 10);

struct MsgExchangeAnswerReq
{
    MsgHead head;
    std::uint8_t answer;
};
static_assert(sizeof(MsgExchangeAnswerReq) == 3);

// NM_ITEM 31 with an item: the bag slot; with money (kind 1) the body is MsgExchangeMoneyReq.
struct MsgExchangeAddReq
{
    MsgHead head;
    std::uint8_t kind;
    std::uint16_t slot;
};
static_assert(sizeof(MsgExchangeAddReq) == 5);

struct MsgExchangeMoneyReq
{
    MsgHead head;
    std::uint8_t kind;
    std::uint32_t money;
};
static_assert(sizeof(MsgExchangeMoneyReq) == 7);

// NM_ITEM 33: what the other side put in, an item's wire record or (kind 1) a sum in the first four bytes.
struct MsgExchangeAdded
{
    MsgHead head;
    std::uint8_t kind;
    ItemWireRecord item;
};
static_assert(sizeof(MsgExchangeAdded) == 46);

struct MsgExchangeRemoveReq
{
    MsgHead head;
    std::uint16_t slot;
};
static_assert(sizeof(MsgExchangeRemoveReq) == 4);

// NM_ITEM 36: the item the other side took back.
struct MsgExchangeRemoved
{
    MsgHead head;
    ItemWireRecord item;
};
static_assert(sizeof(MsgExchangeRemoved) == 45);

// NM_ITEM 44: the trade stored; `count` received wire records follow.
struct MsgExchangeDone
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t count;
};
static_assert(sizeof(MsgExchangeDone) == 10);
#pragma pack(pop)
