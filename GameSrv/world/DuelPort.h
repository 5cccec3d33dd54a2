#pragma once
// What the world's hits, the skills and the player ask of the duels. The duel manager answers: building it installs
// it.
#include <cstdint>

#include "GameSrv/data/ObjectKey.h"
#include "common/SingleInstance.h"

class cDuelPort : public cSingleInstance<cDuelPort>
{
public:
    // True when the duels settle the hit themselves: the caller deals nothing, and `dealt` is what the duel took
    // (the loser is left 1 hit point; 0 when the two may not fight at all).
    virtual bool DuelLastAttack(const ObjectKey& attacker, const ObjectKey& target, std::uint32_t damage,
                                std::uint32_t& dealt) = 0;
    // The duel of that index is fighting, and the two characters are its duellists.
    virtual bool IsDuelFighting(std::uint32_t duelIdx, std::uint32_t characterIdx, std::uint32_t otherIdx) const = 0;
    // A pending challenge answered by the challenged character (0 refuses).
    virtual void DuelAnswer(std::uint8_t answer, std::uint32_t characterIdx) = 0;
    // A character with a duel partner leaves: the duel, or the challenge, ends against him. `challenger` asked
    // `challenged`; `leaverAsked` 1 when the leaving one is the challenger.
    virtual void CancelDuel(std::uint32_t challenger, std::uint32_t challenged, std::uint32_t duelIdx,
                            std::uint8_t leaverAsked) = 0;

protected:
    cDuelPort() = default;
    ~cDuelPort() = default;
};

#define DUELPORT cDuelPort::GetInstance()
