#pragma once
// Duels between two players.
// Not built yet: only the start and stop operations the game process calls and the hit the skills ask about,
// which do nothing so far.
#include <cstdint>
#include "GameSrv/data/ObjectKey.h"
#include "GameSrv/skill/DuelPort.h"
#include "common/SingleInstance.h"

class cDuelManager : public cSingleInstance<cDuelManager>, public cDuelPort
{
public:
    using cSingleInstance<cDuelManager>::GetInstance;
    cDuelManager() = default;
    virtual ~cDuelManager() = default;

    bool Init();
    void Release();
    // One world step of the game frame.
    void Process(std::uint32_t frameTime, std::uint32_t accumTime);
    // A hit between two players: true when their duel settles it itself (no duels yet: never).
    bool DuelLastAttack(const ObjectKey& attacker, const ObjectKey& target, std::uint32_t damage) override;
};

#define DUELMANAGER cDuelManager::GetInstance()
