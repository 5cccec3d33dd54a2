#pragma once
// The client protocol's frame kinds, its categories and the records several categories share (the head, the result
// reply, the object-out notice, the board text). Each category's numbers, records and refusal codes are in its own
// header beside this one (UserProtocol.h, PlayerProtocol.h, ...). A payload starts with its category and protocol
// bytes; lengths count them.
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
    NM_MONSTER = 4,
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

// An object leaves the viewer's sight or the world (NM_PLAYER 2, NM_MONSTER 11, an NPC's or a totem's removal).
struct MsgObjectOut
{
    MsgHead head;
    std::uint32_t objectId;
};
static_assert(sizeof(MsgObjectOut) == 6);

// NM_NPC 0 and NM_MONSTER 0: the models a client loads for the map it enters, then count u32 model numbers.
struct MsgModelListHead
{
    MsgHead head;
    std::uint16_t count;
};
static_assert(sizeof(MsgModelListHead) == 4);

// NM_TAROT 15 and NM_ITEM 47: the tarot text or stall title a viewer is shown.
struct MsgObjectBoard
{
    MsgHead head;
    std::uint32_t objectId;
    char16_t text[51];
};
static_assert(sizeof(MsgObjectBoard) == 108);
#pragma pack(pop)

