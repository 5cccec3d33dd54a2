#pragma once
// The collector's sender on the reliable link: it sends no data of its own, only heartbeats to its two
// destinations (the broadcast-send address at LOGIN_PORT and at GAME_PORT) and the resend requests that the
// receiver asks for. Its origin, written into every header, is the broadcast-receive address at LOG_PORT.
#include <cstdint>

#include "common/net/Sender.h"

class cLogSender : public cSender
{
public:
    cLogSender(std::uint16_t loginPort, std::uint16_t gamePort, std::uint16_t logPort);
    ~cLogSender() override;

    // Waits 50 ms, then stops the link and frees both rings.
    void Shutdown(std::uint32_t waitMs) override;
};
