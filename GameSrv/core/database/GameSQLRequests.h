#pragma once
// The game thread's requests through the database path: each is taken, filled and posted by the game process's
// GetSQL, SendSQL and request builders.
#include "GameSrv/core/startup/GameStartRequests.h"

class cGameProcess;
class cGameSender;
class cSQLRequestPool;

// Wires the two pools to the game process: their results to its completion port, its requests (the game thread's
// too) to them; the channel status goes out through `sender`. A null game process detaches the pools, whose results
// are then no longer posted.
void ConnectSQLPools(cGameProcess* game, cSQLRequestPool* memberPool, cSQLRequestPool* gamePool,
                     cGameSender* sender = nullptr);

class cGameSQLRequests : public cGameStartRequests
{
public:
    // The channel status goes out through `sender` (none: it is not sent); the sender outlives the game process.
    explicit cGameSQLRequests(cGameProcess& game, cGameSender* sender = nullptr) : mGame(game), mSender(sender) {}

    bool Post(PerSocketContext* connection, std::uint32_t code, const void* record, std::uint32_t length,
              std::uint32_t flags) override;
    bool RequestChannelCheck(std::uint32_t serverNo, std::uint32_t channelNo, const std::string& firewall,
                             std::uint32_t firewallAddress, std::uint16_t port) override;
    bool RequestInit(std::uint32_t channelNo) override;
    bool RequestCaptchaOffset() override;
    bool SendChannelStatus(std::uint32_t originId, std::uint8_t status) override;

private:
    cGameProcess& mGame;
    cGameSender* mSender;
};
