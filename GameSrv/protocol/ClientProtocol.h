#pragma once
// The client protocol's frame kinds, its categories and the records several categories share (the head, the result
// reply, the object-out notice, the board text). Each category's protocol numbers are one list in one header beside
// this one (UserProtocol.h, PlayerProtocol.h, ...; docs/protocol.md names them), its records and refusal codes in
// that header or in a feature's header that includes it. A payload starts with its category and protocol bytes;
// lengths count them.
#include <cstddef>
#include <cstdint>

#include "common/net/PacketHeader.h"
#include "common/net/ProtocolNumbers.h"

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

// Payload byte 0: every category once, in order.
#define NYRA_MESSAGE_CATEGORIES(X)                                                                                     \
    X(NM_USER, 2)                                                                                                      \
    X(NM_PLAYER, 3)                                                                                                    \
    X(NM_MONSTER, 4)                                                                                                   \
    X(NM_NPC, 5)                                                                                                       \
    X(NM_ITEM, 6)                                                                                                      \
    X(NM_CHAT, 7)                                                                                                      \
    X(NM_SKILL, 8)                                                                                                     \
    X(NM_TAROT, 9)                                                                                                     \
    X(NM_CHEAT, 10)                                                                                                    \
    X(NM_PARTY, 11)                                                                                                    \
    X(NM_QUEST, 12)                                                                                                    \
    X(NM_DUEL, 13)                                                                                                     \
    X(NM_HELMDESK, 14)                                                                                                 \
    X(NM_PVP, 15)                                                                                                      \
    X(NM_TOTEM, 16)                                                                                                    \
    X(NM_GUILD, 17)                                                                                                    \
    X(NM_GATHERING, 18)                                                                                                \
    X(NM_MAKESKILL, 19)                                                                                                \
    X(NM_THEME, 20)                                                                                                    \
    X(NM_OBSTRUCTION, 22) /* server only: the doors of an instance */                                                  \
    X(NM_USERPORTAL, 23)                                                                                               \
    X(NM_TUTORIAL, 24)                                                                                                 \
    X(NM_NOTICE, 25)                                                                                                   \
    X(NM_TELEPORTPORTAL, 26)                                                                                           \
    X(NM_SOCIAL_NOTICE, 28)                                                                                            \
    X(NM_TRADE, 29)                                                                                                    \
    X(NM_PLAYEREXT, 30)                                                                                                \
    X(NM_ITEMEXT, 31)
NYRA_PROTOCOL_ENUM(eMessageCategory, NYRA_MESSAGE_CATEGORIES);
inline constexpr std::uint32_t CATEGORY_LIMIT = 32; // categories are below this

// A character's name slot, in UTF-16 units: 16 characters and the NUL. The character records of the database carry
// the same slot.
inline constexpr std::size_t CHARACTER_NAME_UNITS = 17;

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

