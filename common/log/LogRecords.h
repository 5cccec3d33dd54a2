#pragma once
// The log records that the world servers, the login server and the agents send to the log collector, one packed
// layout per kind, each expanded from its field list in LogKinds.h. A record is the payload of a log datagram: the
// kind byte, the kind's fixed fields and, for most kinds, a message text that runs to the end of the payload without
// its NUL, or entries. The structs hold the fixed part only; their size is the offset of the message (or of the
// first entry). Integers are little-endian; texts are 8-bit, NUL-terminated and zero-filled inside their fixed slots.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/log/LogKinds.h"

#define NYRA_LOG_KIND_ENUM(NAME, number, Layout, tail, E) eLOG_KIND_##NAME = number,
enum eLogKind : std::uint8_t
{
    NYRA_LOG_KINDS(NYRA_LOG_KIND_ENUM)
};
#undef NYRA_LOG_KIND_ENUM

inline constexpr std::size_t LOG_SERVICE_NAME_SIZE = 51;
inline constexpr std::size_t LOG_HOST_NAME_SIZE = 133;
inline constexpr std::size_t LOG_LEVELUP_HOST_NAME_SIZE = 134;
inline constexpr std::size_t LOG_ADDRESS_SIZE = 21;
inline constexpr std::size_t LOG_EVENT_TEXT_SIZE = 51;

// The reason byte of an inventory record (the collector's labels "Create", "Delete", "Update").
enum eInventoryLogReason : std::uint8_t
{
    INVENTORY_LOG_ADD = 0,
    INVENTORY_LOG_DELETE = 1,
    INVENTORY_LOG_CHANGE = 2,
};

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

// A field's type: the element type, or an array of `size` of them.
template <class T, std::size_t Size> struct tLogSlot
{
    using Type = T[Size];
};
template <class T> struct tLogSlot<T, 1>
{
    using Type = T;
};

#define NYRA_LOG_MEMBER(ROLE, type, name, size, store) tLogSlot<type, size>::Type name;
#define NYRA_LOG_RECORD(Layout)                                                                                        \
    struct Log##Layout##Record                                                                                         \
    {                                                                                                                  \
        std::uint8_t kind;                                                                                             \
        NYRA_LOG_FIELDS_##Layout(NYRA_LOG_MEMBER)                                                                      \
    };
#define NYRA_LOG_ENTRY_STRUCT(E)                                                                                       \
    struct Log##E##Entry                                                                                               \
    {                                                                                                                  \
        NYRA_LOG_ENTRY_##E(NYRA_LOG_MEMBER)                                                                            \
    };
NYRA_LOG_LAYOUTS(NYRA_LOG_RECORD)
NYRA_LOG_ENTRIES(NYRA_LOG_ENTRY_STRUCT)
#undef NYRA_LOG_ENTRY_STRUCT
#undef NYRA_LOG_RECORD
#undef NYRA_LOG_MEMBER
using LogDepositRecord = LogMoneyRecord;
// The entry type of kinds without entries.
struct LogNoneEntry
{
};

// The wire sizes, which no change of a list may move.
static_assert(sizeof(LogServerRecord) == 201);
static_assert(sizeof(LogMemberRecord) == 228);
static_assert(sizeof(LogCharacterRecord) == 228);
static_assert(sizeof(LogMoneyRecord) == 166);
static_assert(sizeof(LogInventoryRecord) == 179);
static_assert(sizeof(LogConcurrentRecord) == 162);
static_assert(sizeof(LogQuestRecord) == 163);
static_assert(sizeof(LogGuildRecord) == 163);
static_assert(sizeof(LogDropItemEntry) == 21);
static_assert(sizeof(LogDropItemRecord) == 146);
static_assert(sizeof(LogSkillRecord) == 164);
static_assert(sizeof(LogItemBillRecord) == 170);
static_assert(sizeof(LogInfCashEntry) == 75);
static_assert(sizeof(LogInfCashRecord) == 147);
static_assert(sizeof(LogReservedRecord) == 164);
static_assert(sizeof(LogPostRecord) == 178);
static_assert(sizeof(LogLevelUpRecord) == 185);
static_assert(sizeof(LogMakeSkillRecord) == 225);
static_assert(sizeof(LogPvPDeathRecord) == 162);
static_assert(sizeof(LogPvPPointRecord) == 166);
static_assert(sizeof(LogInventorySnapshotEntry) == 20);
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
