#pragma once
// The character screen's messages (NM_USER): the requests a client sends before and around its entry into the
// world, and the replies to them. Shared by the server, its tests and the test-kit world client. Lengths count the
// category and protocol bytes.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

// The NM_USER protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_USER(X)                                                                                                \
    X(NM_USER_GAME_START_REQ, 8)                                                                                       \
    X(NM_USER_MEMBER_CHECK_REQ, 10)                                                                                    \
    X(NM_USER_MEMBER_CHECK, 11)                                                                                        \
    X(NM_USER_CHANNEL_LIST_REQ, 12)                                                                                    \
    X(NM_USER_CHANNEL_LIST, 13)                                                                                        \
    X(NM_USER_CHARACTER_LIST_REQ, 14)                                                                                  \
    X(NM_USER_CHARACTER_LIST, 15)                                                                                      \
    X(NM_USER_CHARACTER_NAME_REQ, 16)                                                                                  \
    X(NM_USER_CHARACTER_NAME, 17)                                                                                      \
    X(NM_USER_CHARACTER_INSERT_REQ, 18)                                                                                \
    X(NM_USER_CHARACTER_INSERT, 19)                                                                                    \
    X(NM_USER_CHARACTER_DELETE_REQ, 20)                                                                                \
    X(NM_USER_CHARACTER_DELETE, 21)                                                                                    \
    X(NM_USER_CHARACTER_INFO, 23)                                                                                      \
    X(NM_USER_MODEL_LIST_REQ, 24)                                                                                      \
    X(NM_USER_GAMEIN_REQ, 25)                                                                                          \
    X(NM_USER_GAMEIN, 26)                                                                                              \
    X(NM_USER_TWITTER_REQ, 27)                                                                                         \
    X(NM_USER_TWITTER, 28)                                                                                             \
    X(NM_USER_DELETE_WAIT_REQ, 29)                                                                                     \
    X(NM_USER_DELETE_WAIT, 30)                                                                                         \
    X(NM_USER_DELETE_CANCEL_REQ, 31)                                                                                   \
    X(NM_USER_DELETE_CANCEL, 32)                                                                                       \
    X(NM_USER_KICK_SESSION, 33) /* no body: the login server ended the session */                                      \
    X(NM_USER_RENAME_REQ, 35)                                                                                          \
    X(NM_USER_RENAME, 36)
NYRA_PROTOCOL_ENUM(eUserProtocol, NYRA_NM_USER);

// Channels 1 to this one are listed to the client.
inline constexpr std::uint32_t LISTED_CHANNELS = 22;

// The refusal code of a creation or renaming that fails the checks (NM_USER 18, 35).
enum class eCharacterRefusal : std::uint32_t
{
    Refused = 6,
};
// The refusal of a character selection (NM_USER 23 as a plain result) and of a world entry whose character is in
// the world already (NM_USER 26).
inline constexpr std::uint32_t CHARACTER_SELECT_REFUSED = 1;
inline constexpr std::uint32_t GAME_IN_TAKEN = 1;
// The answer to a name check (NM_USER 16) whose name fails the name rule.
inline constexpr std::uint32_t CHARACTER_NAME_REFUSED = 2;
// The tutorial channel that a game start with the tutorial flag goes to.
inline constexpr std::uint32_t TUTORIAL_CHANNEL = 501;
// The stage script's map-change entry where new characters start.
inline constexpr std::uint32_t NEW_CHARACTER_POSITION = 200101;

#pragma pack(push, 1)
// NM_USER 13: this server's channel, then count entries of MsgChannelEntry.
struct MsgChannelList
{
    MsgHead head;
    std::uint32_t channelNo;
    std::uint32_t count;
};
static_assert(sizeof(MsgChannelList) == 10);
struct MsgChannelEntry
{
    std::uint32_t channelNo;
    std::uint8_t status; // 1 ready, 2 to 5 load, 6 closing, 11 failed
};
static_assert(sizeof(MsgChannelEntry) == 5);

// NM_USER 12 channel list, 14 character list, 25 ready to enter the world: no body.
using MsgUserPlain = MsgHead;

// NM_USER 26: the world entry's answer.
struct MsgGameIn
{
    MsgHead head;
    std::uint32_t result;
    std::uint16_t channelNo;
};
static_assert(sizeof(MsgGameIn) == 8);

// NM_USER 8: enter the game with a character on a channel.
struct MsgGameStartReq
{
    MsgHead head;
    std::uint32_t unused;
    std::uint32_t channelNo; // its low 16 bits, signed
    std::uint32_t characterIdx;
    std::uint8_t tutorial;
};
static_assert(sizeof(MsgGameStartReq) == 15);

// NM_USER 10: the login and member indexes the login server handed over.
struct MsgMemberCheckReq
{
    MsgHead head;
    std::uint32_t loginIdx;
    std::uint32_t memberIdx;
};
static_assert(sizeof(MsgMemberCheckReq) == 10);

// NM_USER 16: is this name free?
struct MsgCharacterNameReq
{
    MsgHead head;
    char16_t name[CHARACTER_NAME_UNITS];
};
static_assert(sizeof(MsgCharacterNameReq) == 36);

// NM_USER 18: create a character.
struct MsgCharacterInsertReq
{
    MsgHead head;
    char16_t name[CHARACTER_NAME_UNITS];
    std::uint8_t classGroup;   // 0 to 2
    std::uint8_t classVariant; // 0 or 1
    std::uint16_t job;
    std::uint8_t look1;
    std::uint16_t look2;
    std::uint8_t look3;
    std::uint8_t startChoice; // 0 to 4
};
static_assert(sizeof(MsgCharacterInsertReq) == 45);

// NM_USER 20 delete, 29 mark for deletion, 31 cancel the deletion.
struct MsgCharacterReq
{
    MsgHead head;
    std::uint32_t characterIdx;
};
static_assert(sizeof(MsgCharacterReq) == 6);

// NM_USER 27: the linked social-network account.
inline constexpr std::size_t TWITTER_TEXT_BYTES = 65;
inline constexpr std::size_t TWITTER_STORED_BYTES = 64;
struct MsgTwitterReq
{
    MsgHead head;
    char account[TWITTER_TEXT_BYTES];
    char password[TWITTER_TEXT_BYTES];
};
static_assert(sizeof(MsgTwitterReq) == 132);

// NM_USER 35: rename a character (combined servers).
struct MsgRenameReq
{
    MsgHead head;
    std::uint32_t characterIdx;
    char16_t name[CHARACTER_NAME_UNITS];
};
static_assert(sizeof(MsgRenameReq) == 40);

// NM_USER 15: result, count, default slot, then count entries.
struct MsgCharacterListHead
{
    MsgHead head;
    std::uint32_t result;
    std::uint8_t count;
    std::uint8_t defaultSlot;
};
static_assert(sizeof(MsgCharacterListHead) == 8);
struct MsgCharacterListEntry
{
    std::int32_t characterIdx;
    char16_t name[CHARACTER_NAME_UNITS];
    std::int8_t level;
    std::int8_t classGroup;
    std::int8_t classVariant;
    std::int32_t job;
    std::int32_t hair1;
    std::int32_t hair2;
    std::int32_t face;
    std::uint8_t unused57[4];
    std::int32_t weapons[2];     // the shown weapon set's two items
    std::int8_t weaponValues[2];
    std::int32_t wear1[5];   // equipment slots 1 to 4, then 0
    std::int32_t wear2[5];   // slots 18 to 21, then 17
    std::int32_t wear3[3];   // slots 22 to 24
    std::int32_t wear4[5];   // slots 5 to 9
    std::uint8_t slot;
    std::int16_t value144;
    std::uint8_t flag;
    std::uint32_t deleteWaitMs;
};
static_assert(sizeof(MsgCharacterListEntry) == 151);

// NM_USER 30: the deletion wait's answer.
struct MsgDeleteWait
{
    MsgHead head;
    std::uint32_t result;
    std::int32_t slot;
    std::uint32_t waitMs;
};
static_assert(sizeof(MsgDeleteWait) == 14);

// NM_USER 21 and 32: result and slot.
struct MsgCharacterSlotResult
{
    MsgHead head;
    std::uint32_t result;
    std::int32_t slot;
};
static_assert(sizeof(MsgCharacterSlotResult) == 10);

#pragma pack(pop)
