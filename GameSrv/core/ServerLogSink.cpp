#include "GameSrv/core/ServerLogSink.h"

#include <chrono>
#include <ctime>

#include "GameSrv/core/GameSrvSettings.h"
#include "common/log/LogRecords.h"
#include "common/net/Sender.h"
#include "common/net/UdpPacketHeader.h"

namespace
{
constexpr std::size_t MAX_PAYLOAD = 32'768 - kUdpHlen;

LogTimestamp Now()
{
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return LogTimestamp{static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint16_t>(local.tm_mon + 1),
                        static_cast<std::uint16_t>(local.tm_mday),        static_cast<std::uint16_t>(local.tm_hour),
                        static_cast<std::uint16_t>(local.tm_min),         static_cast<std::uint16_t>(local.tm_sec),
                        static_cast<std::uint32_t>(milliseconds) * 1'000'000u};
}
} // namespace

std::string BuildServerLogRecord(std::string_view line, const std::string& hostName)
{
    LogServerRecord record{};
    record.kind = eLOG_KIND_SERVER;
    record.time = Now();
    SetLogText(record.serviceName, SERVICE_NAME);
    SetLogText(record.hostName, hostName);
    std::string payload(reinterpret_cast<const char*>(&record), sizeof(record));
    payload.append(line.substr(0, MAX_PAYLOAD - sizeof(record)));
    return payload;
}

LogSink MakeServerLogSink(cSender& sender, std::string hostName)
{
    return [&sender, hostName = std::move(hostName)](std::string_view line) {
        std::string payload = BuildServerLogRecord(line, hostName);
        return sender.SendPacket(LOG_PORT, TOS_WORLD_LOG_RECORD, payload.data(),
                                 static_cast<std::uint16_t>(payload.size()));
    };
}
