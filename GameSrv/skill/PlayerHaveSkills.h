#pragma once
// The skills one player has learned, one entry per skill index, with their cool times. Normal attacks below skill
// 99 have no entries of their own: they use the entry of skill 1, which every loaded character has. Times are the
// skill manager's game clock in milliseconds.
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/protocol/SkillProtocol.h"
#include "GameSrv/skill/HaveSkillObject.h"

// What the cool-time rules read of the skill table.
class cSkillCoolTimeRules
{
public:
    virtual ~cSkillCoolTimeRules() = default;
    // The skill's cool-time group (0 none); none when the skill has no record.
    virtual std::optional<std::uint32_t> CoolTimeGroup(std::uint32_t skillIdx) const = 0;
    // The cool time of one step of the skill in ms (0 when it has none).
    virtual std::uint32_t StepCoolTime(std::uint32_t skillIdx, std::uint8_t step) const = 0;
};

class cPlayerHaveSkills
{
public:
    // The skill every character has first, whose entry the normal attacks share.
    static constexpr std::uint32_t BASIC_SKILL = 1;
    // A learn that is not the skill's next step.
    static constexpr std::uint8_t LEARN_REFUSED_STEP = 103;
    // A cool time with more than this left is saved at logout.
    static constexpr std::uint32_t SAVED_ABOVE_MS = 5'000;

    cPlayerHaveSkills() : mSkills(50) {}

    cHaveSkillObject* Find(std::uint32_t skillIdx);
    const cHaveSkillObject* Find(std::uint32_t skillIdx) const;
    // A new entry at that step with that cool time from now; false when the skill is already there.
    bool Insert(std::uint32_t skillIdx, std::uint8_t step, std::uint32_t coolTime, std::uint32_t now);
    // Step 0 of a skill not held, or the next step of a held one: 0; otherwise LEARN_REFUSED_STEP.
    std::uint8_t Learn(std::uint32_t playerId, std::uint32_t skillIdx, std::uint8_t step, std::uint32_t coolTime,
                       std::uint32_t now);
    // A learn the database refused: one step down, or the entry goes at step 0. False when the skill is not held.
    bool RollBack(std::uint32_t skillIdx);
    // A game master's grant: the skill at any step, held or not, its cool time starting now. The step held before
    // + 1; 0 when it was not held.
    std::uint8_t Grant(std::uint32_t skillIdx, std::uint8_t step, std::uint32_t coolTime, std::uint32_t now);
    // A grant the database refused: the skill back at the step held before (`heldLevel` - 1), or gone when 0.
    void Ungrant(std::uint32_t skillIdx, std::uint8_t heldLevel);
    // The loaded rows after skill 1 at step 0 (negative cool times count 0). With skipHeld a row for a skill held
    // already is left out; otherwise such a row stops the load (false), keeping what came before it.
    bool Restore(std::span<const SkillCoolTimeEntry> rows, bool skipHeld, std::uint32_t now);
    // A use of the skill at that step starts its cool time, and the cool times of the held skills of the same
    // non-zero group with the smaller of the two steps' cool times.
    void StartCoolTime(std::uint32_t skillIdx, std::uint8_t step, float speed, std::uint32_t now,
                       const cSkillCoolTimeRules& rules);
    // The skills above the normal attacks with more than 5 s of cool time left, as saved at logout.
    std::vector<SkillCoolTimeEntry> CoolTimesToSave(std::uint32_t now) const;
    // Every learned skill with its cool time left (NM_SKILL 0).
    std::vector<SkillHaveEntry> List(std::uint32_t now) const;
    std::size_t Size() const { return mSkills.size(); }

private:
    std::unordered_map<std::uint32_t, cHaveSkillObject> mSkills;
};
