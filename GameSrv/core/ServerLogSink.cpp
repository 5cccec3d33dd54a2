/*
 * Packs a log line behind a fixed header record and passes the bytes to the sender, whose result
 * becomes the sink's own.
 */
#include "GameSrv/core/ServerLogSink.h"

#include "GameSrv/core/GameSrvSettings.h"
#include "GameSrv/core/link/GameSender.h"
#include "common/log/LogRecords.h"
#include "common/log/LogTimestampNow.h"

std::string BuildServerLogRecord(std::string_view line, const std::string& hostName)
{
    LogServerRecord record{};
    record.kind = eLOG_KIND_SERVER;
    record.time = LogTimestampNow();
    SetLogText(record.serviceName, SERVICE_NAME);
    SetLogText(record.hostName, hostName);
    std::string payload(reinterpret_cast<const char*>(&record), sizeof(record));
    // The text is cut so that header and text together never exceed MAX_LOG_PAYLOAD; no NUL
    // follows it.
    payload.append(line.substr(0, MAX_LOG_PAYLOAD - sizeof(record)));
    return payload;
}

// The sink keeps a reference to the sender, which must outlive it, but owns its host name.
LogSink MakeServerLogSink(cGameSender& sender, std::string hostName)
{
    return [&sender, hostName = std::move(hostName)](std::string_view line) {
        std::string payload = BuildServerLogRecord(line, hostName);
        return sender.SendLogRecord(payload.data(), static_cast<std::uint32_t>(payload.size()));
    };
}
