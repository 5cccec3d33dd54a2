#pragma once
// Server messages: the payloads of TOS 6 datagrams (the world servers also take TOS 2) between the world servers
// and with the login server. Byte 0 is the type; types 0, 1 and 23 come from the login server and carry no origin,
// every other type carries the origin id (server number << 16 | channel number) at byte 1 and its body from byte 5.
// One packed record per type, shared by Worldhost, Gatehost and the test kit. Integers are little-endian, names
// are 17 UTF-16 units, texts at a message's end carry no terminating zero.
#include <cstddef>
#include <cstdint>

#include "common/log/LogRecords.h"

inline constexpr std::uint8_t kTosServerMessage = 6;
inline constexpr std::uint8_t kTosServerMessageOld = 2;
inline constexpr std::uint8_t kTosLoginLogRecord = 5;

enum eServerMessageType : std::uint8_t
{
    SERVER_MSG_STATUS_REQUEST = 0,
    SERVER_MSG_STATUS_LIST = 1,
    SERVER_MSG_CHANNEL_STATUS = 2,
    SERVER_MSG_NOTICE_TEXT = 3,
    SERVER_MSG_NOTICE_VALUE = 4,
    SERVER_MSG_WORLD_CHAT = 5,
    SERVER_MSG_WHISPER = 6,
    SERVER_MSG_PVP_STATUS = 7,
    SERVER_MSG_PVP_NOTICE = 8,
    SERVER_MSG_PVP_TEAM = 9,
    SERVER_MSG_PVP_LIST_ADD = 10,
    SERVER_MSG_FRIEND_STATUS = 11,
    SERVER_MSG_GUILD_SYNC = 12,
    SERVER_MSG_REGEN_SYNC = 13,
    SERVER_MSG_THEME_STATUS = 14,
    SERVER_MSG_POST_ARRIVAL = 15,
    SERVER_MSG_PARTY_SYNC = 16,
    SERVER_MSG_ENHANCE_NOTICE = 17,
    SERVER_MSG_CHARACTER_BLOCK = 18,
    SERVER_MSG_ITEM_GET_NOTICE = 19,
    SERVER_MSG_GM_EVENT_UPDATE = 20,
    SERVER_MSG_GM_EVENT_DELETE = 21,
    SERVER_MSG_GM_KICK = 22,
    SERVER_MSG_KICK_SESSION = 23,
    SERVER_MSG_DROP_LIMIT = 24,
};
inline constexpr std::uint32_t SERVER_MSG_TYPE_COUNT = 25;

// Channel states: also the status values of SERVER_MSG_CHANNEL_STATUS.
enum eChannelState : std::uint8_t
{
    CHANNEL_REMOVED = 0,
    CHANNEL_RUNABLE = 1,
    CHANNEL_RUNNING_S1 = 2,
    CHANNEL_RUNNING_S2 = 3,
    CHANNEL_RUNNING_S3 = 4,
    CHANNEL_RUNNING_S4 = 5,
    CHANNEL_CLOSING = 6,
    CHANNEL_FIN_WAIT1 = 7,
    CHANNEL_FIN_WAIT2 = 8,
    CHANNEL_LAST_ACK = 9,
    CHANNEL_DELETE = 10,
    CHANNEL_ERROR = 11,
};

// A world server keeps the status of its server's channels 1 to 42; beyond them only the instanced channels exist.
inline constexpr std::uint32_t kMaxChannelNumber = 42;

// The instanced channels: PvP (101 stone mode, 102 flag mode), themes (200 to 203) and the tutorial (501). Their
// players come by their features' server moves, never by a login; every other channel is a field channel.
inline constexpr bool IsInstanceChannel(std::uint32_t channel)
{
    return channel == 101 || channel == 102 || (channel >= 200 && channel <= 203) || channel == 501;
}

inline constexpr std::uint32_t ChannelId(std::uint32_t server, std::uint32_t channel)
{
    return server << 16 | (channel & 0xFFFF);
}
inline constexpr std::uint32_t ServerOfId(std::uint32_t id) { return id >> 16; }
inline constexpr std::uint32_t ChannelOfId(std::uint32_t id) { return id & 0xFFFF; }

inline constexpr std::size_t SERVER_MSG_NAME_UNITS = 17;
inline constexpr std::size_t SERVER_MSG_ITEM_SIZE = 43;         // the client form of one inventory record
inline constexpr std::size_t SERVER_MSG_NOTICE_TEXT_SIZE = 256; // bytes of the notice text field
inline constexpr std::size_t SERVER_MSG_PARTY_SYNC_MAX = 1'399;

#pragma pack(push, 1)

// Type 0: the type byte alone.
struct sStatusRequestMsg
{
    std::uint8_t type;
};
static_assert(sizeof(sStatusRequestMsg) == 1);

// Type 1 entry: a channel of one server and its state.
struct sChannelStatusEntry
{
    std::uint32_t channelId;
    std::uint8_t state;
};
static_assert(sizeof(sChannelStatusEntry) == 5);

// Type 1 head (type byte, entry count), followed by the entries.
struct sStatusListHead
{
    std::uint8_t type;
    std::uint32_t count;
};
static_assert(sizeof(sStatusListHead) == 5);

// Type 2: one channel's status.
struct sChannelStatusMsg
{
    std::uint8_t type;
    std::uint32_t channelId;
    std::uint8_t state;
};
static_assert(sizeof(sChannelStatusMsg) == 6);

// Type 23: end a member's session.
struct sKickSessionMsg
{
    std::uint8_t type;
    std::uint32_t memberIdx;
};
static_assert(sizeof(sKickSessionMsg) == 5);

// The head of every type with an origin; the variable bodies (5 world chat, 6 whisper, 11 friend status,
// 12 guild mirroring, 16 party mirroring) follow it directly.
struct sServerMessageHead
{
    std::uint8_t type;
    std::uint32_t originId;
};
static_assert(sizeof(sServerMessageHead) == 5);

// Type 3: notice text, UTF-16, zero-padded.
struct sNoticeTextMsg
{
    sServerMessageHead head;
    char16_t text[SERVER_MSG_NOTICE_TEXT_SIZE / 2];
};
static_assert(sizeof(sNoticeTextMsg) == 261);

// Type 4: notice value.
struct sNoticeValueMsg
{
    sServerMessageHead head;
    std::uint16_t value;
};
static_assert(sizeof(sNoticeValueMsg) == 7);

// Type 7: PvP status.
struct sPvPStatusMsg
{
    sServerMessageHead head;
    std::uint8_t status;
    std::uint16_t pvpChannel;
    std::uint32_t levelBracket;
};
static_assert(sizeof(sPvPStatusMsg) == 12);

// Type 8: PvP notice.
struct sPvPNoticeMsg
{
    sServerMessageHead head;
    std::uint8_t minutes;
    std::uint8_t pvpChannel;
    std::uint32_t levelBracket;
};
static_assert(sizeof(sPvPNoticeMsg) == 11);

// Type 9 entry: one team member.
struct sPvPTeamEntry
{
    std::uint16_t homeChannel;
    std::uint32_t characterIdx;
    std::uint8_t balancingKey;
    std::uint8_t selected; // 0 or 1
};
static_assert(sizeof(sPvPTeamEntry) == 8);

// Type 9 head, followed by `count` entries.
struct sPvPTeamHead
{
    sServerMessageHead head;
    std::uint32_t count;
    std::uint32_t levelBracket;
};
static_assert(sizeof(sPvPTeamHead) == 13);

// Type 10: PvP admission.
struct sPvPListAddMsg
{
    sServerMessageHead head;
    std::uint32_t characterIdx;
    std::uint16_t pvpChannel;
};
static_assert(sizeof(sPvPListAddMsg) == 11);

// Type 11: the shorter of the two friend-state client messages it carries (207 or 215 bytes).
inline constexpr std::size_t SERVER_MSG_FRIEND_STATUS_MIN = sizeof(sServerMessageHead) + 207;

// Type 13: a regeneration switch announced to the server's other channels; category and protocol are 4 and 15.
struct sRegenSyncMsg
{
    sServerMessageHead head;
    std::uint8_t category;
    std::uint8_t protocol;
    std::uint16_t zone;
    std::uint32_t switchId;
};
static_assert(sizeof(sRegenSyncMsg) == 13);

// Type 14: theme channel status.
struct sThemeStatusMsg
{
    sServerMessageHead head;
    std::uint8_t status;
    std::uint16_t themeChannel;
};
static_assert(sizeof(sThemeStatusMsg) == 8);

// Types 15 (mail arrival) and 22 (game-master kick): one character index.
struct sCharacterMsg
{
    sServerMessageHead head;
    std::uint32_t characterIdx;
};
static_assert(sizeof(sCharacterMsg) == 9);

// Types 17 (enhancement notice) and 19 (item-get notice).
struct sItemNoticeMsg
{
    sServerMessageHead head;
    char16_t name[SERVER_MSG_NAME_UNITS];
    std::uint8_t item[SERVER_MSG_ITEM_SIZE];
};
static_assert(sizeof(sItemNoticeMsg) == 82);

// Type 18: character block; 0 seconds lifts it.
struct sCharacterBlockMsg
{
    sServerMessageHead head;
    std::uint32_t characterIdx;
    std::uint32_t seconds;
};
static_assert(sizeof(sCharacterBlockMsg) == 13);

// Type 20: timed event added; times in seconds since 1970-01-01.
struct sGMEventUpdateMsg
{
    sServerMessageHead head;
    std::uint32_t eventIdx;
    std::uint32_t influenceIdx;
    std::uint64_t start;
    std::uint64_t end;
};
static_assert(sizeof(sGMEventUpdateMsg) == 29);

// Type 21: timed event removed.
struct sGMEventDeleteMsg
{
    sServerMessageHead head;
    std::uint32_t eventIdx;
    std::uint32_t influenceIdx;
};
static_assert(sizeof(sGMEventDeleteMsg) == 13);

// Type 24: drop limit, two timestamps in the ODBC layout.
struct sDropLimitMsg
{
    sServerMessageHead head;
    std::uint32_t dropLimitIdx;
    LogTimestamp from;
    LogTimestamp to;
};
static_assert(sizeof(sDropLimitMsg) == 41);

#pragma pack(pop)

// The shortest payload of each type: its fixed record, the head of a variable one.
inline constexpr std::uint32_t ServerMessageMinLength(std::uint8_t type)
{
    constexpr std::uint32_t head = sizeof(sServerMessageHead);
    constexpr std::uint32_t lengths[SERVER_MSG_TYPE_COUNT] = {
        sizeof(sStatusRequestMsg), sizeof(sStatusListHead), sizeof(sChannelStatusMsg),  sizeof(sNoticeTextMsg),
        sizeof(sNoticeValueMsg),   head,                    head,                       sizeof(sPvPStatusMsg),
        sizeof(sPvPNoticeMsg),     sizeof(sPvPTeamHead),    sizeof(sPvPListAddMsg),     SERVER_MSG_FRIEND_STATUS_MIN,
        head,                      sizeof(sRegenSyncMsg),   sizeof(sThemeStatusMsg),    sizeof(sCharacterMsg),
        head,                      sizeof(sItemNoticeMsg),  sizeof(sCharacterBlockMsg), sizeof(sItemNoticeMsg),
        sizeof(sGMEventUpdateMsg), sizeof(sGMEventDeleteMsg), sizeof(sCharacterMsg),   sizeof(sKickSessionMsg),
        sizeof(sDropLimitMsg)};
    return type < SERVER_MSG_TYPE_COUNT ? lengths[type] : 0;
}
