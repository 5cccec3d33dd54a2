#pragma once
// One network object's completion port: an io_context whose worker threads run the completion handlers.
// Each worker ends when it takes one end completion, so ending N workers posts N of them, as a completion port
// is ended with one all-ones post per worker.
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <algorithm>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "common/IoContextPool.h"

class cCompletionPort
{
public:
    cCompletionPort() = default;
    ~cCompletionPort();
    cCompletionPort(const cCompletionPort&) = delete;
    cCompletionPort& operator=(const cCompletionPort&) = delete;

    // Threads per processor times processors, at least 1 and at most 16.
    static std::uint32_t WorkerCount(std::uint32_t threadsPerProcessor);

    void Create();
    bool IsOpen() const { return mContext != nullptr; }
    asio::io_context& Context() { return *mContext; }

    // Starts `count` threads that each run `body` (which calls RunWorker through the owner's WorkerThread).
    void StartWorkers(std::uint32_t count, const std::function<void()>& body);
    std::uint32_t GetWorkerCount() const { return static_cast<std::uint32_t>(mWorkers.size()); }

    // Runs completion handlers on the calling thread until it takes an end completion.
    void RunWorker();

    template <class Handler> void Post(Handler&& handler) { asio::post(*mContext, std::forward<Handler>(handler)); }

    // One end completion per worker, then waits for every worker.
    void EndWorkers();
    // Ends the workers and destroys the io_context; handlers never run are dropped with it.
    void Close();

private:
    std::unique_ptr<asio::io_context> mContext;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> mWork;
    std::vector<std::thread> mWorkers;
};


// Routes one completion as every network object does: a failed or empty one to `failed` (its offset raised to
// the byte count), the others by requestType to `recv`, `send` or `posted`; other types are ignored.
template <class Failed, class Recv, class Send, class Posted>
void RouteCompletion(PerIoContext* context, bool ok, std::uint32_t bytes, Failed&& failed, Recv&& recv, Send&& send,
                     Posted&& posted)
{
    if (!ok || bytes == 0)
    {
        context->offset = std::max(context->offset, bytes);
        failed();
        return;
    }
    switch (context->requestType)
    {
    case IO_REQUEST_RECV:
        recv();
        break;
    case IO_REQUEST_SEND:
        send();
        break;
    case IO_REQUEST_POSTED:
        posted();
        break;
    default:
        break;
    }
}
