#pragma once
// The log records that the world servers, the login server and the agents send to the log collector, one packed
// layout per kind. A record is the payload of a log datagram: the kind byte, the kind's fixed fields and, for
// most kinds, a message text that runs to the end of the payload without its NUL. The structs below hold the
// fixed part only; their size is the offset of the message (or of the first entry).
// Integers are little-endian; texts are 8-bit, NUL-terminated and zero-filled inside their fixed slots.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

enum eLogKind : std::uint8_t
{
    eLOG_KIND_SERVER = 0,
    eLOG_KIND_MEMBER = 1,
    eLOG_KIND_CHARACTER = 2,
    eLOG_KIND_MONEY = 3,
    eLOG_KIND_INVENTORY = 4,
    eLOG_KIND_CONCURRENT = 5,
    eLOG_KIND_DEPOSIT = 6,
    eLOG_KIND_QUEST = 7,
    eLOG_KIND_GUILD = 8,
    eLOG_KIND_DROPITEM = 9,
    eLOG_KIND_SKILL = 10,
    eLOG_KIND_ITEM_BILL = 11,
    eLOG_KIND_INFCASH = 12,
    eLOG_KIND_RESERVED = 13,
    eLOG_KIND_POST = 14,
    eLOG_KIND_LEVELUP = 15,
    eLOG_KIND_MAKESKILL = 16,
    eLOG_KIND_PVP_DEATH = 17,
    eLOG_KIND_PVP_POINT = 18,
    eLOG_KIND_INVENTORY_SNAPSHOT = 19,
};

inline constexpr std::size_t LOG_SERVICE_NAME_SIZE = 51;
inline constexpr std::size_t LOG_HOST_NAME_SIZE = 133;
inline constexpr std::size_t LOG_LEVELUP_HOST_NAME_SIZE = 134;
inline constexpr std::size_t LOG_ADDRESS_SIZE = 21;
inline constexpr std::size_t LOG_EVENT_TEXT_SIZE = 51;

#pragma pack(push, 1)

// The ODBC timestamp layout: fraction in nanoseconds (local milliseconds x 1,000,000).
struct LogTimestamp
{
    std::uint16_t year;
    std::uint16_t month;
    std::uint16_t day;
    std::uint16_t hour;
    std::uint16_t minute;
    std::uint16_t second;
    std::uint32_t fraction;
};
static_assert(sizeof(LogTimestamp) == 16);

// Kind 0: server text line.
struct LogServerRecord
{
    std::uint8_t kind;
    LogTimestamp time;
    char serviceName[LOG_SERVICE_NAME_SIZE];
    char hostName[LOG_HOST_NAME_SIZE];
};
static_assert(sizeof(LogServerRecord) == 201);

// Kind 1: member event (login, logout).
struct LogMemberRecord
{
    std::uint8_t kind;
    LogTimestamp time;
    std::uint8_t audit;
    char serviceName[LOG_SERVICE_NAME_SIZE];
    std::uint8_t event;
    std::uint32_t memberIdx;
    char clientAddress[LOG_ADDRESS_SIZE];
    char hostName[LOG_HOST_NAME_SIZE];
};
static_assert(sizeof(LogMemberRecord) == 228);

// Kind 2: character event.
struct LogCharacterRecord
{
    std::uint8_t kind;
    LogTimestamp time;
    char serviceName[LOG_SERVICE_NAME_SIZE];
    std::uint8_t event;
    std::uint32_t value1;
    std::uint32_t serverNo;
    std::uint32_t value2;
    std::uint8_t byte1;
    std::uint32_t value3;
    std::uint8_t byte2;
    std::uint32_t value4;
    std::uint32_t value5;
    char hostName[LOG_HOST_NAME_SIZE];
};
static_assert(sizeof(LogCharacterRecord) == 228);

// Kind 3: money; kind 6 (warehouse money) has the same layout.
struct LogMoneyRecord
{
    std::uint8_t kind;
    LogTimestamp time;
    std::uint32_t serverNo;
    std::uint32_t characterIdx;
    std::uint32_t value;
    std::uint32_t moneyAfter;
    char hostName[LOG_HOST_NAME_SIZE];
};
static_assert(sizeof(LogMoneyRecord) == 166);
using LogDepositRecord = LogMoneyRecord;

// Kind 4: inventory item; the item fields are copied from the inventory record (its offset in the comment).
struct LogInventoryRecord
{
    std::uint8_t kind;
    LogTimestamp time;
    std::uint32_t serverNo;
    std::uint8_t reason;
    std::uint32_t recordIdx;
    std::uint32_t value;
    std::uint32_t item8;   // at 8
    std::uint16_t item12;  // at 12
    std::uint16_t count;   // at 14
    std::uint8_t item16;   // at 16
    std::uint32_t item17;  // at 17
    std::uint8_t seal;     // at 41
    std::uint16_t item42;  // at 42
    char hostName[LOG_HOST_NAME_SIZE];
};
static_assert(sizeof(LogInventoryRecord) == 179);

// Kind 5: concurrent users (login server).
struct LogConcurrentRecord
{
    std::uint8_t kind;
    LogTimestamp time;
    std::uint32_t serverNo;
    std::uint32_t minUsers;
    std::uint32_t maxUsers;
    char hostName[LOG_HOST_NAME_SIZE];
};
static_assert(sizeof(LogConcurrentRecord) == 162);

// Kind 7: quest.
struct LogQuestRecord
{
    std::uint8_t kind;
    LogTimestamp time;
    std::uint32_t serverNo;
    std::uint8_t event;
    std::uint32_t value1;
    std::uint32_t value2;
    char hostName[LOG_HOST_NAME_SIZE];
};
static_assert(sizeof(LogQuestRecord) == 163);

// Kind 8: guild.
struct LogGuildRecord
{
    std::uint8_t kind;
    LogTimestamp time;
    std::uint32_t serverNo;
    std::uint32_t value1;
    std::uint32_t value2;
    std::uint8_t byte1;
    char hostName[LOG_HOST_NAME_SIZE];
};
static_assert(sizeof(LogGuildRecord) == 163);

// Kind 9: item drop counters, no timestamp; `count` entries follow.
struct LogDropItemEntry
{
    std::uint32_t dropKey;
    std::uint32_t value1;
    std::uint32_t value2;
    std::uint32_t itemIndex;
    std::uint32_t itemCount;
    std::uint8_t list;
};
static_assert(sizeof(LogDropItemEntry) == 21);

struct LogDropItemRecord
{
    std::uint8_t kind;
    std::uint32_t serverNo;
    std::uint32_t channelNo;
    char hostName[LOG_HOST_NAME_SIZE];
    std::int32_t count;
};
static_assert(sizeof(LogDropItemRecord) == 146);

// Kind 10: skill.
struct LogSkillRecord
{
    std::uint8_t kind;
    LogTimestamp time;
    std::uint32_t serverNo;
    std::uint32_t characterIdx;
    std::uint8_t event;
    std::uint32_t skill;
    std::uint8_t value;
    char hostName[LOG_HOST_NAME_SIZE];
};
static_assert(sizeof(LogSkillRecord) == 164);

// Kind 11: bought-item bill.
struct LogItemBillRecord
{
    std::uint8_t kind;
    LogTimestamp time;
    std::uint32_t serverNo;
    std::uint32_t value1;
    std::uint32_t value2;
    std::uint32_t value3;
    std::uint32_t value4;
    char hostName[LOG_HOST_NAME_SIZE];
};
static_assert(sizeof(LogItemBillRecord) == 170);

// Kind 12: saved paid influences, no timestamp of its own; `count` entries follow. An entry is copied from one
// 72-byte paid-influence save record (the source offset in the comment).
struct LogInfCashEntry
{
    std::uint32_t value00;      // from 0
    std::uint32_t value04;      // from 4
    std::uint32_t value08;      // from 8
    std::uint32_t value12;      // from 13
    std::uint32_t value16;      // the byte at 12, widened
    std::uint8_t byte20;        // from 17
    std::uint32_t value21;      // from 18
    LogTimestamp time;          // from 22
    std::uint32_t value41;      // from 38
    std::uint32_t value45;      // from 42
    std::uint32_t value49;      // from 46
    std::uint32_t value53;      // from 50
    std::uint8_t byte57;        // from 54
    std::uint8_t byte58;        // from 55
    std::uint32_t value59;      // from 56
    std::uint32_t value63;      // from 60
    std::uint32_t value67;      // from 64
    std::uint8_t byte71;        // from 68
    std::uint16_t value72;      // from 69
    std::uint8_t byte74;        // from 71
};
static_assert(sizeof(LogInfCashEntry) == 75);

struct LogInfCashRecord
{
    std::uint8_t kind;
    std::uint32_t serverNo;
    std::uint32_t characterIdx;
    std::uint8_t action;
    char hostName[LOG_HOST_NAME_SIZE];
    std::int32_t count;
};
static_assert(sizeof(LogInfCashRecord) == 147);

// Kind 13: reserved events.
struct LogReservedRecord
{
    std::uint8_t kind;
    LogTimestamp time;
    std::uint32_t serverNo;
    std::uint16_t event;
    std::uint32_t value1;
    std::uint32_t value2;
    char hostName[LOG_HOST_NAME_SIZE];
};
static_assert(sizeof(LogReservedRecord) == 164);

// Kind 14: mail.
struct LogPostRecord
{
    std::uint8_t kind;
    LogTimestamp time;
    std::uint32_t serverNo;
    std::uint32_t value[6];
    char hostName[LOG_HOST_NAME_SIZE];
};
static_assert(sizeof(LogPostRecord) == 178);

// Kind 15: level-up (the host slot is one byte wider here).
struct LogLevelUpRecord
{
    std::uint8_t kind;
    LogTimestamp time;
    std::uint32_t characterIdx;
    std::uint32_t serverNo;
    std::uint32_t value;
    std::uint8_t byte1;
    char clientAddress[LOG_ADDRESS_SIZE];
    char hostName[LOG_LEVELUP_HOST_NAME_SIZE];
};
static_assert(sizeof(LogLevelUpRecord) == 185);

// Kind 16: make skills and recipes.
struct LogMakeSkillRecord
{
    std::uint8_t kind;
    LogTimestamp time;
    std::uint32_t serverNo;
    std::uint32_t characterIdx;
    std::uint32_t value[4];
    char eventText[LOG_EVENT_TEXT_SIZE];
    char hostName[LOG_HOST_NAME_SIZE];
};
static_assert(sizeof(LogMakeSkillRecord) == 225);

// Kind 17: field PvP death.
struct LogPvPDeathRecord
{
    std::uint8_t kind;
    LogTimestamp time;
    std::uint32_t serverNo;
    std::uint32_t value1;
    std::uint32_t value2;
    char hostName[LOG_HOST_NAME_SIZE];
};
static_assert(sizeof(LogPvPDeathRecord) == 162);

// Kind 18: PvP points.
struct LogPvPPointRecord
{
    std::uint8_t kind;
    LogTimestamp time;
    std::uint32_t serverNo;
    std::uint32_t characterIdx;
    std::uint32_t value;
    std::uint32_t pointsAfter;
    char hostName[LOG_HOST_NAME_SIZE];
};
static_assert(sizeof(LogPvPPointRecord) == 166);

// Kind 19: inventory snapshot at save; `count` entries follow, one per occupied inventory record.
struct LogInventorySnapshotEntry
{
    std::uint32_t recordIdx;  // at 0
    std::uint32_t item8;      // at 8
    std::uint16_t item12;     // at 12
    std::uint16_t count;      // at 14
    std::uint8_t item16;      // at 16
    std::uint32_t item17;     // at 17
    std::uint8_t seal;        // at 41
    std::uint16_t item42;     // at 42
};
static_assert(sizeof(LogInventorySnapshotEntry) == 20);

struct LogInventorySnapshotRecord
{
    std::uint8_t kind;
    LogTimestamp time;
    std::uint32_t serverNo;
    std::uint32_t characterIdx;
    char hostName[LOG_HOST_NAME_SIZE];
    std::uint32_t count;
};
static_assert(sizeof(LogInventorySnapshotRecord) == 162);

#pragma pack(pop)

// Copies a text into a fixed slot: cut to leave room for the NUL, the rest zero-filled.
template <std::size_t N>
void SetLogText(char (&slot)[N], std::string_view text)
{
    const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(slot, text.data(), n);
    std::memset(slot + n, 0, N - n);
}
