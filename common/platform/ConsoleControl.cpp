#include "common/platform/ConsoleControl.h"

#include <csignal>
#include <memory>
#include <mutex>
#include <thread>

#include "common/platform/SignalRelay.h"

namespace
{
struct ConsoleEvents
{
    std::unique_ptr<cSignalRelay> relay;
    std::thread thread;
};

std::mutex gLock;
std::unique_ptr<ConsoleEvents> gEvents;

void Deliver(cSignalRelay* relay, cConsoleControl::HandlerFn handler)
{
    for (;;)
    {
        int signal = relay->Wait();
        if (signal == 0)
            return;
        int event = cConsoleControl::EventOfSignal(signal);
        if (event >= 0 && !handler(static_cast<std::uint32_t>(event)))
            cSignalRelay::RaiseDefault(signal);
    }
}
} // namespace

int cConsoleControl::EventOfSignal(int signal)
{
    switch (signal)
    {
    case SIGINT:
        return CTRL_C_EVENT;
    case SIGQUIT:
        return CTRL_BREAK_EVENT;
    case SIGHUP:
        return CTRL_CLOSE_EVENT;
    case SIGTERM:
        return CTRL_SHUTDOWN_EVENT;
    default:
        return -1;
    }
}

bool cConsoleControl::SetHandler(HandlerFn handler, bool add)
{
    std::unique_lock lock(gLock);
    if (!add)
    {
        std::unique_ptr<ConsoleEvents> events = std::move(gEvents);
        lock.unlock();
        if (!events)
            return false;
        events->relay->Wake();
        events->thread.join();
        return true;
    }
    if (gEvents || handler == nullptr)
        return false;
    auto events = std::make_unique<ConsoleEvents>();
    events->relay = std::make_unique<cSignalRelay>(std::initializer_list<int>{SIGINT, SIGQUIT, SIGHUP, SIGTERM});
    if (!events->relay->IsValid())
        return false;
    events->thread = std::thread(Deliver, events->relay.get(), handler);
    gEvents = std::move(events);
    return true;
}
