#pragma once
// The game's own world for the action-triggered influences: the skill tables, the million table, the grid, the
// parties and the players' active lists.
#include "GameSrv/world/influence/ActInfluences.h"

class cGameActInfluenceWorld : public cActInfluenceWorld
{
public:
    const sActiveSkill* ActiveRecord(std::uint32_t activeIdx) override;
    std::uint32_t MillionRoll() override;
    std::vector<cBaseObject*> AreaObjects(cBaseObject& centre, float radius) override;
    std::vector<cBaseObject*> GroupMembersNear(cBaseObject& player, cBaseObject& centre, float radius,
                                               bool& party) override;
    bool CanAttack(cBaseObject& player, cBaseObject& target) override;
};
