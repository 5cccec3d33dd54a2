#pragma once
// NM_PLAYEREXT (category 30) requests and replies of a character in the world: the channel list and the channel
// change, the item password, appearance changes, the game shop and targeting. Shared by the server, its tests and
// the test kit.
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/protocol/ClientProtocol.h"

// The NM_PLAYEREXT protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_PLAYEREXT(X)                                                                                           \
    X(NM_PLAYEREXT_CHANNEL_LIST, 0)                                                                                    \
    X(NM_PLAYEREXT_CHANNEL_LIST_RESULT, 1)                                                                             \
    X(NM_PLAYEREXT_CHANNEL_CHANGE, 2)                                                                                  \
    X(NM_PLAYEREXT_CHANNEL_CHANGE_RESULT, 3)                                                                           \
    X(NM_PLAYEREXT_CHANNEL_CANCEL, 4)                                                                                  \
    X(NM_PLAYEREXT_CHANNEL_CONFIRM, 5)                                                                                 \
    X(NM_PLAYEREXT_CHANNEL_CONFIRM_RESULT, 6)                                                                          \
    X(NM_PLAYEREXT_ITEMPWD_INSERT, 7)                                                                                  \
    X(NM_PLAYEREXT_ITEMPWD_INSERT_RESULT, 8)                                                                           \
    X(NM_PLAYEREXT_ITEMPWD_UPDATE, 9)                                                                                  \
    X(NM_PLAYEREXT_ITEMPWD_UPDATE_RESULT, 10)                                                                          \
    X(NM_PLAYEREXT_ITEMPWD_CHECK, 11)                                                                                  \
    X(NM_PLAYEREXT_ITEMPWD_CHECK_RESULT, 12)                                                                           \
    X(NM_PLAYEREXT_ITEMPWD_USE, 13)                                                                                    \
    X(NM_PLAYEREXT_ITEMPWD_USE_RESULT, 14)                                                                             \
    X(NM_PLAYEREXT_CONDITION18, 15)                                                                                    \
    X(NM_PLAYEREXT_ENHANCED_RESET, 16) /* u32 NPC id, u16 item slot -> 17 */                                           \
    X(NM_PLAYEREXT_ENHANCED_RESET_RESULT, 17) /* u32 code; 0 with the wire record once stored */                       \
    X(NM_PLAYEREXT_DOOR_PUSH, 18) /* MsgObjectPush: thrown out of a door shutting on him */                            \
    X(NM_PLAYEREXT_RUSH_STOP, 19)                                                                                      \
    X(NM_PLAYEREXT_OPTION_NOTICE, 20)                                                                                  \
    X(NM_PLAYEREXT_OUTLOOK_CHANGE, 21)                                                                                 \
    X(NM_PLAYEREXT_OUTLOOK_CHANGE_RESULT, 22)                                                                          \
    X(NM_PLAYEREXT_APPEARANCE, 23)                                                                                     \
    X(NM_PLAYEREXT_FACE_CHANGE, 24)                                                                                    \
    X(NM_PLAYEREXT_FACE_CHANGE_RESULT, 25)                                                                             \
    X(NM_PLAYEREXT_HAIR_CHANGE, 26)                                                                                    \
    X(NM_PLAYEREXT_HAIR_CHANGE_RESULT, 27)                                                                             \
    X(NM_PLAYEREXT_PVP_RECORD, 28)                                                                                     \
    X(NM_PLAYEREXT_SHOP_OPEN, 29)                                                                                      \
    X(NM_PLAYEREXT_SHOP_OPEN_RESULT, 30)                                                                               \
    X(NM_PLAYEREXT_SHOP_CLOSE, 31)                                                                                     \
    X(NM_PLAYEREXT_SHOP_CLOSE_RESULT, 32)                                                                              \
    X(NM_PLAYEREXT_TARGET, 33)                                                                                         \
    X(NM_PLAYEREXT_TARGET_QUERY, 34)                                                                                   \
    X(NM_PLAYEREXT_TARGET_ANSWER, 35)                                                                                  \
    X(NM_PLAYEREXT_PC_ITEM_GIVEN, 38) /* no body: the internet-cafe gift is in the cash box */                         \
    X(NM_PLAYEREXT_PVP_ATTACKER_GONE, 39)                                                                              \
    X(NM_PLAYEREXT_PVP_HEALER, 40)
NYRA_PROTOCOL_ENUM(ePlayerExtProtocol, NYRA_NM_PLAYEREXT);

// Refusal codes of the channel list (NM_PLAYEREXT 0).
enum class eChannelListRefusal : std::uint32_t
{
    Busy = 1,          // neither idle nor seated
    PvPRegistered = 2, // registered for a PvP match
    FieldPvPMap = 3,
};
// Refusal codes of the channel change (NM_PLAYEREXT 2) and results of its confirmation (5).
enum class eChannelRefusal : std::uint32_t
{
    Joinable = 0,
    Refused = 1, // busy, dead, no such channel, or not waiting for the confirmation
    Full = 2,
    NotField = 3, // not a field server
    Closed = 4,   // closed, or no load reported
    SameChannel = 5,
    PvPRegistered = 6,
    ConfirmPvPRegistered = 5, // the confirmation's code for a PvP registration
};
// Refusal codes of the item password (NM_PLAYEREXT 7, 9, 11, 13).
enum class eItemPasswordRefusal : std::uint32_t
{
    Refused = 1,    // busy, a malformed password, or no randomness for the salt
    WrongState = 2, // set when there is one, or used when there is none
    Unchanged = 4,  // the same password again, or the lock already so
};
// Refusal codes of the game shop (NM_PLAYEREXT 29, 31).
enum class eGameShopRefusal : std::uint32_t
{
    Busy = 1,
    Refused = 2,
};
// Refusal code of the target query (NM_PLAYEREXT 34).
enum class eTargetQueryRefusal : std::uint32_t
{
    NoTarget = 1,
};

// The item-password state the client is told (NM_PLAYEREXT 8, 10, 12, 14 and the detail record's progress).
enum eItemPasswordState : std::uint32_t
{
    ITEMPWD_STATE_UNLOCKED = 0, // stored and unlocked since entering
    ITEMPWD_STATE_STORED = 1,
    ITEMPWD_STATE_NONE = 2,
};
// The item-password bits of the option word (NM_PLAYEREXT 14 and the progress block's option bits).
inline constexpr std::uint32_t ITEMPWD_OPTION_ON = 1u << 0;
inline constexpr std::uint32_t ITEMPWD_OPTION_UNLOCKED = 1u << 1;

// The kind of an appearance notice (NM_PLAYEREXT 23).
enum eAppearanceKind : std::uint8_t
{
    APPEARANCE_OUTLOOK = 1,
    APPEARANCE_FACE = 2,
    APPEARANCE_HAIR = 3,
};
// The result of a face or hair change by item (NM_PLAYEREXT 25, 27).
enum eLooksChangeResult : std::uint32_t
{
    LOOKS_CHANGE_DONE = 0,
    LOOKS_CHANGE_REFUSED = 1,
};

// Refusals of the outlook, face and hair changes (NM_PLAYEREXT 22, 25, 27): face and hair answer 4 when nothing would
// change and 5 in a monster form; the outlook answers 6 and 7 for those, 4 and 5 for its equipment and quests.
enum class eLooksRefusal : std::uint32_t
{
    Refused = 1,
    Pending = 2,
    Sealed = 3,
    Unchanged = 4,
    Transformed = 5,
    OutlookUnchanged = 6,
    OutlookTransformed = 7,
    OutlookEquipment = 4, // the outlook: a worn item fits one class variant only
    OutlookQuest = 5,     // the outlook: a running quest asks for one class variant
};

// The item password on the wire: 4 UTF-16 digits and a NUL.
inline constexpr std::size_t ITEM_PASSWORD_UNITS = 5;

#pragma pack(push, 1)
struct MsgExtPlain
{
    MsgHead head;
};
static_assert(sizeof(MsgExtPlain) == 2);

// 1: the open channels of this server, after the head.
struct MsgExtChannelListHead
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t channel; // this channel
    std::uint32_t count;
};
static_assert(sizeof(MsgExtChannelListHead) == 14);
struct MsgExtChannelEntry
{
    std::uint32_t channel;
    std::uint8_t level; // load level 1 to 5
};
static_assert(sizeof(MsgExtChannelEntry) == 5);

// 2: the channel to change to.
struct MsgExtChannel
{
    MsgHead head;
    std::uint32_t channel;
};
static_assert(sizeof(MsgExtChannel) == 6);

// 7 set, 11 unlock.
struct MsgExtPassword
{
    MsgHead head;
    char16_t password[ITEM_PASSWORD_UNITS];
};
static_assert(sizeof(MsgExtPassword) == 12);

// 9 change.
struct MsgExtPasswordChange
{
    MsgHead head;
    char16_t current[ITEM_PASSWORD_UNITS];
    char16_t next[ITEM_PASSWORD_UNITS];
};
static_assert(sizeof(MsgExtPasswordChange) == 22);

// 13 switch the lock.
struct MsgExtPasswordUse
{
    MsgHead head;
    std::uint8_t on;
    char16_t password[ITEM_PASSWORD_UNITS];
};
static_assert(sizeof(MsgExtPasswordUse) == 13);

// 8, 10, 12: done, with the item-password state.
struct MsgExtPasswordResult
{
    MsgHead head;
    std::uint32_t result;
    std::uint8_t state;
};
static_assert(sizeof(MsgExtPasswordResult) == 7);

// 14: done, with the option word and the state.
struct MsgExtPasswordUseResult
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t option;
    std::uint8_t state;
};
static_assert(sizeof(MsgExtPasswordUseResult) == 11);

// 30: the shop's login key.
struct MsgExtShopLogin
{
    MsgHead head;
    std::uint32_t result;
    char key[32];
    std::uint8_t unused38[21];
};
static_assert(sizeof(MsgExtShopLogin) == 59);

// 33: the object the character aims at.
struct MsgExtTarget
{
    MsgHead head;
    std::uint8_t type;
    std::uint32_t id;
};
static_assert(sizeof(MsgExtTarget) == 7);

// 34: whom another player aims at.
struct MsgExtTargetQuery
{
    MsgHead head;
    std::uint32_t playerId;
};
static_assert(sizeof(MsgExtTargetQuery) == 6);

// 35: that player's target.
struct MsgExtTargetAnswer
{
    MsgHead head;
    std::uint32_t result;
    std::uint8_t type;
    std::uint32_t id;
};
static_assert(sizeof(MsgExtTargetAnswer) == 11);

// 25: the face changed by item, with the used item's record.
struct MsgFaceChanged
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t face;
    ItemWireRecord item;
};
static_assert(sizeof(MsgFaceChanged) == 53);

// 27: the hair changed by item, with the used item's record.
struct MsgHairChanged
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t hair1;
    std::uint32_t hair2;
    ItemWireRecord item;
};
static_assert(sizeof(MsgHairChanged) == 57);

// 22: the outlook changed by item, with the used item's record.
struct MsgOutlookChanged
{
    MsgHead head;
    std::uint32_t result;
    std::uint8_t classVariant;
    std::uint32_t hair1;
    std::uint32_t hair2;
    std::uint32_t face;
    std::uint8_t reserved[4];
    ItemWireRecord item;
};
static_assert(sizeof(MsgOutlookChanged) == 66);

// 21 outlook, 24 face, 26 hair: the item's slot and the looks asked for.
struct MsgOutlookChangeReq
{
    MsgHead head;
    std::uint16_t slot;
    std::uint8_t classVariant;
    std::uint32_t hair1;
    std::uint32_t hair2;
    std::uint32_t face;
};
static_assert(sizeof(MsgOutlookChangeReq) == 17);
struct MsgFaceChangeReq
{
    MsgHead head;
    std::uint16_t slot;
    std::uint32_t face;
};
static_assert(sizeof(MsgFaceChangeReq) == 8);
struct MsgHairChangeReq
{
    MsgHead head;
    std::uint16_t slot;
    std::uint32_t hair1;
    std::uint32_t hair2;
};
static_assert(sizeof(MsgHairChangeReq) == 12);

// 23: a character's new looks, to those in sight.
struct MsgAppearance
{
    MsgHead head;
    std::uint8_t kind;
    std::uint32_t objectId;
    std::uint8_t classVariant;
    std::uint32_t hair1;
    std::uint32_t hair2;
    std::uint32_t face;
    std::uint8_t reserved[4];
};
static_assert(sizeof(MsgAppearance) == 24);

// 39 the PvP attacker is gone, 40 the PvP healer: a character index.
struct MsgPlayerIndex
{
    MsgHead head;
    std::uint32_t characterIdx;
};
static_assert(sizeof(MsgPlayerIndex) == 6);

// NM_PLAYEREXT 28 to those in sight: a character's field-PvP record changed.
struct MsgPvPRecord
{
    MsgHead head;
    std::uint32_t objectId;
    std::uint32_t wins;
    std::uint32_t losses;
    std::uint32_t points;
    std::uint8_t changed;
};
static_assert(sizeof(MsgPvPRecord) == 19);

// 15: condition 18 to the character.
struct MsgCondition18
{
    MsgHead head;
    std::uint8_t zero[4];
    std::uint8_t set;
};
static_assert(sizeof(MsgCondition18) == 7);
#pragma pack(pop)
