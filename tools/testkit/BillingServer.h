#pragma once
// A fake billing server for tests: listens on a free loopback port, takes one connection at a time, reads and
// writes 196-byte billing records (host order in, network order on the wire) and raw bytes, every wait bounded.
#include <asio.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "GameSrv/core/billing/BillingRecord.h"

class cBillingServer
{
public:
    explicit cBillingServer(std::uint32_t timeoutMs = 5'000);

    std::uint16_t Port() const { return mPort; }
    // Waits for the next connection (dropping the current one); false on timeout.
    bool Accept();
    // The next whole record, its u32 fields in host order; nothing on timeout or close.
    std::optional<BillingRecord> ReadRecord();
    // The next record of this type, skipping the others; nothing on timeout or close.
    std::optional<BillingRecord> ReadRecord(std::uint32_t type);
    bool SendRecord(const BillingRecord& record);
    bool SendRaw(const void* data, std::size_t length);
    // True when the client closes the connection within the timeout.
    bool WaitClosed();
    const std::string& LastError() const { return mLastError; }

    // The wire bytes of a record given in host order.
    static std::string Wire(const BillingRecord& record);

private:
    bool RunUntil(const bool& done);

    asio::io_context mIo;
    asio::ip::tcp::acceptor mAcceptor;
    asio::ip::tcp::socket mSocket;
    std::uint32_t mTimeoutMs;
    std::uint16_t mPort = 0;
    std::string mLastError;
};
