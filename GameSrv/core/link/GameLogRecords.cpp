// The typed log records of the game process: each writer fills its kind's fixed part, adds the server number and
// the host name, appends the message or the entries and sends the record to the log collector.
#include <cstdarg>
#include <cstring>
#include <string>
#include <string_view>

#include "GameSrv/core/GameLog.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/GameSrvSettings.h"
#include "GameSrv/core/link/GameSender.h"
#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/data/ItemManager.h"
#include "common/log/LogTimestampNow.h"

namespace
{
// LogInventorySnapshot stops before this slot, so 457 is the last one it reads.
constexpr std::uint32_t GUILD_STORAGE_FIRST_SLOT = 458;

// The record is value-initialised: a field without an initialiser of its own starts at zero, so a
// writer sets just what it has and a counter can be raised from 0.
template <class Record> Record Fixed(eLogKind kind)
{
    Record record{};
    record.kind = kind;
    // A record type without a time member still builds: the test is made at compile time and the
    // stamp is left out.
    if constexpr (requires { record.time; })
        record.time = LogTimestampNow();
    return record;
}

// The record with `tail` behind its fixed part; a tail too long for one datagram is cut at the buffer's end.
template <class Record> bool Send(Record& record, std::string_view tail, cGameSender* sender, const std::string& host)
{
    // Without a sender the record is dropped, not kept for later; the writers hand this false on
    // to their callers.
    if (sender == nullptr)
        return false;
    SetLogText(record.hostName, host);
    // The fixed part is copied byte for byte, so the struct's memory layout is also the layout
    // sent; a field moved or resized changes what the collector receives.
    std::string bytes(reinterpret_cast<const char*>(&record), sizeof(record));
    // substr takes at most the bytes left after the fixed part: with 1000 allowed and a record of
    // 100, a tail of 950 keeps its first 900. The fixed part must not exceed MAX_LOG_PAYLOAD,
    // because the unsigned difference would wrap to a huge number. The cut counts bytes, not
    // entries.
    bytes.append(tail.substr(0, MAX_LOG_PAYLOAD - sizeof(record)));
    return sender->SendLogRecord(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// It takes a va_list because a variadic writer cannot pass its "..." on. The call uses the list
// up, so a writer must not read it again and goes straight to va_end.
std::string Format(const char* format, va_list args)
{
    return FormatLogLine(format, args);
}

// The entries a record of `fixed` bytes can carry in one datagram.
std::uint32_t FittingEntries(std::uint32_t count, std::size_t fixed, std::size_t entry)
{
    // The division rounds down to whole entries: 950 free bytes and entries of 100 give 9. The
    // fixed part must not be larger than the payload, or the difference wraps.
    const std::size_t room = (MAX_LOG_PAYLOAD - fixed) / entry;
    return count < room ? count : static_cast<std::uint32_t>(room);
}

// Game items (class 3 subclass 0) and class 4 subclasses 4 and 5 are not worth a record when reason 2 moves them.
bool SkipsInventoryRecord(std::uint8_t reason, const TB_INVENTORY& item)
{
    // In doubt the record is written: another reason, a nonzero value44 or a missing item table
    // means no skip.
    if (reason != 2 || item.value44 != 0 || ITEMMANAGER == nullptr)
        return false;
    const ItemDefineRow* define = ITEMMANAGER->GetItemDefine(static_cast<std::uint32_t>(item.itemIdx));
    // An item that the table does not know is logged as well.
    if (define == nullptr)
        return false;
    return (define->mType == 3 && define->mSubType == 0) ||
           (define->mType == 4 && (define->mSubType == 4 || define->mSubType == 5));
}
} // namespace

// The names shift here: the argument event is stored in record.audit and value in record.event.
// This writer sets no server number.
bool cGameProcess::LogMemberEvent(std::uint8_t event, std::uint8_t value, std::uint32_t number, const char* address,
                                  const char* format, ...)
{
    auto record = Fixed<LogMemberRecord>(eLOG_KIND_MEMBER);
    record.audit = event;
    SetLogText(record.serviceName, SERVICE_NAME);
    record.event = value;
    record.memberIdx = number;
    SetLogText(record.clientAddress, address != nullptr ? address : "");
    va_list args;
    va_start(args, format);
    const std::string message = Format(format, args);
    va_end(args);
    return Send(record, message, LinkSender(), mLogHostName);
}

// The arguments are told apart by position alone, and integer types convert into each other
// silently, so a swapped pair still compiles.
bool cGameProcess::LogCharacterEvent(std::uint8_t event, std::uint32_t value1, std::uint32_t value2,
                                     std::uint8_t byte1, std::uint32_t value3, std::uint8_t byte2,
                                     std::uint32_t value4, std::uint32_t value5, const char* format, ...)
{
    auto record = Fixed<LogCharacterRecord>(eLOG_KIND_CHARACTER);
    SetLogText(record.serviceName, SERVICE_NAME);
    record.event = event;
    record.value1 = value1;
    record.serverNo = mServerNo;
    record.value2 = value2;
    record.byte1 = byte1;
    record.value3 = value3;
    record.byte2 = byte2;
    record.value4 = value4;
    record.value5 = value5;
    va_list args;
    va_start(args, format);
    const std::string message = Format(format, args);
    va_end(args);
    return Send(record, message, LinkSender(), mLogHostName);
}

// moneyAfter is stored as passed in and not derived from value, so the caller must keep the two in
// step.
bool cGameProcess::LogMoneyEvent(std::uint32_t characterIdx, std::uint32_t value, std::uint32_t moneyAfter,
                                 const char* format, ...)
{
    auto record = Fixed<LogMoneyRecord>(eLOG_KIND_MONEY);
    record.serverNo = mServerNo;
    record.characterIdx = characterIdx;
    record.value = value;
    record.moneyAfter = moneyAfter;
    va_list args;
    va_start(args, format);
    const std::string message = Format(format, args);
    va_end(args);
    return Send(record, message, LinkSender(), mLogHostName);
}

bool cGameProcess::LogInventoryEvent(std::uint8_t reason, std::uint32_t value, const TB_INVENTORY& item,
                                     const char* format, ...)
{
    // A skipped item returns true, so the caller cannot tell it from a record that was sent; false
    // is left for a send that failed.
    if (SkipsInventoryRecord(reason, item))
        return true;
    auto record = Fixed<LogInventoryRecord>(eLOG_KIND_INVENTORY);
    record.serverNo = mServerNo;
    record.reason = reason;
    record.recordIdx = static_cast<std::uint32_t>(item.idx);
    record.value = value;
    record.item8 = static_cast<std::uint32_t>(item.itemId);
    // The casts narrow: slot and count keep their low 16 bits, value16 and value41 their low 8.
    record.item12 = static_cast<std::uint16_t>(item.slot);
    record.count = static_cast<std::uint16_t>(item.count);
    record.item16 = static_cast<std::uint8_t>(item.value16);
    record.item17 = static_cast<std::uint32_t>(item.slotValues[0]);
    record.seal = static_cast<std::uint8_t>(item.value41);
    record.item42 = static_cast<std::uint16_t>(item.value42);
    va_list args;
    va_start(args, format);
    const std::string message = Format(format, args);
    va_end(args);
    return Send(record, message, LinkSender(), mLogHostName);
}

// The text goes out as it stands and is not a format, so a percent sign in it needs no doubling.
// It must point to a terminated string, because it is turned into a string_view, which cannot be
// built from null. LogQuestEvent, LogGuildEvent and LogPvPDeathEvent treat their text the same
// way.
bool cGameProcess::LogDepositEvent(std::uint32_t value1, std::uint32_t value2, std::uint32_t value3,
                                   const char* text)
{
    auto record = Fixed<LogDepositRecord>(eLOG_KIND_DEPOSIT);
    record.serverNo = mServerNo;
    record.characterIdx = value1;
    record.value = value2;
    record.moneyAfter = value3;
    return Send(record, text, LinkSender(), mLogHostName);
}

bool cGameProcess::LogQuestEvent(std::uint8_t event, std::uint32_t value1, std::uint32_t value2, const char* text)
{
    auto record = Fixed<LogQuestRecord>(eLOG_KIND_QUEST);
    record.serverNo = mServerNo;
    record.event = event;
    record.value1 = value1;
    record.value2 = value2;
    return Send(record, text, LinkSender(), mLogHostName);
}

bool cGameProcess::LogGuildEvent(std::uint32_t value1, std::uint32_t value2, std::uint8_t byte1, const char* text)
{
    auto record = Fixed<LogGuildRecord>(eLOG_KIND_GUILD);
    record.serverNo = mServerNo;
    record.value1 = value1;
    record.value2 = value2;
    record.byte1 = byte1;
    return Send(record, text, LinkSender(), mLogHostName);
}

bool cGameProcess::LogDropItemEvent(const LogDropItemEntry* entries, std::uint32_t count)
{
    auto record = Fixed<LogDropItemRecord>(eLOG_KIND_DROPITEM);
    record.serverNo = mServerNo;
    record.channelNo = mChannelNo;
    // Trimmed before it is stored, so the count in the record matches the whole entries behind it
    // and Send has nothing left to cut.
    count = FittingEntries(count, sizeof(record), sizeof(LogDropItemEntry));
    record.count = static_cast<std::int32_t>(count);
    // The entries are sent as raw bytes, so their struct layout is part of the message too. A
    // count of 0 sends the fixed part alone.
    return Send(record, {reinterpret_cast<const char*>(entries), count * sizeof(LogDropItemEntry)}, LinkSender(), mLogHostName);
}

bool cGameProcess::LogSkillEvent(std::uint32_t characterIdx, std::uint8_t event, std::uint32_t skill,
                                 std::uint8_t value)
{
    auto record = Fixed<LogSkillRecord>(eLOG_KIND_SKILL);
    record.serverNo = mServerNo;
    record.characterIdx = characterIdx;
    record.event = event;
    record.skill = skill;
    record.value = value;
    return Send(record, {}, LinkSender(), mLogHostName);
}

bool cGameProcess::LogItemBillEvent(std::uint32_t value1, std::uint32_t value2, std::uint32_t value3,
                                    std::uint32_t value4)
{
    auto record = Fixed<LogItemBillRecord>(eLOG_KIND_ITEM_BILL);
    record.serverNo = mServerNo;
    record.value1 = value1;
    record.value2 = value2;
    record.value3 = value3;
    record.value4 = value4;
    return Send(record, {}, LinkSender(), mLogHostName);
}

// The records lie one after another, INFLUENCE_SAVE_RECORD_SIZE bytes apart, and at least count of
// them must be there. Each one is rearranged into a log entry, which differs in the order of two
// fields and in the width of one.
bool cGameProcess::LogInfCashEvent(std::uint32_t characterIdx, std::uint8_t value, const void* records,
                                   std::uint32_t count)
{
    auto record = Fixed<LogInfCashRecord>(eLOG_KIND_INFCASH);
    record.serverNo = mServerNo;
    record.characterIdx = characterIdx;
    record.action = value;
    // The trim comes first because the buffer, the stored count and the loop all use the reduced
    // number; records beyond it are not read.
    count = FittingEntries(count, sizeof(record), sizeof(LogInfCashEntry));
    record.count = static_cast<std::int32_t>(count);
    // The zero fill matters: the copies below do not touch bytes 17 to 19 of an entry.
    std::string entries(count * sizeof(LogInfCashEntry), '\0');
    const auto* source = static_cast<const char*>(records);
    for (std::uint32_t k = 0; k < count; ++k, source += INFLUENCE_SAVE_RECORD_SIZE)
    {
        char* entry = entries.data() + k * sizeof(LogInfCashEntry);
        std::memcpy(entry, source, 12);          // three u32 from 0
        // The entry holds the number from 13 ahead of the byte from 12, so the two change places.
        std::memcpy(entry + 12, source + 13, 4); // u32 from 13
        // The value fills four bytes in the entry, the upper three staying zero. From source byte
        // 17 on, everything therefore lands three bytes further along: 17 goes to 20, 54 to 57 and
        // 71 to 74.
        entry[16] = source[12];                  // the byte at 12, widened
        entry[20] = source[17];
        std::memcpy(entry + 21, source + 18, 36); // nine u32 from 18
        std::memcpy(entry + 57, source + 54, 2);  // u8 from 54 and 55
        std::memcpy(entry + 59, source + 56, 12); // three u32 from 56
        // This copy ends at source byte 71 and entry byte 74, so a save record needs at least 72
        // bytes and a log entry at least 75.
        std::memcpy(entry + 71, source + 68, 4);  // u8 from 68, u16 from 69, u8 from 71
    }
    return Send(record, entries, LinkSender(), mLogHostName);
}

bool cGameProcess::LogReservedEvent(std::uint16_t event, std::uint32_t value1, std::uint32_t value2)
{
    auto record = Fixed<LogReservedRecord>(eLOG_KIND_RESERVED);
    record.serverNo = mServerNo;
    record.event = event;
    record.value1 = value1;
    record.value2 = value2;
    return Send(record, {}, LinkSender(), mLogHostName);
}

// The reference to an array of six makes the compiler refuse an array of another length, which a
// plain pointer would let through.
bool cGameProcess::LogPostEvent(const std::uint32_t (&values)[6])
{
    auto record = Fixed<LogPostRecord>(eLOG_KIND_POST);
    record.serverNo = mServerNo;
    // The size is taken from the record, so its value field must not grow beyond the 24 bytes of
    // the six numbers.
    std::memcpy(record.value, values, sizeof(record.value));
    return Send(record, {}, LinkSender(), mLogHostName);
}

bool cGameProcess::LogLevelUpEvent(std::uint32_t characterIdx, std::uint32_t value, std::uint8_t byte1,
                                   const char* address)
{
    auto record = Fixed<LogLevelUpRecord>(eLOG_KIND_LEVELUP);
    record.characterIdx = characterIdx;
    record.serverNo = mServerNo;
    record.value = value;
    record.byte1 = byte1;
    // A null address is logged as an empty one.
    SetLogText(record.clientAddress, address != nullptr ? address : "");
    return Send(record, {}, LinkSender(), mLogHostName);
}

bool cGameProcess::LogMakeSkillEvent(std::uint32_t characterIdx, const std::uint32_t (&values)[4],
                                     const char* eventText)
{
    auto record = Fixed<LogMakeSkillRecord>(eLOG_KIND_MAKESKILL);
    record.serverNo = mServerNo;
    record.characterIdx = characterIdx;
    std::memcpy(record.value, values, sizeof(record.value));
    // This text sits in a field of the fixed part, not in the tail, so its room is set by the
    // struct and not by the datagram. Null becomes an empty text.
    SetLogText(record.eventText, eventText != nullptr ? eventText : "");
    return Send(record, {}, LinkSender(), mLogHostName);
}

bool cGameProcess::LogPvPDeathEvent(std::uint32_t value1, std::uint32_t value2, const char* text)
{
    auto record = Fixed<LogPvPDeathRecord>(eLOG_KIND_PVP_DEATH);
    record.serverNo = mServerNo;
    record.value1 = value1;
    record.value2 = value2;
    return Send(record, text, LinkSender(), mLogHostName);
}

bool cGameProcess::LogPvPPointEvent(std::uint32_t characterIdx, std::uint32_t value, std::uint32_t pointsAfter,
                                    const char* format, ...)
{
    auto record = Fixed<LogPvPPointRecord>(eLOG_KIND_PVP_POINT);
    record.serverNo = mServerNo;
    record.characterIdx = characterIdx;
    record.value = value;
    record.pointsAfter = pointsAfter;
    va_list args;
    va_start(args, format);
    const std::string message = Format(format, args);
    va_end(args);
    return Send(record, message, LinkSender(), mLogHostName);
}

// The array must hold at least 458 elements, since the loop indexes it by slot and gets no length.
// An inventory with nothing in it still sends a record, with count 0.
bool cGameProcess::LogInventorySnapshot(std::uint32_t characterIdx, const TB_INVENTORY* records)
{
    auto record = Fixed<LogInventorySnapshotRecord>(eLOG_KIND_INVENTORY_SNAPSHOT);
    // Fixed has already stamped the time; its fraction is cleared afterwards, so the order of
    // these two steps matters.
    record.time.fraction = 0;
    record.serverNo = mServerNo;
    record.characterIdx = characterIdx;
    std::string entries;
    // Equipment, bag and warehouse; guild storage belongs to the guild.
    for (std::uint32_t slot = 0; slot < GUILD_STORAGE_FIRST_SLOT; ++slot)
    {
        const TB_INVENTORY& item = records[slot];
        // Either an index or a count below 1 marks the slot as empty.
        if (item.idx < 1 || item.count < 1)
            continue;
        // The values meet the fields by position, so this list must follow the field order of the
        // struct. The casts are needed because braces refuse a narrowing conversion.
        const LogInventorySnapshotEntry entry{static_cast<std::uint32_t>(item.idx),
                                              static_cast<std::uint32_t>(item.itemId),
                                              static_cast<std::uint16_t>(item.slot),
                                              static_cast<std::uint16_t>(item.count),
                                              static_cast<std::uint8_t>(item.value16),
                                              static_cast<std::uint32_t>(item.slotValues[0]),
                                              static_cast<std::uint8_t>(item.value41),
                                              static_cast<std::uint16_t>(item.value42)};
        entries.append(reinterpret_cast<const char*>(&entry), sizeof(entry));
        // Raised once for each entry appended, so slots passed over do not count: items in slots
        // 2, 40 and 300 give 3.
        ++record.count;
    }
    return Send(record, entries, LinkSender(), mLogHostName);
}
