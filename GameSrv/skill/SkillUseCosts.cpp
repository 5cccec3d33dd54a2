/*
 * Prices one step of a player's skill and charges it. The item check and the payment read the
 * count from the same helper, so a caller that checks first and pays afterwards works with the
 * same number. Paying tests nothing beforehand, and starting the influences is a separate call
 * that neither checks nor takes any cost.
 */
#include "GameSrv/skill/SkillUseCosts.h"

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/SkillFields.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerItemConsume.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/services/ServerLog.h"

std::uint32_t SkillUseMPCost(const cPlayer& player, const sSkillStep& step)
{
    // A player's reference mana for percentage costs is 0: the percentage adds nothing.
    return player.Combat().CalcSkillUseMP(SkillStepNeedMP(step));
}

bool SkillUseItemsAvailable(cPlayer& player, const sPlayerSkill& skill, const sSkillStep& step)
{
    const std::uint32_t count = SkillStepNeedItemCount(step);
    return count == 0 || CanUseItemCount(player, SkillNeedItem(skill), count);
}

void PaySkillUse(cPlayer& player, const sPlayerSkill& skill, const sSkillStep& step, bool tellMana)
{
    if (const std::uint32_t mana = SkillUseMPCost(player, step); mana != 0)
        player.MPUse(mana, tellMana ? 1 : 0);
    if (const std::uint32_t hp = SkillStepNeedHP(step); hp != 0)
        player.HPUse(hp, 1);
    // Items go last: if this fails, the mana and hit points are already taken and are not given
    // back.
    if (const std::uint32_t count = SkillStepNeedItemCount(step);
        count != 0 && !UseItemByIndex(player, SkillNeedItem(skill), count))
        cServerLog::WriteLog("ERROR - item use skill itemidx[%d], itemcnd[%d]", SkillNeedItem(skill), count);
}

void StartSkillActInfluences(const sPlayerSkill& skill, const sSkillStep& step, cPlayer& player, cBaseObject* target)
{
    cSkillManager* skills = SKILLMANAGER;
    if (!skills)
        return;
    const std::uint32_t type = SkillType(skill);
    // Types 2 and 5 raise act 1 and type 4 raises act 2; a skill of another type starts only the
    // step's own influence.
    if (type == 2 || type == 5)
        skills->CheckActInfluence(1, &player, target);
    else if (type == 4)
        skills->CheckActInfluence(2, &player, target);
    if (const std::uint32_t active = SkillStepActInfluence(step); active != 0)
        skills->CheckSkillActInfluence(active, &player, target);
}
