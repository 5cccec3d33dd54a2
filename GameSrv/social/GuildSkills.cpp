// Guild skills by kind: the cost of learning a step, and the status the learned passive ones of the skill tables
// give the members.
#include "GameSrv/social/GuildSkills.h"

#include <initializer_list>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/GuildScript.h"
#include "GameSrv/data/SkillFields.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/data/SkillValues.h"
#include "GameSrv/protocol/GuildFeatureProtocol.h"
#include "GameSrv/protocol/GuildProtocol.h"
#include "GameSrv/skill/SkillRequestChecks.h"
#include "GameSrv/social/Guild.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// The highest level a member of a beginner guild has its beginner skills at.
constexpr std::uint8_t BEGINNER_SKILL_LEVEL = 29;
} // namespace

// The guild script's row decides where the numbers come from: kind 0 reads them from the script's
// own level record, kinds 1 and 2 from the step in the skill tables. Any other kind is refused.
std::uint32_t GuildSkillStepOf(std::uint32_t skillIdx, std::uint16_t step, GuildSkillStepCost& cost)
{
    const cGuildScript* guilds = GUILDSCRIPT;
    const GuildSkillRecord* skill = guilds ? guilds->GetGuildSkill(skillIdx) : nullptr;
    if (!skill)
        return GUILD_FEATURE_REFUSED;
    // The slot is written before the remaining checks, so a refused call can leave cost partly
    // filled. Use its fields only after GUILD_FEATURE_DONE.
    cost.slot = static_cast<std::uint16_t>(skill->mValue8);
    if (skill->mKind == GUILD_SKILL_KIND_SCRIPT)
    {
        const GuildSkillLevelRecord* level = guilds->GetGuildSkillInfo(skillIdx, step);
        if (!level)
            return GUILD_FEATURE_REFUSED;
        // The level record is looked up first, so a step without one is refused as unknown. With a
        // skill value of 10, step 9 goes on to the cost, while step 10 gives GUILD_SKILL_LAST_STEP
        // if it has a record and GUILD_FEATURE_REFUSED if it has none.
        if (static_cast<std::int16_t>(step) >= static_cast<std::int16_t>(guilds->GetGuildSkillValue(skillIdx)))
            return GUILD_SKILL_LAST_STEP;
        cost.level = static_cast<std::int8_t>(level->mValue5);
        cost.cost = level->mValue6;
        cost.value = level->mValue9;
        return GUILD_FEATURE_DONE;
    }
    if (skill->mKind != GUILD_SKILL_KIND_TABLE && skill->mKind != GUILD_SKILL_KIND_BEGINNER)
        return GUILD_FEATURE_REFUSED;
    // A kind 1 skill must also have a guild script record for step 0; a kind 2 skill goes straight
    // to the skill tables.
    if (skill->mKind == GUILD_SKILL_KIND_TABLE && !guilds->GetGuildSkillInfo(skillIdx, 0))
        return GUILD_FEATURE_REFUSED;
    const cSkillScript* skills = SKILLSCRIPT;
    const sPlayerSkill* record = skills ? skills->GetPlayerSkill(skillIdx) : nullptr;
    if (!record)
        return GUILD_FEATURE_REFUSED;
    if (!SkillIsGuildSkill(*record))
    {
        cServerLog::WriteLog("NM_GUILDSKILL_ADD_REQ(%u,%u)", skillIdx, step);
        return GUILD_FEATURE_REFUSED;
    }
    // Here the limit is tested before the step is looked up, the reverse of the script branch:
    // with an mStepCount of 5, step 5 is reported as past the last, whether or not a record could
    // be found.
    if (step >= record->mStepCount)
        return GUILD_SKILL_LAST_STEP;
    const sSkillStep* found = SkillStepAt(*record, step);
    if (!found)
        return GUILD_FEATURE_REFUSED;
    cost.level = static_cast<std::int8_t>(SkillStepLevel(*found));
    cost.cost = SkillStepPoints(*found);
    cost.value = SkillStepGuildValue(*found);
    return GUILD_FEATURE_DONE;
}

// The guild script is not asked here, so the kind itself goes unchecked. Missing skill tables also
// give null, which the caller must handle.
const sSkillStep* GuildTableSkillStep(std::uint32_t skillIdx, std::uint16_t step)
{
    const cSkillScript* skills = SKILLSCRIPT;
    const sPlayerSkill* record = skills ? skills->GetPlayerSkill(skillIdx) : nullptr;
    return record && SkillIsGuildSkill(*record) ? SkillStepAt(*record, step) : nullptr;
}

// Walks the guild's learned skills and gathers the entries of all that apply into one list. A
// skill with missing data is logged and passed over, so it does not cost the member the others.
std::vector<StatusPlusAdd> GuildSkillStatusAdds(const cGuild& guild, const GuildSkillWearer& wearer)
{
    std::vector<StatusPlusAdd> adds;
    const cGuildScript* guilds = GUILDSCRIPT;
    const cSkillScript* skills = SKILLSCRIPT;
    if (!guilds || !skills)
        return adds;
    for (const auto& [skillIdx, step] : guild.Skills())
    {
        const GuildSkillRecord* row = guilds->GetGuildSkill(skillIdx);
        if (!row)
        {
            cServerLog::WriteLog("cStatusCalc_Server::CalcGuildStatusSkillPassiveAdd GetSkill[%u] == NULL", skillIdx);
            continue;
        }
        // The guild script's own skills keep values rather than add status.
        if (row->mKind != GUILD_SKILL_KIND_TABLE && row->mKind != GUILD_SKILL_KIND_BEGINNER)
            continue;
        const sPlayerSkill* skill = skills->GetPlayerSkill(skillIdx);
        if (!skill)
        {
            cServerLog::WriteLog("cStatusCalc_Server::CalcGuildStatusSkillPassiveAdd pSkillInfo == NULL [%u,%u,%u]",
                                   guild.Index(), skillIdx, step);
            continue;
        }
        if (SkillType(*skill) != SKILL_TYPE_PASSIVE || !SkillIsGuildSkill(*skill))
            continue;
        // The level limit needs both a kind 2 skill and a beginner guild. There a level 29 member
        // still gets the status and a level 30 member does not; in any other guild the level 30
        // member gets it too.
        if (row->mKind == GUILD_SKILL_KIND_BEGINNER && guild.IsBeginner() && wearer.level > BEGINNER_SKILL_LEVEL)
            continue;
        const sSkillStep* found = SkillStepAt(*skill, step);
        if (!found)
        {
            cServerLog::WriteLog("cStatusCalc_Server::CalcGuildStatusSkillPassiveAdd step count [%u,%u,%u,%u]",
                                   guild.Index(), skillIdx, step, skill->mStepCount);
            continue;
        }
        AddPassiveStepStatus(*skill, *found, wearer.weaponKind, wearer.armourKinds, adds);
    }
    return adds;
}
