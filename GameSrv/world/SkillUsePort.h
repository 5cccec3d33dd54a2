#pragma once
// The skill uses under way, as the world's objects and the player ask about them. The skill manager answers:
// building it installs it.
#include <cstdint>

#include "GameSrv/data/ObjectKey.h"
#include "common/SingleInstance.h"

class cSkillUsePort : public cSingleInstance<cSkillUsePort>
{
public:
    // A cast in progress is cancelled (flag 0: the caster's client asked; 1: the server); a skill kind other than 0
    // cancels only a use of that kind.
    virtual void CastSkillCancel(const ObjectKey& key, std::uint8_t flag, std::uint32_t kind) = 0;
    // A monster's attack with its skill of this attack type on the target: false when it did not start.
    virtual bool MonsterAttack(std::uint32_t monsterId, std::uint32_t attackType, ObjectKey target) = 0;
    // Whether a user (1 or 2: a player, 3: a monster) has a skill use that still binds it.
    virtual bool IsUsingSkill(std::uint8_t userType, std::uint32_t userId) const = 0;
    // The sum of the frames' elapsed times in ms, as the last frame gave it.
    virtual std::uint32_t GameClock() const = 0;

protected:
    cSkillUsePort() = default;
    ~cSkillUsePort() = default;
};

#define SKILLUSEPORT cSkillUsePort::GetInstance()
