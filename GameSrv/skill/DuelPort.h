#pragma once
// How a skill's blow asks the duels whether it ends one. The duel manager answers: building it installs it.
#include <cstdint>

#include "GameSrv/data/ObjectKey.h"
#include "common/SingleInstance.h"

class cDuelPort : public cSingleInstance<cDuelPort>
{
public:
    // True when the damage ends a duel between the two: the blow then leaves the target standing.
    virtual bool DuelLastAttack(const ObjectKey& attacker, const ObjectKey& target, std::uint32_t damage) = 0;

protected:
    cDuelPort() = default;
    ~cDuelPort() = default;
};

#define DUELPORT cDuelPort::GetInstance()
