#include "GameSrv/core/ServerLogSink.h"

#include "GameSrv/core/GameSrvSettings.h"
#include "common/log/LogRecords.h"
#include "common/log/LogTimestampNow.h"
#include "common/net/Sender.h"
#include "common/net/UdpPacketHeader.h"

namespace
{
constexpr std::size_t MAX_PAYLOAD = 32'768 - kUdpHlen;
} // namespace

std::string BuildServerLogRecord(std::string_view line, const std::string& hostName)
{
    LogServerRecord record{};
    record.kind = eLOG_KIND_SERVER;
    record.time = LogTimestampNow();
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
