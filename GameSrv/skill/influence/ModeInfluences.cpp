// The influences a monster's mode puts on it: auras and kept buffs, set as switches of the mode.
#include "GameSrv/skill/influence/InfluenceObject.h"
#include "GameSrv/skill/influence/SkillInfluences.h"

namespace
{
// A mode kind of 1 makes the influence a source of copies on those around.
constexpr std::uint32_t COPY_SOURCE = 2, COPY_NONE = 3;
} // namespace

std::uint32_t cSkillInfluences::AddModeInfluence(const ObjectKey& casterKey, const ObjectKey& bearerKey,
                                                 std::uint32_t influenceIdx, std::uint8_t modeKind,
                                                 std::uint32_t modeIdx, std::uint8_t announce)
{
    cInfluenceObject::Setup setup;
    setup.parentIdx = modeIdx;
    setup.auraCopyType = modeKind == 1 ? COPY_SOURCE : COPY_NONE;
    return AddSwitch(casterKey, bearerKey, influenceIdx, setup, announce);
}
