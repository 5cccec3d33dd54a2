#include "GameSrv/skill/SkillTargetSearch.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr std::uint32_t MAX_TARGETS = 50;
} // namespace

std::uint32_t SkillMaxTargets(std::uint8_t stepMax, std::int32_t bonus)
{
    std::uint32_t most = stepMax == 0 || stepMax > MAX_TARGETS ? MAX_TARGETS : stepMax;
    if (bonus > 0)
        most += static_cast<std::uint32_t>(bonus);
    return std::min(most, MAX_TARGETS);
}

bool InSkillArea(const SkillArea& area, float x, float y, float radius)
{
    if (area.length <= 0.0f)
    {
        const float dx = x - area.centreX;
        const float dy = y - area.centreY;
        const float reach = area.range + radius;
        return dx * dx + dy * dy <= reach * reach;
    }
    // Along the facing and across it, from the attacker.
    const float dx = x - area.originX;
    const float dy = y - area.originY;
    const float along = dx * std::cos(area.facing) + dy * std::sin(area.facing);
    const float across = -dx * std::sin(area.facing) + dy * std::cos(area.facing);
    return along >= -radius && along <= area.length + radius && std::fabs(across) <= area.range * 0.5f + radius;
}
