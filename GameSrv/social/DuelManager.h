#pragma once
// Duels between two players.
// Not built yet: only the start and stop operations the game process calls and the hit the skills ask about,
// which do nothing so far.
#include <cstdint>
#include "GameSrv/world/ObjectKey.h"
#include "common/SingleInstance.h"

class cDuelManager : public cSingleInstance<cDuelManager>
{
public:
    cDuelManager() = default;
    virtual ~cDuelManager() = default;

    bool Init();
    void Release();
    // One world step of the game frame.
    void Process(std::uint32_t frameTime, std::uint32_t accumTime);
    // A hit between two players: true when their duel settles it itself (no duels yet: never).
    bool DuelLastAttack(const ObjectKey& attacker, const ObjectKey& target, std::uint32_t damage);
};

#define DUELMANAGER cDuelManager::GetInstance()
