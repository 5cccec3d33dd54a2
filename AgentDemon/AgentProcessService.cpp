// Service control of the agent: start, stop, dependants and state refresh, through the service registry only.
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "AgentDemon/AgentLog.h"
#include "AgentDemon/AgentProcess.h"
#include "common/Clock.h"
#include "common/app/ConsoleTrace.h"
#include "common/platform/ErrorMessage.h"

namespace
{
// Polls of a service that gives no wait hint still pause this long, so a wait never spins.
constexpr std::uint64_t kMinPollMs = 50;

// Sleeps `ms`, but never past the limit that runs from `start`.
void SleepWithin(std::uint64_t ms, std::uint64_t start, std::uint64_t limitMs)
{
    // Both values are unsigned, so the remainder is set to 0 once the limit has passed; a plain
    // subtraction would wrap to a huge number and ask for a huge sleep.
    const std::uint64_t elapsed = TickMs() - start;
    const std::uint64_t left = elapsed < limitMs ? limitMs - elapsed : 0;
    // std::clamp needs its lower bound not to exceed its upper one, so the upper bound is raised
    // to kMinPollMs as well. With a limit of 1000 and 980 elapsed, 20 ms are left, both bounds
    // become 50 and the sleep is 50 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(ms, kMinPollMs, std::max(left, kMinPollMs))));
}

// A tenth of the wait hint, from 1 to 10 seconds.
std::uint64_t PollInterval(std::uint32_t waitHint) { return std::clamp<std::uint64_t>(waitHint / 10, 1'000, 10'000); }

// Letter case is ignored and a name equal to the prefix alone passes. A name shorter than the
// prefix fails on its length, before the comparison.
bool HasSystemPrefix(const std::string& displayName)
{
    const std::size_t length = std::strlen(AgentProcess::kDisplayPrefix);
    return displayName.size() >= length && strncasecmp(displayName.c_str(), AgentProcess::kDisplayPrefix, length) == 0;
}
} // namespace

// Takes an errno-style code and turns it into text. The callers pass the name of the failed
// operation only as a label for the line.
void AgentProcess::PrintFailure(const char* call, int error) const
{
    std::string text;
    FormatErrorMessage(text, error);
    ConsoleTrace(mVerbose, "%s (%d): %s\n", call, error, text.c_str());
}

// Gate that both StartManagedService and StopManagedService pass before they touch a service. The
// name must be managed and must not be the agent's own, so the agent cannot stop itself on
// request; these two checks need no registry access and come first. A configuration that cannot be
// read counts as a refusal.
bool AgentProcess::IsSystemService(const std::string& name)
{
    if (!IsManaged(name) || name == mOwnServiceName)
        return false;
    ServiceConfig config;
    if (int error = mRegistry.ReadConfig(name, config))
    {
        PrintFailure("OpenService", error);
        return false;
    }
    // The name alone does not decide: the display name comes from the registry, so a configured
    // name that belongs to a foreign service is still refused. The refusal also goes to AgentLog,
    // which does not depend on mVerbose.
    if (!HasSystemPrefix(config.displayName))
    {
        ConsoleTrace(mVerbose, "%s is not a service of this system: \"%s\"\n", name.c_str(), config.displayName.c_str());
        AgentLog("%s - Refused: the display name \"%s\" is not one of this system's services.", name.c_str(),
                 config.displayName.c_str());
        return false;
    }
    return true;
}

// Wraps the registry's query for callers that have no use for the process id. It prints the
// failure itself, so a caller just returns on false.
bool AgentProcess::QueryStatus(const std::string& name, ServiceStatus& status)
{
    std::int32_t pid = 0;
    if (int error = mRegistry.Query(name, status, pid))
    {
        PrintFailure("QueryServiceStatusEx", error);
        return false;
    }
    return true;
}

// The caller must pass a status it has just queried, because the loop tests it before asking
// again. False means only that a query failed; a service that makes no progress gives true with
// `stalled` set. True without `stalled` says that the pending state was left, not which state
// followed, so the caller still has to look at currentState.
bool AgentProcess::WaitPending(const std::string& name, std::uint32_t pending, ServiceStatus& status, bool& stalled)
{
    stalled = false;
    std::uint64_t since = TickMs();
    std::uint32_t checkPoint = status.checkPoint;
    while (status.currentState == pending)
    {
        // The pause follows the latest hint: 30000 gives 3000 ms, while 5000 would give 500 and is
        // raised to 1000 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(PollInterval(status.waitHint)));
        if (!QueryStatus(name, status))
            return false;
        // A higher check point counts as progress and restarts the clock, so a slow service may
        // take longer in total than one wait hint. With a hint of 0 and no progress, the first
        // poll after 1000 ms already counts as stalled.
        if (status.checkPoint > checkPoint)
        {
            since = TickMs();
            checkPoint = status.checkPoint;
        }
        else if (status.currentState == pending && TickMs() - since > status.waitHint)
        {
            // Reached only while the service is still pending; one that changed state in this last
            // poll ends the loop normally, however late it was.
            stalled = true;
            break;
        }
    }
    return true;
}

// True only when the service has been seen running. A stop in progress is waited for first; a
// service in a state other than stopped or stopping is refused, which includes one that is still
// starting.
bool AgentProcess::StartManagedService(const std::string& name)
{
    ServiceStatus status;
    if (!IsSystemService(name) || !QueryStatus(name, status))
        return false;
    if (status.currentState != SERVICE_STOPPED && status.currentState != SERVICE_STOP_PENDING)
    {
        ConsoleTrace(mVerbose, "Cannot start the service because it is already running\n");
        return false;
    }
    bool stalled = false;
    // Returns at once for a service that is already stopped, since its state is not the pending
    // one.
    if (!WaitPending(name, SERVICE_STOP_PENDING, status, stalled))
        return false;
    if (stalled)
    {
        ConsoleTrace(mVerbose, "Timeout waiting for service to stop\n");
        return false;
    }

    if (int error = mRegistry.Start(name))
    {
        PrintFailure("StartService", error);
        return false;
    }
    ConsoleTrace(mVerbose, "Service start pending...\n");
    // The status must be read again after the start. The old one predates it, so WaitPending would
    // find no pending start in it and return without waiting.
    if (!QueryStatus(name, status) || !WaitPending(name, SERVICE_START_PENDING, status, stalled))
        return false;
    // A stall does not return here: the state is still SERVICE_START_PENDING then, so the check
    // below fails and the details of the status are printed before false is returned.
    if (stalled)
        ConsoleTrace(mVerbose, "No progress made within the wait hint.\n");
    if (status.currentState == SERVICE_RUNNING)
    {
        ConsoleTrace(mVerbose, "Service started successfully.\n");
        return true;
    }
    ConsoleTrace(mVerbose,
                 "Service not started.\n  Current State: %u\n  Exit Code: %u\n  Check Point: %u\n  Wait Hint: %u\n",
                 status.currentState, status.win32ExitCode, status.checkPoint, status.waitHint);
    return false;
}

// The clock starts before the first check, and time spent on an earlier pending stop or on the
// dependants counts against the same kStopLimitMs as the service's own stop.
bool AgentProcess::StopManagedService(const std::string& name)
{
    const std::uint64_t start = TickMs();
    if (!IsSystemService(name))
        return false;
    ServiceStatus status;
    if (!QueryStatus(name, status))
        return false;
    // A service found stopped gives false because this call stopped nothing, whereas a pending
    // stop that completes during the loop below gives true.
    if (status.currentState == SERVICE_STOPPED)
    {
        ConsoleTrace(mVerbose, "Service is already stopped.\n");
        return false;
    }
    // If the service leaves the pending state for anything but stopped, the loop ends and the
    // regular stop below is tried.
    while (status.currentState == SERVICE_STOP_PENDING)
    {
        ConsoleTrace(mVerbose, "Service stop pending...\n");
        SleepWithin(status.waitHint, start, kStopLimitMs);
        if (!QueryStatus(name, status))
            return false;
        if (status.currentState == SERVICE_STOPPED)
        {
            ConsoleTrace(mVerbose, "Service stopped successfully.\n");
            return true;
        }
        // Tested after the query, so a service that has stopped by the last poll is a success even
        // when the limit has passed.
        if (TickMs() - start > kStopLimitMs)
        {
            ConsoleTrace(mVerbose, "Service stop timed out.\n");
            return false;
        }
    }

    // The result is not needed: whatever could not be stopped shows up in the enumeration that
    // follows, and that decides.
    StopDependentServices(name);
    // A service is not stopped under a dependant that still runs (one this agent may not stop, or one that
    // would not stop in time).
    std::vector<ServiceEntry> running;
    // A registry error is reported as it is; an enumeration that succeeds but still lists a
    // dependant has error 0 and is reported as EBUSY.
    if (int error = mRegistry.EnumerateDependents(name, true, running); error != 0 || !running.empty())
    {
        PrintFailure("ControlService", error != 0 ? error : EBUSY);
        return false;
    }
    // ESRCH means that the process is already gone, which is no obstacle to a stop. WaitStopped
    // still has to see the stopped state before this counts as success.
    if (int error = mRegistry.Stop(name, status); error != 0 && error != ESRCH)
    {
        PrintFailure("ControlService", error);
        return false;
    }
    bool timedOut = false;
    if (!WaitStopped(name, status, start, timedOut))
    {
        // WaitStopped also returns false when a query fails, but QueryStatus has printed that case
        // already.
        if (timedOut)
            ConsoleTrace(mVerbose, "Wait timed out\n");
        return false;
    }
    ConsoleTrace(mVerbose, "Service stopped successfully.\n");
    return true;
}

// Queries before it tests the limit, so even a caller whose time is used up gets one look at the
// state. `start` belongs to the caller, which lets several waits share one limit. `timedOut`
// separates the limit from a failed query.
bool AgentProcess::WaitStopped(const std::string& name, ServiceStatus& status, std::uint64_t start, bool& timedOut)
{
    timedOut = false;
    while (true)
    {
        if (!QueryStatus(name, status))
            return false;
        if (status.currentState == SERVICE_STOPPED)
            return true;
        if (TickMs() - start > kStopLimitMs)
        {
            timedOut = true;
            return false;
        }
        SleepWithin(status.waitHint, start, kStopLimitMs);
    }
}

// Stops the dependants one after another, each confirmed before the next is asked. They share one
// clock: three dependants have kStopLimitMs together, not three times that. A refused dependant is
// skipped, but a failed stop or wait ends the loop and leaves the later ones untouched.
bool AgentProcess::StopDependentServices(const std::string& name)
{
    const std::uint64_t start = TickMs();
    std::vector<ServiceEntry> dependents;
    if (int error = mRegistry.EnumerateDependents(name, true, dependents))
    {
        PrintFailure("EnumDependentServices", error);
        return false;
    }
    bool allStopped = true;
    for (const ServiceEntry& dependent : dependents)
    {
        // Only services that this agent manages for this system are stopped on another's behalf.
        if (!IsManaged(dependent.name) || dependent.name == mOwnServiceName || !HasSystemPrefix(dependent.displayName))
        {
            ConsoleTrace(mVerbose, "%s: dependant %s is not a managed service; not stopped\n", name.c_str(),
                         dependent.name.c_str());
            AgentLog("%s - Refused to stop the dependent service %s: it is not managed by this agent.", name.c_str(),
                     dependent.name.c_str());
            // Remembered rather than returned, so the dependants after this one are still stopped
            // while the caller learns that not everything was.
            allStopped = false;
            continue;
        }
        AgentLog("%s - Stopping the dependent service %s.", name.c_str(), dependent.name.c_str());
        ServiceStatus status;
        // As in StopManagedService, a process that is already gone is not an error; the wait below
        // confirms the state.
        if (int error = mRegistry.Stop(dependent.name, status); error != 0 && error != ESRCH)
        {
            PrintFailure("ControlService", error);
            return false;
        }
        bool timedOut = false;
        if (!WaitStopped(dependent.name, status, start, timedOut))
            return false;
    }
    return allStopped;
}

// Walks the registry and copies the current state into the records of the same name. A record
// whose service is not found keeps the state it had, which is 0 for a fresh one in the tests.
// Services with the system prefix are printed even when no record matches them.
void AgentProcess::FindManagedServices()
{
    for (const ServiceEntry& entry : mRegistry.Enumerate())
    {
        if (!HasSystemPrefix(entry.displayName) || entry.name == mOwnServiceName)
            continue;
        ConsoleTrace(mVerbose, "Display Name : %s \nService Name : %s \nProcess Id   : %04x %04x %04x \n",
                     entry.displayName.c_str(), entry.name.c_str(), entry.status.serviceType,
                     static_cast<unsigned>(entry.pid), entry.status.currentState);
        for (sManagedServer& record : mManaged)
            if (record.name == entry.name)
                record.state = entry.status.currentState;
    }
}

// Refreshes one record. A failed query returns false and leaves the recorded state as it was; true
// means that the query worked, whether or not the state changed.
bool AgentProcess::UpdateServiceCtrl(sManagedServer& record)
{
    ServiceStatus status;
    std::int32_t pid = 0;
    if (int error = mRegistry.Query(record.name, status, pid))
    {
        // Printed with printf whatever mVerbose says, unlike the failures that go through
        // PrintFailure.
        std::string text;
        FormatErrorMessage(text, error);
        std::printf("AgentProcess::UpdateServiceCtrl (%d): %s\n", error, text.c_str());
        return false;
    }
    if (status.currentState != record.state)
    {
        record.state = status.currentState;
        ConsoleTrace(mVerbose, "\n\n[Change State]\nService Name : %s \nCurrentState : %04x\n", record.name.c_str(),
                     record.state);
    }
    return true;
}
