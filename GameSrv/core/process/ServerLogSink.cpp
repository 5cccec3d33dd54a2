/*
 * Wraps each operational line in a server record and passes it to the UDP sender, stamping the
 * time as the line is logged.
 */
#include "GameSrv/core/process/ServerLogSink.h"

#include "GameSrv/services/GameSrvSettings.h"
#include "GameSrv/core/link/GameSender.h"
#include "common/log/LogRecordMaker.h"
#include "common/log/LogTimestampNow.h"

std::string BuildServerLogRecord(std::string_view line, const std::string& hostName)
{
    return LogPayload(MakeLogRecord<eLOG_KIND_SERVER>({LogTimestampNow(), SERVICE_NAME, 0, 0, hostName}), line,
                      MAX_LOG_PAYLOAD);
}

LogSink MakeServerLogSink(cGameSender& sender, std::string hostName)
{
    // The host name is kept by value, so it outlives the caller's string; the sender is held by
    // reference only.
    return [&sender, hostName = std::move(hostName)](std::string_view line) {
        std::string payload = BuildServerLogRecord(line, hostName);
        return sender.SendLogRecord(payload.data(), static_cast<std::uint32_t>(payload.size()));
    };
}
