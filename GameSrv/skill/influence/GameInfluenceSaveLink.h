#pragma once
// The game's side of the influence saves: the player's connection to post on and the game's log.
#include "GameSrv/world/influence/InfluenceSaves.h"

struct PerSocketContext;

class cGameInfluenceSaveLink : public cInfluenceSaveLink
{
public:
    // Without a connection the player's open one is looked up; a leaving player's closed one is given.
    explicit cGameInfluenceSaveLink(PerSocketContext* connection = nullptr) : mConnection(connection) {}

    bool PostInfluenceUpdate(std::uint32_t playerId, const InfluenceUpdateRequest& request) override;
    void LogInfCash(std::uint32_t playerId, std::uint8_t reason, std::span<const InfluenceSaveRow> rows) override;

private:
    PerSocketContext* mConnection;
};
