#include "tools/logwriter/LogRecordWriter.h"

namespace
{
template <class R> R Fixed(std::uint8_t kind)
{
    R record{};
    record.kind = kind;
    return record;
}
} // namespace

LogTimestamp cLogRecordWriter::Timestamp(int year, int month, int day, int hour, int minute, int second,
                                         int milliseconds)
{
    return LogTimestamp{static_cast<std::uint16_t>(year),   static_cast<std::uint16_t>(month),
                        static_cast<std::uint16_t>(day),    static_cast<std::uint16_t>(hour),
                        static_cast<std::uint16_t>(minute), static_cast<std::uint16_t>(second),
                        static_cast<std::uint32_t>(milliseconds) * 1'000'000u};
}

LogTimestamp cLogRecordWriter::SampleTime(std::uint32_t seed)
{
    return Timestamp(2026, 1 + seed % 12, 1 + seed % 28, seed % 24, seed % 60, (seed / 60) % 60, seed % 1000);
}

std::string cLogRecordWriter::SampleServiceName(std::uint32_t seed) { return "Service" + std::to_string(seed); }

std::string cLogRecordWriter::SampleHostName(std::uint32_t seed) { return "host-" + std::to_string(seed); }

std::uint32_t cLogRecordWriter::SampleValue(std::uint32_t seed, std::uint32_t n, std::uint32_t entry)
{
    return seed * 1000u + entry * 100u + n;
}

std::string cLogRecordWriter::Sample(std::uint8_t kind, std::uint32_t seed, std::string_view message,
                                     std::uint32_t entries)
{
    const LogTimestamp time = SampleTime(seed);
    const std::string service = SampleServiceName(seed);
    const std::string host = SampleHostName(seed);
    auto v = [seed](std::uint32_t n, std::uint32_t entry = 0) { return SampleValue(seed, n, entry); };
    auto b = [seed](std::uint32_t n) { return static_cast<std::uint8_t>(seed + n); };

    switch (kind)
    {
    case eLOG_KIND_MEMBER: {
        auto r = Fixed<LogMemberRecord>(kind);
        r.time = time;
        r.audit = b(0) % 4;
        SetLogText(r.serviceName, service);
        r.event = seed % 2 ? 255 : 0;
        r.memberIdx = v(0);
        SetLogText(r.clientAddress, "10.1.2.3");
        SetLogText(r.hostName, host);
        return Build(r, message);
    }
    case eLOG_KIND_CHARACTER: {
        auto r = Fixed<LogCharacterRecord>(kind);
        r.time = time;
        SetLogText(r.serviceName, service);
        r.event = b(0) % 8;
        r.value1 = v(0);
        r.serverNo = v(1);
        r.value2 = v(2);
        r.byte1 = b(3);
        r.value3 = v(4);
        r.byte2 = b(5);
        r.value4 = v(6);
        r.value5 = v(7);
        SetLogText(r.hostName, host);
        return Build(r, message);
    }
    case eLOG_KIND_MONEY:
    case eLOG_KIND_DEPOSIT: {
        auto r = Fixed<LogMoneyRecord>(kind);
        r.time = time;
        r.serverNo = v(0);
        r.characterIdx = v(1);
        r.value = v(2);
        r.moneyAfter = v(3);
        SetLogText(r.hostName, host);
        return Build(r, message);
    }
    case eLOG_KIND_INVENTORY: {
        auto r = Fixed<LogInventoryRecord>(kind);
        r.time = time;
        r.serverNo = v(0);
        r.reason = b(1) % 4;
        r.recordIdx = v(2);
        r.value = v(3);
        r.item8 = v(4);
        r.item12 = static_cast<std::uint16_t>(v(5));
        r.count = static_cast<std::uint16_t>(v(6) % 30000);
        r.item16 = b(7);
        r.item17 = v(8);
        r.seal = b(9);
        r.item42 = static_cast<std::uint16_t>(v(10));
        SetLogText(r.hostName, host);
        return Build(r, message);
    }
    case eLOG_KIND_CONCURRENT: {
        auto r = Fixed<LogConcurrentRecord>(kind);
        r.time = time;
        r.serverNo = v(0);
        r.minUsers = v(1);
        r.maxUsers = v(2);
        SetLogText(r.hostName, host);
        return Build(r, message);
    }
    case eLOG_KIND_QUEST: {
        auto r = Fixed<LogQuestRecord>(kind);
        r.time = time;
        r.serverNo = v(0);
        r.event = b(1) % 10;
        r.value1 = v(2);
        r.value2 = v(3);
        SetLogText(r.hostName, host);
        return Build(r, message);
    }
    case eLOG_KIND_GUILD: {
        auto r = Fixed<LogGuildRecord>(kind);
        r.time = time;
        r.serverNo = v(0);
        r.value1 = v(1);
        r.value2 = v(2);
        r.byte1 = b(3);
        SetLogText(r.hostName, host);
        return Build(r, message);
    }
    case eLOG_KIND_DROPITEM: {
        auto r = Fixed<LogDropItemRecord>(kind);
        r.serverNo = v(0);
        r.channelNo = v(1);
        SetLogText(r.hostName, host);
        r.count = static_cast<std::int32_t>(entries);
        std::vector<LogDropItemEntry> list(entries);
        for (std::uint32_t e = 0; e < entries; ++e)
            list[e] = {v(10, e), v(11, e), v(12, e), v(13, e), v(14, e), static_cast<std::uint8_t>(e % 2)};
        return Build(r, list);
    }
    case eLOG_KIND_SKILL: {
        auto r = Fixed<LogSkillRecord>(kind);
        r.time = time;
        r.serverNo = v(0);
        r.characterIdx = v(1);
        r.event = b(2);
        r.skill = v(3);
        r.value = b(4);
        SetLogText(r.hostName, host);
        return Build(r);
    }
    case eLOG_KIND_ITEM_BILL: {
        auto r = Fixed<LogItemBillRecord>(kind);
        r.time = time;
        r.serverNo = v(0);
        r.value1 = v(1);
        r.value2 = v(2);
        r.value3 = v(3);
        r.value4 = v(4);
        SetLogText(r.hostName, host);
        return Build(r);
    }
    case eLOG_KIND_INFCASH: {
        auto r = Fixed<LogInfCashRecord>(kind);
        r.serverNo = v(0);
        r.characterIdx = v(1);
        r.action = b(2) % 6;
        SetLogText(r.hostName, host);
        r.count = static_cast<std::int32_t>(entries);
        std::vector<LogInfCashEntry> list(entries);
        for (std::uint32_t e = 0; e < entries; ++e)
        {
            LogInfCashEntry& x = list[e];
            x.value00 = v(10, e);
            x.value04 = v(11, e);
            x.value08 = v(12, e);
            x.value12 = v(13, e);
            x.value16 = v(14, e) % 256;
            x.byte20 = static_cast<std::uint8_t>(e + 20);
            x.value21 = v(15, e);
            x.time = SampleTime(seed + e);
            x.value41 = v(16, e);
            x.value45 = v(17, e);
            x.value49 = v(18, e);
            x.value53 = v(19, e);
            x.byte57 = static_cast<std::uint8_t>(e + 57);
            x.byte58 = static_cast<std::uint8_t>(e + 58);
            x.value59 = v(20, e);
            x.value63 = v(21, e);
            x.value67 = v(22, e);
            x.byte71 = static_cast<std::uint8_t>(e + 71);
            x.value72 = static_cast<std::uint16_t>(v(23, e) % 30000);
            x.byte74 = static_cast<std::uint8_t>(e + 74);
        }
        return Build(r, list);
    }
    case eLOG_KIND_RESERVED: {
        auto r = Fixed<LogReservedRecord>(kind);
        r.time = time;
        r.serverNo = v(0);
        r.event = static_cast<std::uint16_t>(v(1) % 30000);
        r.value1 = v(2);
        r.value2 = v(3);
        SetLogText(r.hostName, host);
        return Build(r);
    }
    case eLOG_KIND_POST: {
        auto r = Fixed<LogPostRecord>(kind);
        r.time = time;
        r.serverNo = v(0);
        for (std::uint32_t i = 0; i < 6; ++i)
            r.value[i] = v(1 + i);
        SetLogText(r.hostName, host);
        return Build(r);
    }
    case eLOG_KIND_LEVELUP: {
        auto r = Fixed<LogLevelUpRecord>(kind);
        r.time = time;
        r.characterIdx = v(0);
        r.serverNo = v(1);
        r.value = v(2);
        r.byte1 = b(3);
        SetLogText(r.clientAddress, "10.1.2.3");
        SetLogText(r.hostName, host);
        return Build(r);
    }
    case eLOG_KIND_MAKESKILL: {
        auto r = Fixed<LogMakeSkillRecord>(kind);
        r.time = time;
        r.serverNo = v(0);
        r.characterIdx = v(1);
        for (std::uint32_t i = 0; i < 4; ++i)
            r.value[i] = v(2 + i);
        SetLogText(r.eventText, "ADD_RECIPE1");
        SetLogText(r.hostName, host);
        return Build(r);
    }
    case eLOG_KIND_PVP_DEATH: {
        auto r = Fixed<LogPvPDeathRecord>(kind);
        r.time = time;
        r.serverNo = v(0);
        r.value1 = v(1);
        r.value2 = v(2);
        SetLogText(r.hostName, host);
        return Build(r, message);
    }
    case eLOG_KIND_PVP_POINT: {
        auto r = Fixed<LogPvPPointRecord>(kind);
        r.time = time;
        r.serverNo = v(0);
        r.characterIdx = v(1);
        r.value = v(2);
        r.pointsAfter = v(3);
        SetLogText(r.hostName, host);
        return Build(r, message);
    }
    case eLOG_KIND_INVENTORY_SNAPSHOT: {
        auto r = Fixed<LogInventorySnapshotRecord>(kind);
        r.time = time;
        r.time.fraction = 0;
        r.serverNo = v(0);
        r.characterIdx = v(1);
        SetLogText(r.hostName, host);
        r.count = entries;
        std::vector<LogInventorySnapshotEntry> list(entries);
        for (std::uint32_t e = 0; e < entries; ++e)
            list[e] = {v(10, e), v(11, e), 1, static_cast<std::uint16_t>(e + 1), 2, v(12, e), 0, 3};
        return Build(r, list);
    }
    default: {
        auto r = Fixed<LogServerRecord>(kind);
        r.time = time;
        SetLogText(r.serviceName, service);
        SetLogText(r.hostName, host);
        return Build(r, message);
    }
    }
}
