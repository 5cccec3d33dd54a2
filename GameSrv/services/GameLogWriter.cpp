// The named log records of the game process: each gives its kind's caller's fields in list order; the inventory
// records copy an item's fields, the entry kinds append their entries.
#include "GameSrv/services/GameLogWriter.h"

#include <cstdarg>

#include "GameSrv/services/GameLog.h"
#include "GameSrv/services/GameSrvSettings.h"
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/data/ItemManager.h"
#include "common/log/LogTimestampNow.h"

namespace
{
// The inventory snapshot covers the slots below this one, 0 to 457.
constexpr std::uint32_t GUILD_STORAGE_FIRST_SLOT = 458;

// The message of a printf-style format.
std::string Format(const char* format, va_list args)
{
    return FormatLogLine(format, args);
}

// Game items (class 3 subclass 0) and class 4 subclasses 4 and 5 are not worth a record when a change moves them.
bool SkipsInventoryRecord(std::uint8_t reason, const TB_INVENTORY& item)
{
    // Only plain changes can be left out. Another reason, a non-zero value44, a missing item table
    // or an item without a definition keeps the record, so an unknown item is logged rather than
    // dropped.
    if (reason != INVENTORY_LOG_CHANGE || item.value44 != 0 || ITEMMANAGER == nullptr)
        return false;
    const ItemDefineRow* define = ITEMMANAGER->GetItemDefine(static_cast<std::uint32_t>(item.itemIdx));
    if (define == nullptr)
        return false;
    return (define->mType == 3 && define->mSubType == 0) ||
           (define->mType == 4 && (define->mSubType == 4 || define->mSubType == 5));
}
} // namespace

bool cGameLogWriter::SendPayload(const std::string& payload) const
{
    // The length goes along with the pointer because a payload may hold binary entries, in which a
    // zero byte does not mark the end.
    return mGame.LinkSends().SendLogRecord(payload.data(), static_cast<std::uint32_t>(payload.size()));
}

std::size_t cGameLogWriter::MaxPayload()
{
    return MAX_LOG_PAYLOAD;
}

sLogWriter cGameLogWriter::Writer() const
{
    // Built afresh on each call, so the timestamp is that of the call.
    return {LogTimestampNow(), SERVICE_NAME, mGame.GetServerNo(), mGame.GetChannelNo(), mHostName};
}

bool cGameLogWriter::LogMemberEvent(std::uint8_t event, std::uint8_t value, std::uint32_t number, const char* address,
                                    const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = Format(format, args);
    va_end(args);
    return Write<eLOG_KIND_MEMBER>(message, event, value, number, address);
}

bool cGameLogWriter::LogCharacterEvent(std::uint8_t event, std::uint32_t value1, std::uint32_t value2,
                                       std::uint8_t byte1, std::uint32_t value3, std::uint8_t byte2,
                                       std::uint32_t value4, std::uint32_t value5, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = Format(format, args);
    va_end(args);
    // The fields are matched by position, and the bytes sit between the words: event, value1,
    // value2, byte1, value3, byte2, value4, value5. Keep this order when changing either side.
    return Write<eLOG_KIND_CHARACTER>(message, event, value1, value2, byte1, value3, byte2, value4, value5);
}

bool cGameLogWriter::LogMoneyEvent(std::uint32_t characterIdx, std::uint32_t value, std::uint32_t moneyAfter,
                                   const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = Format(format, args);
    va_end(args);
    // moneyAfter is passed on as given, so the caller must have worked out the new balance before
    // logging.
    return Write<eLOG_KIND_MONEY>(message, characterIdx, value, moneyAfter);
}

bool cGameLogWriter::LogInventoryEvent(std::uint8_t reason, std::uint32_t value, const TB_INVENTORY& item,
                                       const char* format, ...)
{
    // Tested before any formatting, so a skipped change costs no string work. It answers true
    // because leaving the record out is not a failure to send.
    if (SkipsInventoryRecord(reason, item))
        return true;
    va_list args;
    va_start(args, format);
    const std::string message = Format(format, args);
    va_end(args);
    // The item is read at this moment, so a caller that is about to clear or change the slot must
    // log while the record still holds what should be shown. Of slotValues only the first is
    // recorded.
    return Write<eLOG_KIND_INVENTORY>(message, reason, item.idx, value, item.itemId, item.slot, item.count,
                                      item.value16, item.slotValues[0], item.value41, item.value42);
}

bool cGameLogWriter::LogDepositEvent(std::uint32_t value1, std::uint32_t value2, std::uint32_t value3,
                                     const char* text)
{
    // The text is passed as it stands, not run through Format, so a percent sign in it needs no
    // doubling. The quest, guild and PvP death records do the same.
    return Write<eLOG_KIND_DEPOSIT>(text, value1, value2, value3);
}

bool cGameLogWriter::LogQuestEvent(std::uint8_t event, std::uint32_t value1, std::uint32_t value2, const char* text)
{
    return Write<eLOG_KIND_QUEST>(text, event, value1, value2);
}

bool cGameLogWriter::LogGuildEvent(std::uint32_t value1, std::uint32_t value2, std::uint8_t byte1, const char* text)
{
    return Write<eLOG_KIND_GUILD>(text, value1, value2, byte1);
}

bool cGameLogWriter::LogDropItemEvent(const LogDropItemEntry* entries, std::uint32_t count)
{
    // The entries are viewed as raw bytes, so the memory layout of LogDropItemEntry is what goes
    // into the record. `entries` must hold at least `count` elements; two of them give 2 *
    // sizeof(LogDropItemEntry) bytes.
    return Write<eLOG_KIND_DROPITEM>({reinterpret_cast<const char*>(entries), count * sizeof(LogDropItemEntry)});
}

bool cGameLogWriter::LogSkillEvent(std::uint32_t characterIdx, std::uint8_t event, std::uint32_t skill,
                                   std::uint8_t value)
{
    // The empty first argument stands where other kinds give their message: this record consists
    // of its fields alone.
    return Write<eLOG_KIND_SKILL>({}, characterIdx, event, skill, value);
}

bool cGameLogWriter::LogItemBillEvent(std::uint32_t value1, std::uint32_t value2, std::uint32_t value3,
                                      std::uint32_t value4)
{
    return Write<eLOG_KIND_ITEM_BILL>({}, value1, value2, value3, value4);
}

// Repacks save records into log entries, each side advancing by its own record size. The byte at
// source offset 12 moves behind the word at 13 and takes four bytes instead of one, so 13 goes to
// 12, 12 goes to 16, and all from 17 on lands three bytes further: 17 at 20, 54 at 57, 68 at 71.
bool cGameLogWriter::LogInfCashEvent(std::uint32_t characterIdx, std::uint8_t value, const void* records,
                                     std::uint32_t count)
{
    // The zero fill is needed: of the widened field only byte 16 is written below, and 17 to 19
    // must already be 0. A source byte of 5 thus becomes 05 00 00 00.
    std::string entries(count * sizeof(LogInfCashEntry), '\0');
    const auto* source = static_cast<const char*>(records);
    for (std::uint32_t k = 0; k < count; ++k, source += INFLUENCE_SAVE_RECORD_SIZE)
    {
        char* entry = entries.data() + k * sizeof(LogInfCashEntry);
        std::memcpy(entry, source, 12);          // three u32 from 0
        // Offset 13 is not aligned for a u32, hence the copy by bytes instead of a read through a
        // pointer.
        std::memcpy(entry + 12, source + 13, 4); // u32 from 13
        entry[16] = source[12];                  // the byte at 12, widened
        entry[20] = source[17];
        std::memcpy(entry + 21, source + 18, 36); // nine u32 from 18
        std::memcpy(entry + 57, source + 54, 2);  // u8 from 54 and 55
        std::memcpy(entry + 59, source + 56, 12); // three u32 from 56
        std::memcpy(entry + 71, source + 68, 4);  // u8 from 68, u16 from 69, u8 from 71
    }
    return Write<eLOG_KIND_INFCASH>(entries, characterIdx, value);
}

bool cGameLogWriter::LogReservedEvent(std::uint16_t event, std::uint32_t value1, std::uint32_t value2)
{
    return Write<eLOG_KIND_RESERVED>({}, event, value1, value2);
}

bool cGameLogWriter::LogPostEvent(const std::uint32_t (&values)[6])
{
    // The parameter is a reference to an array of exactly six, so an array of another length does
    // not compile; it is handed over as one argument.
    return Write<eLOG_KIND_POST>({}, values);
}

bool cGameLogWriter::LogLevelUpEvent(std::uint32_t characterIdx, std::uint32_t value, std::uint8_t byte1,
                                     const char* address)
{
    return Write<eLOG_KIND_LEVELUP>({}, characterIdx, value, byte1, address);
}

bool cGameLogWriter::LogMakeSkillEvent(std::uint32_t characterIdx, const std::uint32_t (&values)[4],
                                       const char* eventText)
{
    // eventText is a field of this record here, not its message, which stays empty.
    return Write<eLOG_KIND_MAKESKILL>({}, characterIdx, values, eventText);
}

bool cGameLogWriter::LogPvPDeathEvent(std::uint32_t value1, std::uint32_t value2, const char* text)
{
    return Write<eLOG_KIND_PVP_DEATH>(text, value1, value2);
}

bool cGameLogWriter::LogPvPPointEvent(std::uint32_t characterIdx, std::uint32_t value, std::uint32_t pointsAfter,
                                      const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = Format(format, args);
    va_end(args);
    // As with money, the total after the change comes from the caller.
    return Write<eLOG_KIND_PVP_POINT>(message, characterIdx, value, pointsAfter);
}

bool cGameLogWriter::LogInventorySnapshot(std::uint32_t characterIdx, const TB_INVENTORY* records)
{
    // The record is made first and sent last, since its count is known only after the loop.
    // `records` must reach at least up to slot 457.
    auto record = Make<eLOG_KIND_INVENTORY_SNAPSHOT>(characterIdx);
    record.time.fraction = 0;
    std::string entries;
    // Equipment, bag and warehouse; guild storage belongs to the guild.
    for (std::uint32_t slot = 0; slot < GUILD_STORAGE_FIRST_SLOT; ++slot)
    {
        const TB_INVENTORY& item = records[slot];
        // Empty slots are left out, so an entry's position does not tell its slot; the entry
        // carries the slot number itself. Items in slots 0 and 7 alone give two entries.
        if (item.idx < 1 || item.count < 1)
            continue;
        // Brace initialisation refuses narrowing, so the conversions are spelled out; a value too
        // large for its field keeps only the low bits.
        const LogInventorySnapshotEntry entry{static_cast<std::uint32_t>(item.idx),
                                              static_cast<std::uint32_t>(item.itemId),
                                              static_cast<std::uint16_t>(item.slot),
                                              static_cast<std::uint16_t>(item.count),
                                              static_cast<std::uint8_t>(item.value16),
                                              static_cast<std::uint32_t>(item.slotValues[0]),
                                              static_cast<std::uint8_t>(item.value41),
                                              static_cast<std::uint16_t>(item.value42)};
        entries.append(reinterpret_cast<const char*>(&entry), sizeof(entry));
        // Raised only together with an append, which keeps the count in step with the entries that
        // follow the record.
        ++record.count;
    }
    // Sent even when no slot held an item; the record then has no entries behind it.
    return Send(record, entries);
}
