#pragma once
// What the game thread and the per-connection pass ask of the database path and the server link: a request
// posted with its parameter record, the start-up builders, and the channel status to the login server. The game
// process holds one; each operation answers whether it was posted or sent.
#include <cstdint>
#include <string>

struct PerSocketContext;

class cGameStartRequests
{
public:
    virtual ~cGameStartRequests() = default;

    // The request `code` with its parameter record, for a connection (its commonDb gets `flags` when posted) or for
    // none.
    virtual bool Post(PerSocketContext* connection, std::uint32_t code, const void* record, std::uint32_t length,
                      std::uint32_t flags) = 0;
    virtual bool RequestChannelCheck(std::uint32_t serverNo, std::uint32_t channelNo, const std::string& firewall,
                                     std::uint32_t firewallAddress, std::uint16_t port) = 0;
    virtual bool RequestInit(std::uint32_t channelNo) = 0;
    virtual bool RequestCaptchaOffset() = 0;
    // Inter-server message type 2 to the login server.
    virtual bool SendChannelStatus(std::uint32_t originId, std::uint8_t status) = 0;
};
