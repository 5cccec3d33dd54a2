#pragma once
// The internet-cafe billing client: one TCP connection to the billing server, made only when a billing address
// other than "0.0.0.0" is configured (a client that never connected shuts down at once). Its connect thread
// reconnects every 16 ms while the link is down and announces the server (open, then reset); its worker cuts the
// received bytes into 196-byte records and hands the results to the game process.
#include <cstdint>
#include <string>

#include "GameSrv/core/billing/BillingRecord.h"
#include "common/SingleInstance.h"
#include "common/net/IocpClient.h"

class cBillConnector : public cIocpClient, public cSingleInstance<cBillConnector>
{
public:
    // `serverName` is the world server's name that the open, reset and game-start records carry.
    explicit cBillConnector(std::string serverName);
    ~cBillConnector() override;

    using cIocpClient::Connect;
    // Starts the client towards the billing server (no connection yet: the connect thread makes it).
    bool Connect(const char* host, std::uint16_t port, std::uint32_t threadsPerProcessor, std::uint32_t ioBufferSize);
    bool Shutdown(std::uint32_t waitMs) override;
    void Close(std::uintptr_t key, PerIoContext* context) override;
    bool RecvComplete(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes) override;
    void ConnectThread() override;

    // Each sends one record; false (with its log line where it has one) when the link is down.
    bool GameStart(const char* serverName, const char* sessionKey, const char* userId, const char* userAddress,
                   std::uint32_t value);
    bool GameEnd(const char* sessionKey, const char* userId, const char* userAddress, const char* pcCode,
                 std::uint32_t value);
    bool ServerAlive(std::uint32_t value);
    bool SendServerReset(const char* serverName, std::uint32_t value);
    bool UserSync(std::uint32_t result, const char* sessionKey, const char* userId, const char* userAddress,
                  const char* pcCode);
    bool SendServerOpen(const char* serverName, std::uint32_t value);
    const std::string& GetServerName() const { return mServerName; }

    // How long Shutdown lets the last records leave before it closes.
    void SetShutdownDelay(std::uint32_t ms) { mShutdownDelayMs = ms; }

private:
    // One received record in host order; false for a type that closes the link.
    bool Handle(const BillingRecord& record);
    bool Send(const BillingRecord& record);

    std::string mServerName;
    std::uint32_t mShutdownDelayMs = 1000;
};

// The console line of a game-start or game-notice result.
std::string BillingResultText(std::int32_t result);
// The console line of a game-end notice.
std::string BillingEndText(std::int32_t result);

#define PGBILLING cBillConnector::GetInstance()
