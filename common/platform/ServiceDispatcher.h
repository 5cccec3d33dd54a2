#pragma once
// The service side of the service registry: what a program started by cServiceRegistry::Start uses to run as
// a service. The calling (main) thread becomes the dispatcher: it runs the service entry on a service thread and
// turns each stop control (SIGTERM) into a call of the registered control handler, on the dispatcher thread,
// until the entry returns. A stop control that arrives before the service has reported a state that accepts it
// is held and delivered with that report, as the control manager refuses controls until then.
#include <cstdint>
#include <mutex>
#include <string>

#include "common/platform/ServiceRecord.h"
#include "common/platform/ServiceRegistry.h"

class cSignalRelay;

class cServiceDispatcher
{
public:
    using EntryFn = void (*)(int argc, char** argv);
    using HandlerFn = void (*)(std::uint32_t control);

    // Returns 0 once the service entry has returned; ENOTCONN at once when the registry did not start this
    // process as the service name (a program started by hand), or another errno value.
    static int Start(const char* name, EntryFn entry);

    // The status handle of the running service, or null when no dispatcher runs for that name.
    static cServiceDispatcher* RegisterCtrlHandler(const char* name, HandlerFn handler);

    // Records the status in the registry; false when that fails.
    bool SetStatus(const ServiceStatus& status);

private:
    cServiceDispatcher(std::string name, cSignalRelay& relay);
    void StopControl();
    void DeliverHeldStop();

    std::string mName;
    cServiceRegistry mRegistry;
    cSignalRelay& mRelay;
    std::mutex mLock;
    HandlerFn mHandler = nullptr;
    bool mAcceptsStop = false;
    bool mStopHeld = false;
};
