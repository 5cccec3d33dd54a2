#pragma once
// What a guild skill's kind makes of it. Kind 0 is the guild script's own: its steps give a kept value. Kinds 1 and
// 2 name a guild skill of the skill tables: its steps give the needed guild level and the point cost, it keeps no
// value, and a learned passive one adds its step's status to the members (kind 2, the beginner guilds' skills, in a
// beginner guild only to members up to level 29).
#include <cstdint>
#include <vector>

#include "GameSrv/player/GuildStatusPort.h"
#include "GameSrv/player/PlayerStatus.h"

class cGuild;
struct sSkillStep;

enum eGuildSkillKind : std::uint8_t
{
    GUILD_SKILL_KIND_SCRIPT = 0,
    GUILD_SKILL_KIND_TABLE = 1,
    GUILD_SKILL_KIND_BEGINNER = 2,
};

// What learning a step needs and keeps.
struct GuildSkillStepCost
{
    std::uint16_t slot = 0;  // the kept value's slot
    std::int8_t level = 0;   // the guild level needed
    std::int32_t cost = 0;   // guild points
    std::uint32_t value = 0; // stored with the step
};

// The step's cost by the skill's kind: 0, or the refusal of the learning request (1 unknown skill or step, 3 the
// step is past the skill's last).
std::uint32_t GuildSkillStepOf(std::uint32_t skillIdx, std::uint16_t step, GuildSkillStepCost& cost);

// The skill tables' step of a guild skill of kind 1 or 2: none when the skill is missing, is not a guild skill or
// has no such step.
const sSkillStep* GuildTableSkillStep(std::uint32_t skillIdx, std::uint16_t step);

// The status-plus entries of the guild's learned passive skills of kinds 1 and 2 that reach the member.
std::vector<StatusPlusAdd> GuildSkillStatusAdds(const cGuild& guild, const GuildSkillWearer& wearer);
