/*
 * Plays the server side of a billing connection on top of asio. Accept fills the single socket
 * that the read and send methods then use, so it must succeed before them. Accepting and reading
 * start an asynchronous operation and drive mIo through RunUntil until its handler sets a local
 * flag or time runs out.
 */
#include <asio.hpp>

#include "tools/testkit/BillingServer.h"

#include "tools/testkit/BoundedRun.h"

cBillingServer::cBillingServer(std::uint32_t timeoutMs)
    : mAcceptor(mIo, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)), mSocket(mIo),
      mTimeoutMs(timeoutMs)
{
    // Binding to port 0 lets the system pick a free port, so the real number has to be read back.
    mPort = mAcceptor.local_endpoint().port();
}

bool cBillingServer::RunUntil(const bool& done)
{
    // Either the acceptor or the socket may have the pending operation, so both are cancelled.
    return RunBounded(mIo, mTimeoutMs, done, [this] {
        asio::error_code ignored;
        mAcceptor.cancel(ignored);
        mSocket.cancel(ignored);
    });
}

bool cBillingServer::Accept()
{
    asio::error_code error;
    // asio accepts only into a socket that isn't open, so the previous connection is closed first.
    mSocket.close(error);
    bool done = false;
    mAcceptor.async_accept(mSocket, [&](const asio::error_code& e) {
        error = e;
        done = true;
    });
    if (!RunUntil(done) || error)
    {
        mLastError = done ? error.message() : "no connection";
        return false;
    }
    return true;
}

std::optional<BillingRecord> cBillingServer::ReadRecord()
{
    BillingRecord record{};
    asio::error_code error;
    bool done = false;
    // Completes only when the whole record has arrived; a peer that closes halfway through gives
    // an error, not a short record.
    asio::async_read(mSocket, asio::buffer(&record, sizeof(record)), [&](const asio::error_code& e, std::size_t) {
        error = e;
        done = true;
    });
    if (!RunUntil(done) || error)
    {
        mLastError = done ? error.message() : "no record";
        return std::nullopt;
    }
    SwapBillingFields(record);
    return record;
}

std::optional<BillingRecord> cBillingServer::ReadRecord(std::uint32_t type)
{
    for (;;)
    {
        // Each skipped record starts a new wait with the full timeout.
        std::optional<BillingRecord> record = ReadRecord();
        if (!record || record->type == type)
            return record;
    }
}

std::string cBillingServer::Wire(const BillingRecord& record)
{
    // The swap is done on a copy, so the caller's record stays in host order.
    BillingRecord wire = record;
    SwapBillingFields(wire);
    return std::string(reinterpret_cast<const char*>(&wire), sizeof(wire));
}

bool cBillingServer::SendRecord(const BillingRecord& record)
{
    const std::string wire = Wire(record);
    return SendRaw(wire.data(), wire.size());
}

bool cBillingServer::SendRaw(const void* data, std::size_t length)
{
    asio::error_code error;
    asio::write(mSocket, asio::buffer(data, length), error);
    if (error)
        mLastError = error.message();
    return !error;
}

bool cBillingServer::WaitClosed()
{
    return WaitPeerClosed(mSocket, [this](const bool& done) { return RunUntil(done); });
}
