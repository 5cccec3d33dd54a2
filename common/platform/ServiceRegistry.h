#pragma once
// The service registry that stands in for the Windows service control manager.
//
// Root folder: the environment variable NYRA_SERVICE_ROOT (a relative value is taken from the working directory
// at the moment the registry is opened), else "var/services" in the repository working tree that holds the
// running executable (the nearest folder above it with a ".git" entry), else "var/services" in the working
// directory. A started service's output goes to "<root>/../log/<name>.out", so by default to
// "var/log/<name>.out".
//
// Per service: "<name>.service" (configuration, written by Install) and "<name>.status" (state, written by Start
// and by the running program through the shell). Records are replaced atomically (written aside, then renamed);
// every change is made under an exclusive lock of "<root>/.lock", which also orders a program's first report
// after its start record. A service name is 1 to 256 characters of letters, digits, '_', '-' and '.', not
// starting with '.'. Operations return 0 or an errno value.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform/ServiceRecord.h"

inline constexpr const char* SERVICE_ROOT_VARIABLE = "NYRA_SERVICE_ROOT";
// Set in the environment of a started program: the name it was started as.
inline constexpr const char* SERVICE_NAME_VARIABLE = "NYRA_SERVICE_NAME";
// Wait hint of the start-pending state that Start records, before the program reports for itself.
inline constexpr std::uint32_t SERVICE_START_WAIT_HINT = 2000;
// Wait hint of a service that reported that it stopped while its process is still ending.
inline constexpr std::uint32_t SERVICE_ENDING_WAIT_HINT = 1000;

struct ServiceEntry
{
    std::string name;
    std::string displayName;
    ServiceStatus status;
    std::int32_t pid = 0; // 0 when no process runs
};

class cServiceRegistry
{
public:
    explicit cServiceRegistry(std::filesystem::path root = DefaultRoot());

    static std::filesystem::path DefaultRoot();
    static bool IsValidName(std::string_view name);

    const std::filesystem::path& Root() const { return mRoot; }
    std::filesystem::path LogFile(const std::string& name) const;

    // EEXIST when installed already; EINVAL for a bad name or value or a binary path that is not absolute.
    int Install(const ServiceConfig& config);
    // Removes the records; a process still running goes on, but its reports are refused from then on.
    int Uninstall(const std::string& name);
    int ReadConfig(const std::string& name, ServiceConfig& config) const;

    // Executes the recorded command in a new session with the output to LogFile(name) and the working directory
    // of the binary; records start pending with its pid. EALREADY unless the service is stopped.
    int Start(const std::string& name);
    // Sends the stop control (SIGTERM) and returns the status as it stood; ESRCH when no process runs, EAGAIN
    // while the service's last report does not accept it (before it first reports running, or while it ends),
    // as the control manager refuses controls then. A program that never reports cannot be stopped here.
    int Stop(const std::string& name, ServiceStatus& status);
    // The reported status checked against the process: no live process reads stopped (with exit code
    // SERVICE_EXIT_PROCESS_ABORTED when it had not reported stopping); a reported stop while the process still
    // ends reads stop pending.
    int Query(const std::string& name, ServiceStatus& status, std::int32_t& pid) const;
    std::vector<ServiceEntry> Enumerate() const;
    // Services whose dependencies name this one; activeOnly leaves out those that are stopped.
    int EnumerateDependents(const std::string& name, bool activeOnly, std::vector<ServiceEntry>& dependents) const;

    // The running program's own report (its pid is recorded with it). ENOENT when the service is not installed.
    int ReportStatus(const std::string& name, const ServiceStatus& status);

private:
    std::filesystem::path ConfigPath(const std::string& name) const;
    std::filesystem::path StatusPath(const std::string& name) const;
    int WriteStatus(const std::string& name, const ServiceStatusRecord& record) const;

    std::filesystem::path mRoot;
};
