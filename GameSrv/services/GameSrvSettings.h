#pragma once
// Process-wide settings of the world server: its service name (the configuration section, the service's name
// and the log records' service text), the three UDP ports, and the console options that only "/TEST" sets.
#include <cstdint>
#include <string>

#include "common/app/TraceOptions.h"

inline constexpr std::size_t TEXT_FIELD_LIMIT = 259; // characters of the server's text settings
inline constexpr const char* DEFAULT_SERVICE_NAME = "GameServer";
inline constexpr std::uint16_t DEFAULT_LOGIN_PORT = 15002;
inline constexpr std::uint16_t DEFAULT_GAME_PORT = 15004;
inline constexpr std::uint16_t DEFAULT_LOG_PORT = 15000;

extern std::string SERVICE_NAME;
extern std::uint16_t LOGIN_PORT;
extern std::uint16_t GAME_PORT;
extern std::uint16_t LOG_PORT;

// "-VERBOSE": start-up print, console trace, the parts' verbose lines; "-FPS": the game thread's frame rate once
// a second; "-PACKET": every client frame header and dispatched message; "-UDP", "-UDPPACKET", "-UDPFROM": the
// link's lines.
struct ConsoleOptions : sTraceOptions
{
    bool event = false; // "-EVENT": operational log lines also on the console
};

// Fixed before the parts start; read without a lock.
extern ConsoleOptions OPTIONS;

// Back to the values a process starts with.
void ResetGameSrvSettings();
