#pragma once
// Time-bounded waits of the test kit's blocking peers on their own io_context.
#include <asio.hpp>

#include <cstdint>
#include <functional>

// Runs `io` until `done` or `timeoutMs`; on timeout `cancel` runs and the cancelled handlers are drained. False
// on timeout.
bool RunBounded(asio::io_context& io, std::uint32_t timeoutMs, const bool& done, const std::function<void()>& cancel);
// Reads and drops until the peer closes or resets; true when it did before `run` (a bounded run) gave up.
bool WaitPeerClosed(asio::ip::tcp::socket& socket, const std::function<bool(const bool&)>& run);
