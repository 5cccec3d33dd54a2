/*
 * Runs a fixed set of threads over an asio io_context used as a completion queue. PostCompletion
 * queues a small handler; the worker that runs it finds the values in its own thread-local slot,
 * from which GetQueuedCompletion hands them to the loop in WorkerThread. Shutdown ends the loops
 * with one exit post per worker, joins the threads and only then drains the queue, so Abandoned
 * never runs beside a worker.
 */
#include "common/db/ThreadPool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>

#include <asio.hpp>

#include "common/Processors.h"

namespace
{
// The completion that the handler run by run_one() hands to the worker that ran it.
struct Completion
{
    bool taken;
    std::uintptr_t key;
    PerIoContext* overlapped;
    std::uint32_t bytes;
};
// Needs no lock: asio runs a handler on the thread that called run_one or poll_one, so the writer
// and the reader are the same thread.
thread_local Completion tCompletion{};
} // namespace

cThreadPool::~cThreadPool()
{
    Shutdown();
}

std::uint32_t cThreadPool::WorkerCount(std::uint32_t threadsPerProcessor)
{
    const std::uint32_t processors = UsableProcessors();
    // With 48 processors and 2 threads each, 96 is cut to 64; a product of 0 still gives one
    // worker.
    return std::clamp(processors * threadsPerProcessor, 1u, MAX_WORKERS);
}

bool cThreadPool::Create(std::uint32_t concurrency, std::uint32_t threadsPerProcessor)
{
    if (mPort)
        return true;
    mPort = concurrency ? std::make_unique<asio::io_context>(static_cast<int>(concurrency))
                        : std::make_unique<asio::io_context>();
    // Without this guard run_one would return 0 on an empty queue, and idle workers would end
    // instead of blocking.
    mWork.emplace(asio::make_work_guard(*mPort));
    const std::uint32_t count = WorkerCount(threadsPerProcessor);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        {
            // Counted before the thread starts, since a worker that ended at once would otherwise
            // decrement a count not yet raised.
            std::lock_guard lock(mRunningLock);
            ++mRunning;
        }
        try
        {
            mWorkers.emplace_back([this] { RunWorker(); });
        }
        catch (const std::system_error&)
        {
            // A thread that cannot be created is not reported; the pool runs with fewer workers.
            std::lock_guard lock(mRunningLock);
            --mRunning;
        }
    }
    return true;
}

void cThreadPool::RunWorker()
{
    for (;;)
    {
        try
        {
            // A normal return ends the worker; an exception is reported and the loop entered
            // again, so one failing job does not cost the pool a thread.
            WorkerThread();
            break;
        }
        catch (const std::exception& error)
        {
            WorkerFailed(error.what());
        }
        catch (...)
        {
            WorkerFailed("unknown exception");
        }
    }
    std::lock_guard lock(mRunningLock);
    --mRunning;
    mRunningChanged.notify_all();
}

void cThreadPool::Shutdown()
{
    if (!mPort)
        return;
    for (std::size_t i = 0; i < mWorkers.size(); ++i)
        PostCompletion(0, EXIT_MARKER, 0);
    {
        std::unique_lock lock(mRunningLock);
        if (!mRunningChanged.wait_for(lock, std::chrono::milliseconds(SHUTDOWN_WAIT_MS), [this] { return mRunning == 0; }))
            mPort->stop(); // a worker still busy ends as soon as it asks for its next completion
    }
    for (std::thread& worker : mWorkers)
        worker.join();
    mWorkers.clear();
    // A stopped io_context runs no handlers, so without the restart poll_one would return 0 and
    // the queued completions would go unreported.
    mPort->restart();
    for (tCompletion.taken = false; mPort->poll_one() > 0; tCompletion.taken = false)
    {
        // Exit posts can be left over when the port was stopped before each worker took its own;
        // they carry no context to report.
        if (tCompletion.taken && tCompletion.overlapped != EXIT_MARKER)
            Abandoned(tCompletion.key, tCompletion.overlapped, tCompletion.bytes);
    }
    mWork.reset();
    mPort.reset();
}

bool cThreadPool::PostCompletion(std::uintptr_t key, PerIoContext* overlapped, std::uint32_t bytes)
{
    if (!mPort)
        return false;
    asio::post(*mPort, [key, overlapped, bytes] { tCompletion = {true, key, overlapped, bytes}; });
    return true;
}

bool cThreadPool::GetQueuedCompletion(std::uintptr_t& key, PerIoContext*& overlapped, std::uint32_t& bytes)
{
    tCompletion.taken = false;
    while (!tCompletion.taken)
    {
        // Zero means the context was stopped, which ends the caller's loop just as an exit post
        // does.
        if (mPort->run_one() == 0)
            return false;
    }
    key = tCompletion.key;
    overlapped = tCompletion.overlapped;
    bytes = tCompletion.bytes;
    return true;
}

void cThreadPool::WorkerFailed(const char* what)
{
    std::fprintf(stderr, "cThreadPool - a worker's loop ended by an exception: %s\n", what);
}

void cThreadPool::Abandoned(std::uintptr_t, PerIoContext*, std::uint32_t)
{
}

void cThreadPool::WorkerThread()
{
    std::uintptr_t key = 0;
    PerIoContext* overlapped = nullptr;
    std::uint32_t bytes = 0;
    while (GetQueuedCompletion(key, overlapped, bytes) && overlapped != EXIT_MARKER)
    {
    }
}
