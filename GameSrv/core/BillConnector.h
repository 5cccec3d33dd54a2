#pragma once
// The internet-cafe billing client: one TCP connection to the billing server, made only when a billing address
// other than "0.0.0.0" is configured (a client that never connected shuts down at once). The connect loop and
// the exchange of billing records come with the billing link.
#include <cstdint>

#include "common/SingleInstance.h"
#include "common/net/IocpClient.h"

class cBillConnector : public cIocpClient, public cSingleInstance<cBillConnector>
{
public:
    cBillConnector() = default;
    ~cBillConnector() override;

    using cIocpClient::Connect;
    // Starts the client towards the billing server.
    bool Connect(const char* host, std::uint16_t port, std::uint32_t threadsPerProcessor, std::uint32_t ioBufferSize);
    // Ends a member's internet-cafe session (session key, member index and address as text, cafe code, reason).
    void GameEnd(const char* sessionId, const char* memberText, const char* address, const char* pcCode,
                 std::uint32_t reason);
};

#define PGBILLING cBillConnector::GetInstance()
