#pragma once
// The world server's operational lines as server text records (log kind 0) to the log collector, through the
// UDP sender: timestamp, service name, host name, then the line without its NUL.
#include <string>

#include "GameSrv/services/GameLog.h"

class cGameSender;

// The sink for SetLogSink; the sender must outlive it (detach the sink before the sender stops).
LogSink MakeServerLogSink(cGameSender& sender, std::string hostName);
// The record's bytes for a line at the current local time; a line too long for one datagram is cut.
std::string BuildServerLogRecord(std::string_view line, const std::string& hostName);
