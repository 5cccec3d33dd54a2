#pragma once
// The client protocol's message records of the world server core: the frame kinds, the categories, and the
// payloads that the core itself sends or reads. Shared by the server, its tests and the test-kit world client.
// A payload starts with its category and protocol bytes; lengths count them.
#include <cstdint>

#include "common/net/PacketHeader.h"

// Type of service of the world server's frames.
enum eClientTos : std::uint8_t
{
    TOS_CLIENT_SCRAMBLED = 1, // client request, payload scrambled
    TOS_SERVER_MESSAGE = 6,   // reply or notice
    TOS_SERVER_WELCOME = 7,   // header only, first frame of every connection
    TOS_SERVER_MOVE = 8,      // go to another world server: u32 IPv4, u16 port
    TOS_CONSOLE = 10,         // plain console frame
    TOS_CLIENT_KEEPALIVE = 11,
};

// Payload byte 0.
enum eMessageCategory : std::uint8_t
{
    NM_USER = 2,
    NM_PLAYER = 3,
    NM_NPC = 5,
    NM_ITEM = 6,
    NM_CHAT = 7,
    NM_SKILL = 8,
    NM_TAROT = 9,
    NM_CHEAT = 10,
    NM_PARTY = 11,
    NM_QUEST = 12,
    NM_DUEL = 13,
    NM_HELMDESK = 14,
    NM_PVP = 15,
    NM_GUILD = 17,
    NM_GATHERING = 18,
    NM_MAKESKILL = 19,
    NM_THEME = 20,
    NM_USERPORTAL = 23,
    NM_TUTORIAL = 24,
    NM_NOTICE = 25,
    NM_TELEPORTPORTAL = 26,
    NM_TRADE = 29,
    NM_PLAYEREXT = 30,
    NM_ITEMEXT = 31,
};
inline constexpr std::uint32_t CATEGORY_LIMIT = 32; // categories are below this

#pragma pack(push, 1)
// Category and protocol: the head of every payload, and the whole of an acknowledgement.
struct MsgHead
{
    std::uint8_t category;
    std::uint8_t protocol;
};
static_assert(sizeof(MsgHead) == 2);

// The refusal reply: category, reply protocol, result code.
struct MsgResult
{
    MsgHead head;
    std::uint32_t result;
};
static_assert(sizeof(MsgResult) == 6);

// Payload of a TOS 8 frame: the world server to connect to, both fields as the database gave them.
struct MsgServerMove
{
    std::uint32_t address;
    std::uint16_t port;
};
static_assert(sizeof(MsgServerMove) == 6);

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
#pragma pack(pop)

inline constexpr std::uint8_t NM_USER_CHANNEL_LIST_REQ = 12;
inline constexpr std::uint8_t NM_USER_CHANNEL_LIST = 13;
inline constexpr std::uint8_t NM_USER_CHARACTER_LIST_REQ = 14;
inline constexpr std::uint8_t NM_USER_GAMEIN_REQ = 25;
inline constexpr std::uint8_t NM_USER_GAMEIN = 26;
inline constexpr std::uint8_t NM_USER_KICK_SESSION = 33; // no body: the login server ended the session
// Channels 1 to this one are listed to the client.
inline constexpr std::uint32_t LISTED_CHANNELS = 22;
