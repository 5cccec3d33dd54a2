// servicectl: the operator's hand on the service registry (what the Windows "sc" command was to the services).
//   servicectl list
//   servicectl start NAME | stop NAME | query NAME
//   servicectl wait NAME running|stopped [TIMEOUT_MS]
// The registry root is NYRA_SERVICE_ROOT, else var/services of the working tree.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "common/Clock.h"
#include "common/platform/ErrorMessage.h"
#include "common/platform/ServiceRegistry.h"

namespace
{
// Gives a printable word for any value, so callers can hand the result straight to %s even for a
// state outside these four.
const char* StateName(std::uint32_t state)
{
    switch (state)
    {
    case SERVICE_STOPPED: return "stopped";
    case SERVICE_START_PENDING: return "start pending";
    case SERVICE_STOP_PENDING: return "stop pending";
    case SERVICE_RUNNING: return "running";
    default: return "unknown";
    }
}

// Returns the exit status along with printing, so a caller can end with "return Fail(...)". Status
// 1 means the operation failed; Usage returns 2 for a wrong command line.
int Fail(const char* what, const std::string& name, int error)
{
    std::string text;
    FormatErrorMessage(text, error);
    std::fprintf(stderr, "servicectl: %s %s: %s\n", what, name.c_str(), text.c_str());
    return 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: servicectl list | start NAME | stop NAME | query NAME | wait NAME running|stopped "
                         "[TIMEOUT_MS]\n");
    return 2;
}

int Query(const cServiceRegistry& registry, const std::string& name)
{
    ServiceStatus status;
    std::int32_t pid = 0;
    if (int error = registry.Query(name, status, pid))
        return Fail("query", name, error);
    std::printf("%s %s pid=%d exit=%u checkpoint=%u waithint=%u\n", name.c_str(), StateName(status.currentState),
                pid, status.win32ExitCode, status.checkPoint, status.waitHint);
    return 0;
}

// Polls until the service reaches the wanted state. The state is tested before the deadline, so a
// timeout of 0 still makes one query and succeeds if the service is already there.
int Wait(const cServiceRegistry& registry, const std::string& name, std::uint32_t wanted, std::uint64_t timeoutMs)
{
    const std::uint64_t deadline = TickMs() + timeoutMs;
    for (;;)
    {
        ServiceStatus status;
        std::int32_t pid = 0;
        if (int error = registry.Query(name, status, pid))
            return Fail("wait", name, error);
        if (status.currentState == wanted)
            return 0;
        // A stopped service ends a wait for "running" at once instead of using up the timeout. The
        // test must follow the one for the wanted state, and it does not apply when "stopped" is
        // what is waited for.
        if (wanted == SERVICE_RUNNING && status.currentState == SERVICE_STOPPED)
        {
            std::fprintf(stderr, "servicectl: %s stopped (exit code %u), see %s\n", name.c_str(),
                         status.win32ExitCode, registry.LogFile(name).c_str());
            return 1;
        }
        // The clock is read only between queries, so the wait can overrun: with 250 ms the queries
        // fall at about 0, 100, 200 and 300 ms, and the last one reports the timeout.
        if (TickMs() >= deadline)
        {
            std::fprintf(stderr, "servicectl: %s is %s after %llu ms\n", name.c_str(),
                         StateName(status.currentState), static_cast<unsigned long long>(timeoutMs));
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}
} // namespace

// Each verb is matched together with its exact argument count, so a known verb with too few or too
// many arguments falls through to the usage text.
int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string verb = argv[1];
    cServiceRegistry registry;

    if (verb == "list" && argc == 2)
    {
        for (const ServiceEntry& entry : registry.Enumerate())
            std::printf("%-24s %-14s pid=%-8d %s\n", entry.name.c_str(), StateName(entry.status.currentState),
                        entry.pid, entry.displayName.c_str());
        return 0;
    }
    // Every verb from here on needs a name, and argv[2] may only be read after this test.
    if (argc < 3)
        return Usage();
    const std::string name = argv[2];
    if (verb == "start" && argc == 3)
    {
        // Zero means success; any other value is an error number that Fail turns into text.
        // Nothing here polls for the running state afterwards; that is what the wait verb does.
        if (int error = registry.Start(name))
            return Fail("start", name, error);
        return 0;
    }
    if (verb == "stop" && argc == 3)
    {
        ServiceStatus status;
        if (int error = registry.Stop(name, status))
            return Fail("stop", name, error);
        return 0;
    }
    if (verb == "query" && argc == 3)
        return Query(registry, name);
    if (verb == "wait" && (argc == 4 || argc == 5))
    {
        const std::string state = argv[3];
        if (state != "running" && state != "stopped")
            return Usage();
        // The timeout defaults to 30 seconds. Text that does not start with a number reads as 0,
        // which makes Wait query just once.
        const std::uint64_t timeout = argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 30'000;
        return Wait(registry, name, state == "running" ? SERVICE_RUNNING : SERVICE_STOPPED, timeout);
    }
    return Usage();
}
