#pragma once
// The talk messages of the client protocol (NM_CHAT) and the client-shaped bodies that whispers and
// friend news carry between the channels. Shared by the server, its tests and the test-kit world client.
// Texts are UTF-16 and travel without a length field and without their terminating zero: a message ends with its
// text, and its length is the text's offset plus the text's bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/MessageLengths.h"
#include "GameSrv/data/InventoryRecord.h"

inline constexpr std::size_t CHAT_NAME_UNITS = 17;
// The text field of every relay: 256 bytes, the last unit always zero.
inline constexpr std::size_t CHAT_TEXT_UNITS = 128;
inline constexpr std::size_t CHAT_TEXT_BYTES = CHAT_TEXT_UNITS * 2;
inline constexpr std::size_t FRIEND_LIST_SIZE = 50;

// The NM_CHAT protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_CHAT(X)                                                                                                \
    X(NM_CHAT_AREA_REQ, 0)                                                                                             \
    X(NM_CHAT_BLOCKED, 1)                                                                                              \
    X(NM_CHAT_AREA, 2)                                                                                                 \
    X(NM_CHAT_MAP_REQ, 3)                                                                                              \
    X(NM_CHAT_MAP, 5)                                                                                                  \
    X(NM_CHAT_MAP_ITEM_REQ, 6)                                                                                         \
    X(NM_CHAT_MAP_ITEM, 7)                                                                                             \
    X(NM_CHAT_WHISPER_REQ, 8)                                                                                          \
    X(NM_CHAT_WHISPER_RESULT, 9)                                                                                       \
    X(NM_CHAT_WHISPER, 10)                                                                                             \
    X(NM_CHAT_POST_OPEN_REQ, 11)                                                                                       \
    X(NM_CHAT_POST_LIST, 12)                                                                                           \
    X(NM_CHAT_POST_CLOSE_REQ, 13)                                                                                      \
    X(NM_CHAT_POST_READ_REQ, 15)                                                                                       \
    X(NM_CHAT_POST_READ_RESULT, 16)                                                                                    \
    X(NM_CHAT_POST_WRITE_REQ, 17)                                                                                      \
    X(NM_CHAT_POST_WRITE_RESULT, 18)                                                                                   \
    X(NM_CHAT_POST_DOWNLOAD_REQ, 19)                                                                                   \
    X(NM_CHAT_POST_DOWNLOAD_RESULT, 20)                                                                                \
    X(NM_CHAT_POST_DELETE_REQ, 21)                                                                                     \
    X(NM_CHAT_POST_DELETE_LIST, 22)                                                                                    \
    X(NM_CHAT_POST_ARRIVAL, 23)                                                                                        \
    X(NM_CHAT_EVENT_PRIZE_POST_REQ, 24)                                                                                \
    X(NM_CHAT_EVENT_PRIZE_POST_RESULT, 25)                                                                             \
    X(NM_CHAT_FRIEND_LIST, 26)                                                                                         \
    X(NM_CHAT_FRIEND_INSERT_REQ, 27)                                                                                   \
    X(NM_CHAT_FRIEND_INSERT_RESULT, 28)                                                                                \
    X(NM_CHAT_FRIEND_DELETE_REQ, 29)                                                                                   \
    X(NM_CHAT_FRIEND_UPDATE_REQ, 31)                                                                                   \
    X(NM_CHAT_FRIEND_STATE, 33)                                                                                        \
    X(NM_CHAT_FRIEND_VALUE, 34)                                                                                        \
    X(NM_CHAT_PARTY_REQ, 35)                                                                                           \
    X(NM_CHAT_PARTY, 37)                                                                                               \
    X(NM_CHAT_GUILD_REQ, 39)                                                                                           \
    X(NM_CHAT_GUILD, 41)                                                                                               \
    X(NM_CHAT_PVP_REQ, 42)                                                                                             \
    X(NM_CHAT_PVP, 44)                                                                                                 \
    X(NM_CHAT_WHISPER_RELAY, 45) /* inter-server whisper request body */                                               \
    X(NM_CHAT_WHISPER_RELAY_RESULT, 46) /* inter-server whisper answer body */                                         \
    X(NM_CHAT_ENHANCE_NOTICE, 47)                                                                                      \
    X(NM_CHAT_ITEM_NOTICE, 48)                                                                                         \
    X(NM_CHAT_FRIEND_STATE_RELAY, 49) /* inter-server friend state body */                                             \
    X(NM_CHAT_FRIEND_VALUE_RELAY, 50) /* inter-server friend value body */                                             \
    X(NM_CHAT_WORLD_REQ, 51)                                                                                           \
    X(NM_CHAT_WORLD_BLOCKED, 52)                                                                                       \
    X(NM_CHAT_WORLD, 53)                                                                                               \
    X(NM_CHAT_TRIAL_NOTICE, 54) /* a monster's trial notice */
NYRA_PROTOCOL_ENUM(eChatProtocol, NYRA_NM_CHAT);

// Whisper results of NM_CHAT 9 and of the inter-server answer.
enum eWhisperResult : std::uint32_t
{
    WHISPER_DELIVERED = 0,
    WHISPER_ABSENT = 2,
    WHISPER_REFUSED = 6,
};

// NM_CHAT 52 as a plain result: the world talk's item is missing or not a talk item.
inline constexpr std::uint32_t WORLD_TALK_NO_ITEM = 2;

// The linked slot of a whisper that links no item.
inline constexpr std::uint16_t NO_LINKED_SLOT = 0xFFFF;

#pragma pack(push, 1)
// ---- Requests (the text follows each record) ----

// NM_CHAT 0 area talk and 42 PvP team talk.
struct MsgChatAreaReq
{
    MsgHead head;
    std::uint32_t value;
    std::uint16_t slot;
    std::uint32_t itemIdx;
};
static_assert(sizeof(MsgChatAreaReq) == 12);

// NM_CHAT 3 map talk.
using MsgChatMapReq = MsgHead;

// NM_CHAT 6 map talk with an item, 35 party talk, 39 guild talk.
struct MsgChatItemReq
{
    MsgHead head;
    std::uint16_t slot;
    std::uint32_t itemIdx;
};
static_assert(sizeof(MsgChatItemReq) == 8);

// NM_CHAT 8 whisper.
struct MsgChatWhisperReq
{
    MsgHead head;
    std::uint16_t slot; // NO_LINKED_SLOT: no item
    std::uint32_t itemIdx;
    char16_t target[CHAT_NAME_UNITS];
};
static_assert(sizeof(MsgChatWhisperReq) == 42);

// NM_CHAT 51 world talk through a talk item.
struct MsgChatWorldReq
{
    MsgHead head;
    std::uint32_t inventoryIdx;
    std::uint32_t value;
    std::uint16_t slot;
    std::uint32_t itemIdx;
};
static_assert(sizeof(MsgChatWorldReq) == 16);

// NM_CHAT 24 event prize mail.
struct MsgEventPrizePostReq
{
    MsgHead head;
    char16_t recipient[CHAT_NAME_UNITS];
    char16_t title[31];
    char16_t text[151];
    std::uint16_t value;
};
static_assert(sizeof(MsgEventPrizePostReq) == 402);

// NM_CHAT 27 friend insert.
struct MsgFriendInsertReq
{
    MsgHead head;
    char16_t name[CHAT_NAME_UNITS];
};
static_assert(sizeof(MsgFriendInsertReq) == 36);

// NM_CHAT 29 friend delete and 31 friend update.
struct MsgFriendKeyReq
{
    MsgHead head;
    std::uint32_t friendIdx;
};
static_assert(sizeof(MsgFriendKeyReq) == 6);

// ---- Relays: each ends with its 256-byte text field, of which only the text is sent ----

// NM_CHAT 2 area talk and 44 PvP team talk.
struct MsgChatArea
{
    MsgHead head;
    std::uint32_t characterIdx;
    std::uint32_t value;
    std::uint16_t job;
    ItemWireRecord item;
    char16_t name[CHAT_NAME_UNITS];
    char16_t text[CHAT_TEXT_UNITS];
};
static_assert(sizeof(MsgChatArea) == 89 + CHAT_TEXT_BYTES && offsetof(MsgChatArea, text) == 89);

// NM_CHAT 37 party talk to the members: the area talk's fields without its value.
struct MsgChatParty
{
    MsgHead head;
    std::uint32_t characterIdx;
    std::uint16_t job;
    ItemWireRecord item;
    char16_t name[CHAT_NAME_UNITS];
    char16_t text[CHAT_TEXT_UNITS];
};
static_assert(offsetof(MsgChatParty, name) == 51 && offsetof(MsgChatParty, text) == 85);

// NM_CHAT 5 map talk.
struct MsgChatMap
{
    MsgHead head;
    std::uint32_t characterIdx;
    std::uint16_t job;
    char16_t name[CHAT_NAME_UNITS];
    char16_t text[CHAT_TEXT_UNITS];
};
static_assert(offsetof(MsgChatMap, text) == 42);

// NM_CHAT 7 map talk with an item and 10 whisper to its recipient.
struct MsgChatItem
{
    MsgHead head;
    ItemWireRecord item;
    std::uint16_t job;
    char16_t name[CHAT_NAME_UNITS];
    char16_t text[CHAT_TEXT_UNITS];
};
static_assert(offsetof(MsgChatItem, text) == 81);

// NM_CHAT 9 whisper result to its sender; a refused or absent recipient ends it after the text's offset.
struct MsgWhisperResult
{
    MsgHead head;
    std::uint32_t result;
    ItemWireRecord item;
    std::uint16_t job;
    char16_t name[CHAT_NAME_UNITS];
    char16_t text[CHAT_TEXT_UNITS];
};
static_assert(offsetof(MsgWhisperResult, text) == 85);

// NM_CHAT 53 world talk, to every channel.
struct MsgChatWorld
{
    MsgHead head;
    std::uint32_t channelNo;
    std::uint32_t characterIdx;
    std::uint32_t value;
    std::uint16_t job;
    ItemWireRecord item;
    char16_t name[CHAT_NAME_UNITS];
    char16_t text[CHAT_TEXT_UNITS];
};
static_assert(offsetof(MsgChatWorld, text) == 93);

// NM_CHAT 1 and 52: the talk of a blocked character is refused with the block's end (calendar seconds).
struct MsgChatBlocked
{
    MsgHead head;
    std::uint32_t result; // 1
    std::int64_t blockEnd;
};
static_assert(sizeof(MsgChatBlocked) == 14);

// NM_CHAT 47 enhancement and 48 item announcements.
struct MsgItemNotice
{
    MsgHead head;
    char16_t name[CHAT_NAME_UNITS];
    ItemWireRecord item;
};
static_assert(sizeof(MsgItemNotice) == 79);

// NM_CHAT 25 event prize mail refused.
struct MsgEventPrizePostResult
{
    MsgHead head;
    std::uint32_t result;
    std::uint16_t value;
};
static_assert(sizeof(MsgEventPrizePostResult) == 8);

// ---- Friends ----

// One friend entry as the database row gives it.
struct FriendEntry
{
    std::int32_t recordIdx; // 1 and above: in use; the first entry below 1 ends the list
    std::uint32_t characterIdx;
    char16_t name[CHAT_NAME_UNITS];
    std::uint8_t value1;
    std::uint8_t value2;
    std::uint8_t level;
    std::uint32_t job;
    std::uint16_t map;
    std::uint32_t channelNo; // 0: offline
    std::uint8_t value3;
    std::uint8_t inactive; // non-zero: skipped by every status update and notice
};
static_assert(sizeof(FriendEntry) == 57 && offsetof(FriendEntry, channelNo) == 51);

// NM_CHAT 26: u32 count, then count entries of this form.
struct MsgFriendListEntry
{
    std::uint32_t recordIdx;
    std::uint32_t characterIdx;
    char16_t name[CHAT_NAME_UNITS];
    std::uint8_t value1;
    std::uint8_t value2;
    std::uint8_t level;
    std::uint16_t job;
    std::uint16_t map;
    std::uint32_t channelNo;
    std::uint8_t value3;
    std::uint8_t inactive;
};
static_assert(sizeof(MsgFriendListEntry) == 55);
struct MsgFriendList
{
    MsgHead head;
    std::uint32_t count;
    MsgFriendListEntry entries[FRIEND_LIST_SIZE];
};
static_assert(offsetof(MsgFriendList, entries) == 6);

// NM_CHAT 33: a friend's state.
struct MsgFriendState
{
    MsgHead head;
    std::uint32_t characterIdx;
    std::uint8_t level;
    std::uint32_t job;
    std::uint16_t map;
    std::uint8_t online;
    std::uint32_t channelNo; // 0 when offline
};
static_assert(sizeof(MsgFriendState) == 18);

// NM_CHAT 34: a friend's outlook value.
struct MsgFriendValue
{
    MsgHead head;
    std::uint32_t characterIdx;
    std::uint8_t value;
};
static_assert(sizeof(MsgFriendValue) == 7);

// ---- Bodies between the channels (client-shaped, category 7) ----

// Whisper request (protocol 45), 375 bytes with the whole text field.
struct MsgWhisperRelay
{
    MsgHead head;
    ItemWireRecord item;
    std::uint32_t senderIdx;
    std::uint16_t senderJob;
    char16_t senderName[CHAT_NAME_UNITS];
    char16_t target[CHAT_NAME_UNITS];
    char16_t text[CHAT_TEXT_UNITS];
};
static_assert(sizeof(MsgWhisperRelay) == 375 && offsetof(MsgWhisperRelay, text) == 119);

// Whisper answer (protocol 46), 345 bytes with the whole text field.
struct MsgWhisperRelayResult
{
    MsgHead head;
    ItemWireRecord item;
    std::uint32_t result;
    std::uint32_t senderIdx;
    std::uint16_t targetJob;
    char16_t targetName[CHAT_NAME_UNITS];
    char16_t text[CHAT_TEXT_UNITS];
};
static_assert(sizeof(MsgWhisperRelayResult) == 345 && offsetof(MsgWhisperRelayResult, text) == 89);

// Friend state (protocol 49): the changed player and his friends' character indexes in list order.
struct MsgFriendStateRelay
{
    MsgHead head;
    std::uint32_t characterIdx;
    std::uint8_t level;
    std::uint32_t job;
    std::uint16_t map;
    std::uint8_t online;
    std::uint8_t unused14;
    std::uint32_t friends[FRIEND_LIST_SIZE];
};
static_assert(sizeof(MsgFriendStateRelay) == 215 && offsetof(MsgFriendStateRelay, friends) == 15);

// Friend value (protocol 50).
struct MsgFriendValueRelay
{
    MsgHead head;
    std::uint32_t characterIdx;
    std::uint8_t value;
    std::uint32_t friends[FRIEND_LIST_SIZE];
};
static_assert(sizeof(MsgFriendValueRelay) == 207);

// Mail: NM_CHAT 11 open (u32 page), 15 read (u32 mail index): a request with one u32.
struct MsgPostValueReq
{
    MsgHead head;
    std::uint32_t value;
};
static_assert(sizeof(MsgPostValueReq) == 6);
inline constexpr std::size_t POST_TITLE_UNITS = 31;
inline constexpr std::size_t POST_BODY_UNITS = 151;
inline constexpr std::size_t POST_ATTACHMENTS = 3;
inline constexpr std::uint8_t POST_DELETE_MAX = 10;
// NM_CHAT 17 write.
struct MsgPostWriteReq
{
    MsgHead head;
    char16_t name[CHAT_NAME_UNITS];
    char16_t title[POST_TITLE_UNITS];
    std::uint8_t count;
    std::uint16_t slots[POST_ATTACHMENTS];
    std::uint32_t money;
    std::uint32_t npcId;
    char16_t body[POST_BODY_UNITS];
};
static_assert(sizeof(MsgPostWriteReq) == 415 && offsetof(MsgPostWriteReq, npcId) == 2 + 107);
// NM_CHAT 19 download.
struct MsgPostDownloadReq
{
    MsgHead head;
    std::uint32_t mailIdx;
    std::uint32_t npcId;
    std::uint16_t slots[POST_ATTACHMENTS];
    std::uint8_t moneyFlag;
};
static_assert(sizeof(MsgPostDownloadReq) == 17);
// NM_CHAT 21 delete: then count u32 mail indexes.
struct MsgPostDeleteReq
{
    MsgHead head;
    std::uint32_t page;
    std::uint32_t npcId;
    std::uint8_t count;
};
static_assert(sizeof(MsgPostDeleteReq) == 11);

// One mail of a mailbox list (NM_CHAT 12 and 22).
struct MsgPostEntry
{
    std::uint32_t mailIdx;
    std::uint16_t date[8]; // year, month, 0, day, hour, minute, second, 0
    std::uint32_t value20;
    std::uint8_t kind;
    std::uint8_t status[2];
    char16_t sender[CHAT_NAME_UNITS];
    std::uint8_t content[362]; // kinds 0 and 5: title and from 62 the body; kinds 2 and 3: the mail's item
    ItemWireRecord attachments[POST_ATTACHMENTS];
    std::uint32_t money;
};
static_assert(sizeof(MsgPostEntry) == 556 && offsetof(MsgPostEntry, content) == 61);
// NM_CHAT 12 list: then count entries.
struct MsgPostList
{
    MsgHead head;
    std::uint32_t zero;
    std::uint32_t values[3];
    std::uint32_t count;
};
static_assert(sizeof(MsgPostList) == 22);
// NM_CHAT 22 the list after a delete: then count entries.
struct MsgPostDeleteList
{
    MsgHead head;
    std::uint32_t zero;
    std::uint32_t values[3];
    std::uint8_t count;
};
static_assert(sizeof(MsgPostDeleteList) == 19);
// NM_CHAT 16 read.
struct MsgPostReadResult
{
    MsgHead head;
    std::uint32_t zero;
    std::int32_t value;
};
static_assert(sizeof(MsgPostReadResult) == 10);
// NM_CHAT 20 download: then count records in the wire form.
struct MsgPostDownloadResult
{
    MsgHead head;
    std::uint32_t result;
    std::uint8_t money; // 1 when money was taken
    std::uint8_t count;
};
static_assert(sizeof(MsgPostDownloadResult) == 8);
#pragma pack(pop)

// The friend ids of a relay, copied out of its packed list.
template <class Relay>
std::array<std::uint32_t, FRIEND_LIST_SIZE> FriendIdsOf(const Relay& relay)
{
    std::array<std::uint32_t, FRIEND_LIST_SIZE> ids;
    std::memcpy(ids.data(), static_cast<const void*>(relay.friends), sizeof(ids));
    return ids;
}

// Bytes of a relay that ends with its text field at `textOffset`: the offset plus the text's bytes.
inline std::uint32_t ChatLength(std::size_t textOffset, const char16_t* text)
{
    return static_cast<std::uint32_t>(textOffset + 2 * WideTextUnits(text, CHAT_TEXT_UNITS));
}
