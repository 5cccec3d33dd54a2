#pragma once
// The world server's typed log records to the log collector. Every record is filled from its kind's field list
// (common/log/LogKinds.h): the caller gives the VALUE and TEXT fields in list order, the writer adds the time, the
// service name, the server and channel numbers and the host name, then the message or the entries, and sends it over
// the link. A kind without a named writer below is written with Write<kind>(tail, fields...).
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/log/LogRecordMaker.h"
#include "common/net/UdpPacketHeader.h"

class cWorldServices;
struct TB_INVENTORY;

// What one datagram of the link sender's 32,768-byte buffers carries behind its header.
inline constexpr std::size_t MAX_LOG_PAYLOAD = 32'768 - kUdpHlen;
// Log kind 12 takes its entries from save records of this size.
inline constexpr std::size_t INFLUENCE_SAVE_RECORD_SIZE = 72;
inline constexpr std::uint32_t INVENTORY_RECORD_COUNT = 608;

class cGameLogWriter
{
public:
    explicit cGameLogWriter(cWorldServices& game) : mGame(game) {}

    // The host name the records carry (the link's); set with the link.
    void SetHostName(std::string hostName) { mHostName = std::move(hostName); }

    // A record of `Kind`: its caller's fields in list order, then `tail` (the message, or the entries' bytes: their
    // count is the entries that fit in one datagram). False when nothing was sent. The values are taken as copies, as
    // callers often pass fields of packed records.
    template <std::uint8_t Kind, class... Values> bool Write(std::string_view tail, Values... values)
    {
        auto record = Make<Kind>(values...);
        if constexpr (tLogKind<Kind>::kTail == eLogTail::ENTRIES)
        {
            constexpr std::size_t entry = sizeof(typename tLogKind<Kind>::EntryType);
            const std::size_t count = std::min(tail.size(), TailRoom(sizeof(record))) / entry;
            record.count = static_cast<decltype(record.count)>(count);
            tail = tail.substr(0, count * entry);
        }
        return Send(record, tail);
    }

    // The named records, fields in record order; the server number (kind 9 also the channel number) and the host
    // name are added. False when nothing was sent.
    bool LogMemberEvent(std::uint8_t event, std::uint8_t value, std::uint32_t number, const char* address,
                        const char* format, ...) __attribute__((format(printf, 6, 7)));
    bool LogCharacterEvent(std::uint8_t event, std::uint32_t value1, std::uint32_t value2, std::uint8_t byte1,
                           std::uint32_t value3, std::uint8_t byte2, std::uint32_t value4, std::uint32_t value5,
                           const char* format, ...) __attribute__((format(printf, 10, 11)));
    bool LogMoneyEvent(std::uint32_t characterIdx, std::uint32_t value, std::uint32_t moneyAfter, const char* format,
                       ...) __attribute__((format(printf, 5, 6)));
    // Nothing is logged (true) for reason 2 of an unmarked item whose definition is of class 3 subclass 0 or
    // class 4 subclass 4 or 5.
    bool LogInventoryEvent(std::uint8_t reason, std::uint32_t value, const TB_INVENTORY& item, const char* format,
                           ...) __attribute__((format(printf, 5, 6)));
    bool LogDepositEvent(std::uint32_t value1, std::uint32_t value2, std::uint32_t value3, const char* text);
    bool LogQuestEvent(std::uint8_t event, std::uint32_t value1, std::uint32_t value2, const char* text);
    bool LogGuildEvent(std::uint32_t value1, std::uint32_t value2, std::uint8_t byte1, const char* text);
    bool LogDropItemEvent(const LogDropItemEntry* entries, std::uint32_t count);
    bool LogSkillEvent(std::uint32_t characterIdx, std::uint8_t event, std::uint32_t skill, std::uint8_t value);
    bool LogItemBillEvent(std::uint32_t value1, std::uint32_t value2, std::uint32_t value3, std::uint32_t value4);
    // `records`: `count` paid-influence save records of INFLUENCE_SAVE_RECORD_SIZE bytes.
    bool LogInfCashEvent(std::uint32_t characterIdx, std::uint8_t value, const void* records, std::uint32_t count);
    bool LogReservedEvent(std::uint16_t event, std::uint32_t value1, std::uint32_t value2);
    bool LogPostEvent(const std::uint32_t (&values)[6]);
    bool LogLevelUpEvent(std::uint32_t characterIdx, std::uint32_t value, std::uint8_t byte1, const char* address);
    bool LogMakeSkillEvent(std::uint32_t characterIdx, const std::uint32_t (&values)[4], const char* eventText);
    bool LogPvPDeathEvent(std::uint32_t value1, std::uint32_t value2, const char* text);
    bool LogPvPPointEvent(std::uint32_t characterIdx, std::uint32_t value, std::uint32_t pointsAfter,
                          const char* format, ...) __attribute__((format(printf, 5, 6)));
    // `records`: the character's INVENTORY_RECORD_COUNT inventory records by slot.
    bool LogInventorySnapshot(std::uint32_t characterIdx, const TB_INVENTORY* records);

private:
    template <std::uint8_t Kind, class... Values> typename tLogKind<Kind>::Record Make(Values... values) const
    {
        return MakeLogRecord<Kind>(Writer(), values...);
    }
    // The time, the service name, the server and channel numbers and the host name of a record made now.
    sLogWriter Writer() const;

    // The record's fixed part followed by `tail`, cut at the datagram's end.
    template <class Record> bool Send(const Record& record, std::string_view tail) const
    {
        return SendPayload(LogPayload(record, tail, MaxPayload()));
    }
    bool SendPayload(const std::string& payload) const;
    // The bytes one datagram holds, and those behind a fixed part of `fixed` bytes.
    static std::size_t MaxPayload();
    static std::size_t TailRoom(std::size_t fixed) { return MaxPayload() - fixed; }

    cWorldServices& mGame;
    std::string mHostName;
};
