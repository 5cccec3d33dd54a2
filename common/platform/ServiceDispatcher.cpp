/*
 * Runs a service entry on its own thread while the calling thread waits on the signal relay and
 * passes stop requests to the registered handler. The service thread reaches the dispatcher
 * through gInstance, first to register its handler and then to report states. A stop that arrives
 * too early is remembered in mStopHeld, and SetStatus wakes the dispatcher thread once the service
 * accepts it.
 */
#include "common/platform/ServiceDispatcher.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "common/platform/SignalRelay.h"

namespace
{
std::mutex gInstanceLock;
cServiceDispatcher* gInstance = nullptr;
} // namespace

cServiceDispatcher::cServiceDispatcher(std::string name, cSignalRelay& relay)
    : mName(std::move(name)), mRegistry(cServiceRegistry::DefaultRoot()), mRelay(relay)
{
}

int cServiceDispatcher::Start(const char* name, EntryFn entry)
{
    const char* startedAs = std::getenv(SERVICE_NAME_VARIABLE);
    if (name == nullptr || startedAs == nullptr || std::string(startedAs) != name)
        return ENOTCONN;
    cSignalRelay relay({SIGTERM});
    if (!relay.IsValid())
        return EBUSY;
    cServiceDispatcher dispatcher(name, relay);
    {
        std::lock_guard lock(gInstanceLock);
        if (gInstance != nullptr)
            return EBUSY;
        // Published before the service thread starts, since the entry looks itself up here through
        // RegisterCtrlHandler.
        gInstance = &dispatcher;
    }

    std::atomic<bool> done{false};
    std::thread service([&] {
        std::string argument0 = dispatcher.mName;
        char* argv[] = {argument0.data(), nullptr};
        entry(1, argv);
        // Set before the wake, so that the dispatcher loop finds it true when Wait returns and
        // does not go back to waiting.
        done = true;
        relay.Wake();
    });
    for (;;)
    {
        int signal = relay.Wait();
        if (done)
            break;
        if (signal == SIGTERM)
            dispatcher.StopControl();
        else
            dispatcher.DeliverHeldStop();
    }
    service.join();
    std::lock_guard lock(gInstanceLock);
    gInstance = nullptr;
    return 0;
}

cServiceDispatcher* cServiceDispatcher::RegisterCtrlHandler(const char* name, HandlerFn handler)
{
    std::lock_guard lock(gInstanceLock);
    if (gInstance == nullptr || name == nullptr || gInstance->mName != name || handler == nullptr)
        return nullptr;
    // Lock order is gInstanceLock, then mLock.
    std::lock_guard own(gInstance->mLock);
    gInstance->mHandler = handler;
    return gInstance;
}

bool cServiceDispatcher::SetStatus(const ServiceStatus& status)
{
    bool ok = mRegistry.ReportStatus(mName, status) == 0;
    std::lock_guard lock(mLock);
    mAcceptsStop = (status.controlsAccepted & SERVICE_ACCEPT_STOP) != 0 && status.currentState != SERVICE_STOPPED;
    // A stopped service has nothing left to stop, so a held request is dropped.
    if (status.currentState == SERVICE_STOPPED)
        mStopHeld = false;
    // The handler must run on the dispatcher thread, so this only wakes it; DeliverHeldStop does
    // the rest.
    if (mStopHeld && mAcceptsStop)
        mRelay.Wake();
    return ok;
}

void cServiceDispatcher::StopControl()
{
    HandlerFn handler = nullptr;
    {
        std::lock_guard lock(mLock);
        if (mHandler == nullptr || !mAcceptsStop)
        {
            mStopHeld = true;
            return;
        }
        handler = mHandler;
    }
    // Called with mLock released, because a handler that reports its state through SetStatus takes
    // the same lock.
    handler(SERVICE_CONTROL_STOP);
}

void cServiceDispatcher::DeliverHeldStop()
{
    {
        std::lock_guard lock(mLock);
        if (!mStopHeld || !mAcceptsStop)
            return;
        mStopHeld = false;
    }
    // If no handler is registered yet, StopControl puts the request back on hold.
    StopControl();
}
