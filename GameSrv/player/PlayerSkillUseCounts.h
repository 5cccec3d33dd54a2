#pragma once
// How the character's skill requests fared since he was set up, in human and in monster form: kept for the line that
// leaves the player's destruction when a client kept asking for uses that could not start yet.
#include <cstdint>

struct SkillUseTally
{
    std::uint32_t requests = 0;
    std::uint32_t successes = 0;
    std::uint32_t refusals = 0; // the use was still running (or, in human form, cooling down)
};

class cSkillUseCounts
{
public:
    // More refusals than this in either form are worth the line.
    static constexpr std::uint32_t REPORTED_REFUSALS = 10;

    // Zeroes the counts; `now` (the game clock) is when counting starts.
    void Start(std::uint32_t now);
    SkillUseTally& Human() { return mHuman; }
    SkillUseTally& MonsterForm() { return mMonsterForm; }
    const SkillUseTally& Human() const { return mHuman; }
    const SkillUseTally& MonsterForm() const { return mMonsterForm; }
    // The statistics line of the player at `now`, written only when either form's refusals exceed the bound.
    void Report(std::uint32_t playerId, std::uint32_t now) const;

private:
    std::uint32_t mStart = 0;
    SkillUseTally mHuman;
    SkillUseTally mMonsterForm;
};
