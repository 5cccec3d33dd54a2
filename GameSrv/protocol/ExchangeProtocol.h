#pragma once
// NM_ITEM 26 to 44: the item exchange between two characters (ask, answer, offers, lock, unlock, cancel, confirm)
// and the notices that tell the partner. Shared by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/protocol/ClientProtocol.h"

enum eExchangeProtocol : std::uint8_t
{
    NM_ITEM_EXCHANGE_ASK_REQ = 26,      // u8 object type (2), u32 object id -> 27
    NM_ITEM_EXCHANGE_ASK = 27,          // u32 code; to the asked character: u32 6, u32 the asker's id
    NM_ITEM_EXCHANGE_ANSWER_REQ = 28,   // u8 answer: 0 accept, 1 refuse, 2 no answer -> 29
    NM_ITEM_EXCHANGE_ANSWER_RESULT = 29,
    NM_ITEM_EXCHANGE_ANSWERED = 30,     // to the asker: u32 0 accepted, 2 refused, 10 no answer, other: failed
    NM_ITEM_EXCHANGE_ADD_REQ = 31,      // u8 kind (0 item, 1 money), u16 bag slot or u32 money -> 32
    NM_ITEM_EXCHANGE_ADD_RESULT = 32,
    NM_ITEM_EXCHANGE_ADDED = 33,        // to the partner: u8 kind, the item's wire record or a u32 sum
    NM_ITEM_EXCHANGE_REMOVE_REQ = 34,   // u16 bag slot -> 35
    NM_ITEM_EXCHANGE_REMOVE_RESULT = 35,
    NM_ITEM_EXCHANGE_REMOVED = 36,      // to the partner: the item's wire record
    NM_ITEM_EXCHANGE_LOCK_REQ = 37,     // no body -> 38; the partner gets 38 with 2
    NM_ITEM_EXCHANGE_LOCK_RESULT = 38,
    NM_ITEM_EXCHANGE_UNLOCK_REQ = 39,   // no body -> 40; the partner gets 40 with 2
    NM_ITEM_EXCHANGE_UNLOCK_RESULT = 40,
    NM_ITEM_EXCHANGE_CANCEL_REQ = 41,   // no body -> 42; the partner gets 42 with 2
    NM_ITEM_EXCHANGE_CANCEL_RESULT = 42,
    NM_ITEM_EXCHANGE_CONFIRM_REQ = 43,  // no body -> 44 (3: waiting for the partner); both get 44 once stored
    NM_ITEM_EXCHANGE_DONE = 44,         // u32 0, u32 n, n received wire records
};

// The code the partner's 38, 40 and 42 carry: the other side locked, unlocked or cancelled.
inline constexpr std::uint32_t EXCHANGE_PARTNER_NOTICE = 2;
// The code of the asked character's 27.
inline constexpr std::uint32_t EXCHANGE_ASKED_CODE = 6;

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
