#pragma once
// Sends log records to a collector over the reliable link, the way a server does: its own sender numbers the
// datagrams, keeps the last 256 for resending and answers the collector's resend requests.
#include <cstdint>
#include <string>

#include "common/net/Sender.h"

class cLogRecordSender
{
public:
    // `logPort`: the collector's port; `tos`: 9 as the world servers and agents send, 5 as the login server.
    explicit cLogRecordSender(std::uint16_t logPort, std::uint8_t tos = 9);
    ~cLogRecordSender();
    cLogRecordSender(const cLogRecordSender&) = delete;
    cLogRecordSender& operator=(const cLogRecordSender&) = delete;

    // `sendAddress`: where the collector listens (or a relay in front of it); `ownAddress`: this sender's own
    // address. `pacingMs`: the pause after each datagram.
    bool Open(const char* sendAddress, const char* ownAddress = "127.0.0.1", std::uint32_t pacingMs = 0);
    void Close();

    // Queues one record; false when it does not fit a datagram or the queue is full.
    bool Send(const std::string& record);

    cSender& Sender() { return mSender; }

private:
    const std::uint16_t mLogPort;
    const std::uint8_t mTos;
    cSender mSender;
    bool mOpen = false;
};
