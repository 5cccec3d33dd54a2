/*
 * Workers run handlers one at a time and check a thread-local flag between them; an end handler
 * sets the flag of whichever thread happens to run it. Create comes before StartWorkers, and Close
 * may be repeated.
 */
#include "common/net/CompletionPort.h"

#include <algorithm>

#include <asio.hpp>

#include "common/Processors.h"

namespace
{
thread_local bool tEndTaken = false;
}

cCompletionPort::~cCompletionPort()
{
    Close();
}

std::uint32_t cCompletionPort::WorkerCount(std::uint32_t threadsPerProcessor)
{
    const std::uint32_t processors = UsableProcessors();
    return std::clamp(threadsPerProcessor * processors, 1u, 16u);
}

void cCompletionPort::Create()
{
    mContext = std::make_unique<asio::io_context>();
    // Without this guard run_one would return 0 whenever nothing is pending, and the workers would
    // leave.
    mWork.emplace(asio::make_work_guard(*mContext));
}

void cCompletionPort::StartWorkers(std::uint32_t count, const std::function<void()>& body)
{
    for (std::uint32_t i = 0; i < count; ++i)
        mWorkers.emplace_back(body);
}

void cCompletionPort::RunWorker()
{
    tEndTaken = false;
    // One handler per turn, so a thread that took an end handler cannot take a second one meant
    // for another worker.
    while (!tEndTaken && mContext->run_one() > 0)
    {
    }
    tEndTaken = false;
}

void cCompletionPort::EndWorkers()
{
    if (!mContext)
        return;
    for (std::size_t i = 0; i < mWorkers.size(); ++i)
        asio::post(*mContext, [] { tEndTaken = true; });
    for (std::thread& worker : mWorkers)
    {
        if (worker.joinable())
            worker.join();
    }
    mWorkers.clear();
}

void cCompletionPort::Close()
{
    EndWorkers();
    mWork.reset();
    mContext.reset();
}
