/*
 * Lays down the byte layouts in which a confirmed guild change travels between channels. Every
 * struct opens with a MsgHead, whose protocol number tells the receiver which struct the rest is,
 * so sender and receiver must agree on both number and layout. The structs are packed to one byte
 * and sent as raw memory, and the size checks stop the build when a member type changes its size.
 * Most bodies have a fixed length; chat and notice text follows its fixed part.
 */
#pragma once
// The guild mirroring bodies (server message 12): shaped like NM_GUILD messages, category 17 and a protocol from 62
// on, each naming one confirmed change that the other channels of the server number apply to their copies.
#include <cstddef>
#include <cstdint>

#include "GameSrv/db/GuildRecords.h"
#include "GameSrv/db/GuildStorageRecords.h"
#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/GuildFeatureProtocol.h"
#include "GameSrv/data/InventoryRecord.h"

// These numbers travel in the message head, so changing one breaks the exchange with channels
// built on the old value. There is no 77, so the values after the gap cannot be left to automatic
// counting.
enum eGuildSyncProtocol : std::uint8_t
{
    GUILD_SYNC_CREATE = 62,
    GUILD_SYNC_DELETE = 63,
    GUILD_SYNC_USER_ADD = 64,
    GUILD_SYNC_USER_CUT = 65,
    GUILD_SYNC_USER_OUT = 66,
    GUILD_SYNC_POSITION = 67,
    GUILD_SYNC_MARK = 68,
    GUILD_SYNC_NOTICE = 69,
    GUILD_SYNC_CHAT = 70,
    GUILD_SYNC_CONNECT = 71,
    GUILD_SYNC_TTL = 72,
    GUILD_SYNC_EXP = 73,
    GUILD_SYNC_FINANCE = 74,
    GUILD_SYNC_LEVELUP = 75,
    GUILD_SYNC_POINT_ADD = 76,
    GUILD_SYNC_SKILL_ADD = 78,
    GUILD_SYNC_UNION_ADD = 79,
    GUILD_SYNC_UNION_BREAK = 80,
    GUILD_SYNC_STORAGE_MONEY = 81,
    GUILD_SYNC_STORAGE_SETTINGS = 82,
    GUILD_SYNC_STORAGE_MOVE = 83,
    GUILD_SYNC_STORAGE_MOVE2 = 84,
    GUILD_SYNC_DAYCHECK = 85,
    GUILD_SYNC_BEGINNER_CREATE = 86,
};

#pragma pack(push, 1)
// Carries the whole guild record, so a receiver needs no earlier copy of the guild. The four
// fields after it add 1 + 2 + 2 + 1 bytes to the 2 of the head and the 2737 of sGuildInfo.
struct GuildSyncCreate // 62
{
    MsgHead head;
    sGuildInfo guild;
    std::uint8_t level;
    std::uint16_t job;
    std::uint16_t mapIdx;
    std::uint8_t grade;
};
static_assert(sizeof(GuildSyncCreate) == 2745);

struct GuildSyncGuild // 63
{
    MsgHead head;
    std::uint32_t guildIdx;
};
static_assert(sizeof(GuildSyncGuild) == 6);

// The name takes 17 two-byte characters, 34 bytes, which gives 2 + 4 + 4 + 34 + 1 + 2 + 2 + 1 =
// 50.
struct GuildSyncUserAdd // 64
{
    MsgHead head;
    std::uint32_t guildIdx;
    std::uint32_t characterIdx;
    char16_t name[17];
    std::uint8_t level;
    std::uint16_t job;
    std::uint16_t mapIdx;
    std::uint8_t grade;
};
static_assert(sizeof(GuildSyncUserAdd) == 50);

struct GuildSyncMember // 65
{
    MsgHead head;
    std::uint32_t guildIdx;
    std::uint32_t characterIdx;
};
static_assert(sizeof(GuildSyncMember) == 10);

struct GuildSyncUserOut // 66
{
    MsgHead head;
    // Puts guildIdx at offset 10, where the other bodies that name a guild by index have it at
    // offset 2. A reader must not take this body for a GuildSyncMember.
    std::uint8_t zero[8];
    std::uint32_t guildIdx;
    std::uint32_t characterIdx;
};
static_assert(sizeof(GuildSyncUserOut) == 18);

struct GuildSyncPosition // 67
{
    MsgHead head;
    std::uint32_t guildIdx;
    std::uint32_t characterIdx;
    std::uint8_t grade;
};
static_assert(sizeof(GuildSyncPosition) == 11);

// 69: the notice's characters follow, without terminator.
// 70: the characters of the talk follow, without terminator.
struct GuildSyncChat
{
    MsgHead head;
    std::uint32_t guildIdx;
    ItemWireRecord item;
    std::uint16_t job;
    char16_t name[17];
};
// The size of the fixed part alone. With no length field, the text's byte count is the message
// length less 85, so a receiver must not demand an exact match with this struct.
static_assert(sizeof(GuildSyncChat) == 85);

struct GuildSyncConnect // 71
{
    MsgHead head;
    std::uint32_t guildIdx;
    std::uint32_t characterIdx;
    std::uint32_t channelNo;
    std::uint8_t login;
    std::uint8_t notify;
};
static_assert(sizeof(GuildSyncConnect) == 16);

struct GuildSyncTtl // 72
{
    MsgHead head;
    std::uint32_t guildIdx;
    std::uint32_t characterIdx;
    std::uint8_t level;
    std::uint16_t job;
    std::uint32_t channelNo;
};
static_assert(sizeof(GuildSyncTtl) == 17);

struct GuildSyncExp // 73
{
    MsgHead head;
    std::uint32_t guildIdx;
    std::int8_t level;
    std::uint32_t exp;
};
static_assert(sizeof(GuildSyncExp) == 11);

struct GuildSyncValue // 74 finance
{
    MsgHead head;
    std::uint32_t guildIdx;
    std::uint32_t value;
};
static_assert(sizeof(GuildSyncValue) == 10);

// Packing matters here: the one-byte level puts exp at offset 7, and 2 + 4 + 1 + 4 * 4 gives 23.
// With natural alignment the struct would be larger.
struct GuildSyncLevelup // 75
{
    MsgHead head;
    std::uint32_t guildIdx;
    std::int8_t level;
    std::uint32_t exp;
    std::uint32_t granted;
    std::uint32_t remainPoint;
    std::uint32_t totalPoint;
};
static_assert(sizeof(GuildSyncLevelup) == 23);

struct GuildSyncPointAdd // 76
{
    MsgHead head;
    std::uint32_t guildIdx;
    std::uint32_t added;
    std::uint32_t remainPoint;
    std::uint32_t totalPoint;
    std::uint32_t characterIdx;
};
static_assert(sizeof(GuildSyncPointAdd) == 22);

struct GuildSyncSkillAdd // 78
{
    MsgHead head;
    std::uint32_t guildIdx;
    std::uint32_t skillIdx;
    std::uint16_t step;
    // Signed, unlike the two point fields after it, so it can carry a decrease.
    std::int32_t pointChange;
    std::uint32_t remainPoint;
    std::uint32_t totalPoint;
};
static_assert(sizeof(GuildSyncSkillAdd) == 24);

struct GuildSyncDayCheck // 85
{
    MsgHead head;
    std::uint32_t guildIdx;
    std::uint32_t characterIdx;
    TIMESTAMP_STRUCT next;
};
static_assert(sizeof(GuildSyncDayCheck) == 26);

// Sends the first member's full record along with the guild's: 2 + 2737 + 71 = 2810 bytes.
struct GuildSyncBeginnerCreate // 86
{
    MsgHead head;
    sGuildInfo guild;
    sGuildUserInfo member;
};
static_assert(sizeof(GuildSyncBeginnerCreate) == 2810);
// The change and the resulting total both travel: the receiver sets its money from the total and
// uses the change for the notice and the withdrawal count.
struct GuildSyncStorageMoney // 81
{
    MsgHead head;
    std::uint32_t guildIdx;
    std::int32_t change;
    std::uint32_t money;
    GuildLogEntry line; // all zero when none came back
};
static_assert(sizeof(GuildSyncStorageMoney) == 76);

struct GuildSyncStorageMove // 83
{
    MsgHead head;
    std::uint32_t guildIdx;
    std::uint32_t mover;
    // First the moved item, then the other one; each names its own slot.
    TB_INVENTORY items[2];
};
static_assert(sizeof(GuildSyncStorageMove) == 106);

struct GuildSyncStorageMove2 // 84
{
    MsgHead head;
    std::uint32_t guildIdx;
    std::uint32_t mover;
    // 0 is into the storage, where the item's own slot is the target; any other value is out of
    // it, where from names the slot to empty.
    std::uint8_t direction;
    std::uint16_t from;
    TB_INVENTORY item;
    GuildLogEntry line; // all zero when none came back
};
static_assert(sizeof(GuildSyncStorageMove2) == 123);

struct GuildSyncMark // 68
{
    MsgHead head;
    std::uint32_t guildIdx;
    TIMESTAMP_STRUCT date;
    std::uint8_t mark[GUILD_MARK_BYTES];
};
static_assert(sizeof(GuildSyncMark) == 2382);

// Adding and breaking share this body, so the protocol in the head alone tells them apart. One
// message names both guilds.
struct GuildSyncUnion // 79 and 80
{
    MsgHead head;
    std::uint32_t guildIdx;
    std::uint32_t otherIdx;
};
static_assert(sizeof(GuildSyncUnion) == 10);

struct GuildSyncStorageSettings // 82
{
    MsgHead head;
    std::uint32_t guildIdx;
    GuildStorageSettings settings;
};
static_assert(sizeof(GuildSyncStorageSettings) == 12);
#pragma pack(pop)
