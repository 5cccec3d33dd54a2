#pragma once
// What the player's job change, skill reset and status ask of the learned skills. The skill manager answers:
// building it installs it.
#include <cstdint>
#include <vector>

#include "GameSrv/player/PlayerStatus.h"
#include "common/SingleInstance.h"

// The answers of a learn (NM_SKILL 86 carries the refusals).
enum class eSkillLearnCode : std::uint8_t
{
    DONE = 0,
    BUSY = 1,      // a learn awaits its database write, or the write could not be posted
    NO_PLAYER = 2,
    NO_SKILL = 3,  // no such skill or step, or a character type outside 0 to 2
    NO_MAP = 4,
    POINTS = 102,  // fewer skill points left than the step costs
    STEP = 103,    // not step 0 of a new skill nor the next step of a learned one
    PREREQUISITE = 104,
    PREREQUISITE_STEP = 105,
    CHARACTER_TYPE = 106,
    JOB = 107,
    LEVEL = 108,
};

class cSkillLearnPort : public cSingleInstance<cSkillLearnPort>
{
public:
    // Learns step 0 of a new skill or the next step of a learned one, its cool time starting now, after the
    // table's checks; the code (DONE when learned).
    virtual eSkillLearnCode AddPlayerHaveSkill(std::uint32_t playerId, std::uint32_t skillIdx, std::uint8_t step,
                                               std::uint32_t coolTime) = 0;
    // Every learned skill is forgotten but the basic one, which is learned again.
    virtual void ResetPlayerHaveSkill(std::uint32_t playerId) = 0;
    // A skill relearned after a reset: no checks, no cool time; a skill held already stays as it is (logged).
    virtual void AddSkillReset(std::uint32_t playerId, std::uint32_t skillIdx, std::uint8_t step) = 0;
    // The status-plus entries of the learned steps of his passive skills whose weapon or armour requirement the
    // equipment meets.
    virtual std::vector<StatusPlusAdd> PassiveSkillAdds(std::uint32_t playerId, std::uint32_t weaponKind,
                                                        std::uint16_t armourKinds) = 0;

protected:
    cSkillLearnPort() = default;
    ~cSkillLearnPort() = default;
};

#define SKILLLEARNPORT cSkillLearnPort::GetInstance()
