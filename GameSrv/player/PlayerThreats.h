#pragma once
// What the monsters keep on the player (PlayerThreats.cpp): the monsters holding a threat record of him, his
// monster load (the surround weights of the monsters targeting him), and what those monsters learn of him: his
// heals by players, his death and his leaving the world.
#include <cstdint>
#include <vector>

#include "GameSrv/data/ObjectKey.h"

class cPlayer;

class cPlayerThreats
{
public:
    explicit cPlayerThreats(cPlayer& player) : mPlayer(player) {}

    std::uint32_t GetMonsterLoad() const { return mMonsterLoad; }
    void SetMonsterLoad(std::uint32_t load) { mMonsterLoad = load; }
    // A monster that holds a record of him: listed once.
    void AddThreatMonster(std::uint32_t monsterId);
    void RemoveThreatMonster(std::uint32_t monsterId) { std::erase(mThreatMonsters, monsterId); }
    const std::vector<std::uint32_t>& GetThreatMonsters() const { return mThreatMonsters; }

    // A heal of him by a player: each monster fighting him takes the healer on with half the healed amount as
    // threat, so that healers draw the fight. Heals by anyone else draw nothing.
    void ReportHealToEngaged(const ObjectKey& healer, std::uint32_t amount);
    // His death: each monster fighting him drops his threat to 0 and, when he was its target, picks another.
    void ForgetEngagedMonsters();
    // His leaving the world: each monster fighting him erases his record, and none is listed any more.
    void ReleaseMonsterThreat();

private:
    cPlayer& mPlayer;
    std::uint32_t mMonsterLoad = 0;
    std::vector<std::uint32_t> mThreatMonsters;
};
