/*
 * Runs asynchronous socket work as blocking calls with a time limit.
 */
#include "tools/testkit/BoundedRun.h"

#include <chrono>

#include <asio.hpp>

bool RunBounded(asio::io_context& io, std::uint32_t timeoutMs, const bool& done, const std::function<void()>& cancel)
{
    // A context that ran out of work stays stopped until it is restarted.
    io.restart();
    io.run_for(std::chrono::milliseconds(timeoutMs));
    if (done)
        return true;
    cancel();
    // Cancelled handlers still have to run here, because they refer to the caller's locals, which
    // are gone once it returns.
    io.restart();
    io.run();
    return false;
}

bool WaitPeerClosed(asio::ip::tcp::socket& socket, const std::function<bool(const bool&)>& run)
{
    char sink[4096];
    bool closed = false;
    bool done = false;
    std::function<void()> read = [&] {
        socket.async_read_some(asio::buffer(sink), [&](const asio::error_code& e, std::size_t) {
            if (e)
            {
                // An aborted read comes from the timeout's own cancel, so it doesn't count as the
                // peer closing.
                closed = e != asio::error::operation_aborted;
                done = true;
                return;
            }
            read();
        });
    };
    read();
    run(done);
    return closed;
}
