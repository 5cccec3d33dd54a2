#pragma once
// What the monsters keep on the player: the monsters holding a threat record of him and his monster load (the
// surround weights of the monsters targeting him).
#include <algorithm>
#include <cstdint>
#include <vector>

class cPlayerThreats
{
public:
    std::uint32_t GetMonsterLoad() const { return mMonsterLoad; }
    void SetMonsterLoad(std::uint32_t load) { mMonsterLoad = load; }
    void AddThreatMonster(std::uint32_t monsterId) { mThreatMonsters.push_back(monsterId); }
    void RemoveThreatMonster(std::uint32_t monsterId) { std::erase(mThreatMonsters, monsterId); }
    const std::vector<std::uint32_t>& GetThreatMonsters() const { return mThreatMonsters; }

private:
    std::uint32_t mMonsterLoad = 0;
    std::vector<std::uint32_t> mThreatMonsters;
};
