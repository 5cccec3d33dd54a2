#pragma once
// The influences the skill manager keeps, as the world's objects and the player use them. The skill manager
// answers: building it installs it.
#include <cstdint>
#include <span>

#include "GameSrv/data/ObjectKey.h"
#include "common/SingleInstance.h"

class cActInfluences;
class cBaseObject;
class cInfluenceSaves;
class cSkillInfluences;

class cInfluencePort : public cSingleInstance<cInfluencePort>
{
public:
    // Every live influence, its application, removal and lists.
    virtual cSkillInfluences& Influences() = 0;
    // A player's influences across logins.
    virtual cInfluenceSaves& InfluenceSaves() = 0;
    // The players' action-triggered influences.
    virtual cActInfluences& ActInfluences() = 0;
    // Gives the object the influence of that index, cast by itself; false when it was refused.
    virtual bool AddInfluence(cBaseObject* object, std::uint32_t influenceIdx) = 0;
    // Trigger 1 a skill use or attack on the target, 2 a mana attack, 3 a blow taken and survived (no target).
    virtual void CheckActInfluence(std::uint32_t trigger, cBaseObject* player, cBaseObject* target) = 0;
    // The player's influences to one viewer.
    virtual void SendAddSynMsgInfluenceToPlayer(std::span<const cBaseObject* const> viewers,
                                                std::uint32_t playerId) = 0;
    // One influence of a player ends at once (a ridden vehicle's ends the ride).
    virtual void ErasePlayerSkillInfluence(const ObjectKey& key, std::uint32_t influence, std::uint8_t flag) = 0;

protected:
    cInfluencePort() = default;
    ~cInfluencePort() = default;
};

#define INFLUENCEPORT cInfluencePort::GetInstance()
