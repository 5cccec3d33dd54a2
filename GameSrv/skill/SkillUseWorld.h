#pragma once
// What a skill use needs of the world around it: objects by key, the players in sight, the clients, the
// caster's return to idle and the duel's last hit. The skill manager gives the game's own; tests give theirs.
#include <cstdint>
#include <span>
#include <vector>

#include "GameSrv/data/ObjectKey.h"

class cBaseObject;

class cSkillUseWorld
{
public:
    virtual ~cSkillUseWorld() = default;
    // Players (type 1 read as 2) and monsters; null for any other type or a missing object.
    virtual cBaseObject* Find(const ObjectKey& key) = 0;
    // Ids of the players in sight of the object, appended.
    virtual void PlayersAround(cBaseObject& object, std::vector<std::uint32_t>& ids) = 0;
    virtual void SendToPlayer(std::uint32_t playerId, const void* payload, std::uint32_t length) = 0;
    // One message to each of the players, built for all of them at once.
    virtual void SendToEach(std::span<const std::uint32_t> playerIds, const void* payload, std::uint32_t length) = 0;
    // To every player in sight of the object, the object itself included or not.
    virtual void SendAround(cBaseObject& object, const void* payload, std::uint32_t length, bool includeSelf) = 0;
    // A player caster back to idle when its use ends or is cancelled; a refused change of a living player is logged
    // with the format (id, state, stop state, rejection kind).
    virtual void SetIdle(cBaseObject& player, const char* failureFormat) = 0;
    // True when a duel settles the hit itself, so the skill deals none; `dealt` is what the duel took.
    virtual bool DuelLastAttack(const ObjectKey& attacker, cBaseObject& target, std::uint32_t damage,
                                std::uint32_t& dealt) = 0;
    // A player caster opens a portal to the stage position `destination` where he stands; it replaces the one he
    // opened before and is shown around it. Any other caster opens none.
    virtual void OpenUserPortal(cBaseObject& caster, std::uint32_t destination) = 0;
};
