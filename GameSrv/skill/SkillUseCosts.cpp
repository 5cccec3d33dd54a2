#include "GameSrv/skill/SkillUseCosts.h"

#include "GameSrv/data/SkillFields.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/skill/SkillManager.h"

std::uint32_t SkillUseMPCost(const cPlayer& player, const sSkillStep& step)
{
    // A player's reference mana for percentage costs is 0: the percentage adds nothing.
    return player.CalcSkillUseMP(SkillStepNeedMP(step));
}

bool SkillUseItemsAvailable(const sPlayerSkill&, const sSkillStep& step)
{
    return SkillStepNeedItemCount(step) == 0;
}

void PaySkillUse(cPlayer& player, const sSkillStep& step, bool tellMana)
{
    if (const std::uint32_t mana = SkillUseMPCost(player, step); mana != 0)
        player.MPUse(mana, tellMana ? 1 : 0);
    if (const std::uint32_t hp = SkillStepNeedHP(step); hp != 0)
        player.HPUse(hp, 1);
}

void StartSkillActInfluences(const sPlayerSkill& skill, const sSkillStep& step, cPlayer& player, cBaseObject* target)
{
    cSkillManager* skills = SKILLMANAGER;
    if (!skills)
        return;
    const std::uint32_t type = SkillType(skill);
    if (type == 2 || type == 5)
        skills->CheckActInfluence(1, &player, target);
    else if (type == 4)
        skills->CheckActInfluence(2, &player, target);
    if (const std::uint32_t active = SkillStepActInfluence(step); active != 0)
        skills->CheckSkillActInfluence(active, &player, target);
}
