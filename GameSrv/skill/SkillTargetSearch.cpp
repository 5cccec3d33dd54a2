/*
 * Answers, without keeping any state, how many targets a skill use may take and whether one object
 * lies inside its area.
 */
#include "GameSrv/skill/SkillTargetSearch.h"

#include <algorithm>
#include <cmath>

std::uint32_t SkillMaxTargets(std::uint8_t stepMax, std::int32_t bonus)
{
    std::uint32_t most = stepMax == 0 || stepMax > MAX_TARGETS ? MAX_TARGETS : stepMax;
    if (bonus > 0)
        most += static_cast<std::uint32_t>(bonus);
    return std::min(most, MAX_TARGETS);
}

bool SkillAreaRunsAhead(std::uint32_t boundType)
{
    return boundType == 1 || boundType == 2;
}

bool InSkillArea(const SkillArea& area, float x, float y, float z, float radius)
{
    const float dx = x - area.x;
    const float dy = y - area.y;
    if (area.length <= 0.0f)
    {
        const float dz = z - area.z;
        const float reach = area.centreRadius + area.range + radius;
        return dx * dx + dy * dy + dz * dz <= reach * reach;
    }
    const float s = std::sin(area.facing);
    const float c = std::cos(area.facing);
    // Turns the offset into the attacker's own axes. Facing 0 looks toward -y, so an object with
    // dx 0 and dy -5 gets along 5 and across 0.
    const float along = -dx * s - dy * c;
    const float across = dx * c - dy * s;
    const float back = area.ahead ? 0.0f : -area.length * 0.5f;
    const float front = area.ahead ? area.length : area.length * 0.5f;
    return along >= back && along <= front && std::fabs(across) <= area.range * 0.5f;
}
