#pragma once
// A completion port with a fixed set of worker threads to which any thread posts work. The port is an
// io_context; a worker takes one completion at a time (GetQueuedCompletion) and decides in its own loop what to
// do with it, so derived pools keep the take-and-serve loop of a completion port, exit post included.
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "common/IoContextPool.h"

class cThreadPool
{
public:
    static constexpr std::uint32_t MAX_WORKERS = 64;
    static constexpr std::uint32_t SHUTDOWN_WAIT_MS = 60'000;
    // The completion that ends the worker taking it.
    static inline PerIoContext* const EXIT_MARKER = reinterpret_cast<PerIoContext*>(~std::uintptr_t{0});

    cThreadPool() = default;
    // Derived pools call Shutdown in their own destructor: the workers run their overrides.
    virtual ~cThreadPool();
    cThreadPool(const cThreadPool&) = delete;
    cThreadPool& operator=(const cThreadPool&) = delete;

    // Opens the port (concurrency 0: the system's choice) and starts processors x threadsPerProcessor workers,
    // at least 1 and at most 64. True when the port exists.
    virtual bool Create(std::uint32_t concurrency, std::uint32_t threadsPerProcessor);
    // One exit post per worker; waits up to 60,000 ms for them, then stops the port under the ones still
    // running and waits for them; hands what is still queued to Abandoned; closes the port. Harmless when
    // already shut down.
    virtual void Shutdown();
    virtual bool PostCompletion(std::uintptr_t key, PerIoContext* overlapped, std::uint32_t bytes);
    // Base worker: takes completions until the exit post.
    virtual void WorkerThread();

    std::uint32_t GetWorkerCount() const { return static_cast<std::uint32_t>(mWorkers.size()); }
    static std::uint32_t WorkerCount(std::uint32_t threadsPerProcessor);

protected:
    // Blocks until a completion arrives; false when the port is closed or stopped.
    bool GetQueuedCompletion(std::uintptr_t& key, PerIoContext*& overlapped, std::uint32_t& bytes);
    // A worker loop ended by an exception: reported here (default: standard error), then the worker takes the
    // next completion.
    virtual void WorkerFailed(const char* what);
    // A completion still queued when the last worker ended (posted behind the exit posts): it is never run;
    // reported here (default: nothing).
    virtual void Abandoned(std::uintptr_t key, PerIoContext* overlapped, std::uint32_t bytes);

private:
    void RunWorker();

    std::unique_ptr<asio::io_context> mPort;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> mWork;
    std::vector<std::thread> mWorkers;
    std::mutex mRunningLock;
    std::condition_variable mRunningChanged;
    std::uint32_t mRunning = 0;
};
