#pragma once
// The game's own world for the skill uses: the object manager's players and monsters, the grid's sight, the game
// process's sends, the player's state change, the duel manager and the players' portals.
#include <vector>

#include "GameSrv/skill/SkillUseWorld.h"
#include "common/IoContextPool.h"

class cGameSkillUseWorld : public cSkillUseWorld
{
public:
    cBaseObject* Find(const ObjectKey& key) override;
    void PlayersAround(cBaseObject& object, std::vector<std::uint32_t>& ids) override;
    void SendToPlayer(std::uint32_t playerId, const void* payload, std::uint32_t length) override;
    void SendToEach(std::span<const std::uint32_t> playerIds, const void* payload, std::uint32_t length) override;
    void SendAround(cBaseObject& object, const void* payload, std::uint32_t length, bool includeSelf) override;
    void SetIdle(cBaseObject& player, const char* failureFormat) override;
    bool DuelLastAttack(const ObjectKey& attacker, cBaseObject& target, std::uint32_t damage,
                        std::uint32_t& dealt) override;
    void OpenUserPortal(cBaseObject& caster, std::uint32_t destination) override;

private:
    std::vector<SOCKET> mHandles; // the connections of one SendToEach, kept for the next
};
