#pragma once
// The records of the service registry that stands in for the Windows service control manager: a service's
// configuration (written when it is installed) and its status (written when it is started and by the running
// program). Both are plain "key=value" text, one entry per line.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum eServiceState : std::uint32_t
{
    SERVICE_STOPPED = 1,
    SERVICE_START_PENDING = 2,
    SERVICE_STOP_PENDING = 3,
    SERVICE_RUNNING = 4,
};

inline constexpr std::uint32_t SERVICE_WIN32_OWN_PROCESS = 0x10;
inline constexpr std::uint32_t SERVICE_WIN32 = 0x30;
inline constexpr std::uint32_t SERVICE_DEMAND_START = 3;
inline constexpr std::uint32_t SERVICE_ACCEPT_STOP = 1;
inline constexpr std::uint32_t SERVICE_CONTROL_STOP = 1;
// Exit code of a service whose process ended without reporting that it stopped.
inline constexpr std::uint32_t SERVICE_EXIT_PROCESS_ABORTED = 1067;

struct ServiceStatus
{
    std::uint32_t serviceType = 0;
    std::uint32_t currentState = 0;
    std::uint32_t controlsAccepted = 0;
    std::uint32_t win32ExitCode = 0;
    std::uint32_t serviceSpecificExitCode = 0;
    std::uint32_t checkPoint = 0;
    std::uint32_t waitHint = 0;
};

struct ServiceConfig
{
    std::string name;
    std::string displayName;
    std::string description;
    std::uint32_t serviceType = SERVICE_WIN32_OWN_PROCESS;
    std::uint32_t startType = SERVICE_DEMAND_START;
    std::vector<std::string> command; // binary path, then its arguments; executed as an argument vector
    std::vector<std::string> dependencies;
};

struct ServiceStatusRecord
{
    ServiceStatus status;
    std::int32_t pid = 0;
    std::uint64_t startTime = 0; // the process's start in clock ticks after boot: tells a reused pid apart
};

std::string FormatServiceConfig(const ServiceConfig& config);
// False on a line without '=' or a malformed number; unknown keys are skipped.
bool ParseServiceConfig(std::string_view text, ServiceConfig& config);

std::string FormatServiceStatus(const ServiceStatusRecord& record);
bool ParseServiceStatus(std::string_view text, ServiceStatusRecord& record);

// A value may hold anything but a line end or NUL.
bool IsValidServiceValue(std::string_view value);
