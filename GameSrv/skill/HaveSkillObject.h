#pragma once
// One skill a player has learned: its step and the cool time that keeps it from being used again too soon. Times
// are the skill manager's game clock in milliseconds (the sum of the frames' elapsed times).
#include <cstdint>

class cHaveSkillObject
{
public:
    // Skill indexes up to this one are normal attacks, whose cool time follows the attack speed.
    static constexpr std::uint32_t NORMAL_ATTACK_LAST = 99;

    cHaveSkillObject() = default;
    cHaveSkillObject(std::uint32_t skillIdx, std::uint8_t step, std::uint32_t coolTime, std::uint32_t now);

    // The next step only (current + 1): the step is set and the given cool time starts now. Otherwise logged and
    // nothing changes.
    bool StepUp(std::uint8_t step, std::uint32_t coolTime, std::uint32_t now);
    // Any step (a game master's grant); the given cool time starts now.
    void SetStep(std::uint8_t step, std::uint32_t coolTime, std::uint32_t now);
    // Back to the step before a learn the database refused; the cool time runs on.
    void StepDown() { --mSkillstep; }
    // Back to the step held before a game master's grant the database refused; the cool time runs on.
    void RestoreStep(std::uint8_t step) { mSkillstep = step; }
    // A use's cool time: a normal attack's scaled by (2 - speed), every one 100 ms shorter; a running cool time
    // that ends later is kept. The new cool time's length.
    std::uint32_t UpdateCoolTime(std::uint32_t coolTime, float speed, std::uint32_t now);

    std::uint32_t GetSkillIdx() const { return mSkillIdx; }
    std::uint8_t GetStep() const { return mSkillstep; }
    std::uint32_t GetCoolTime() const { return mCoolTime; }
    std::uint32_t GetCoolTimeEnd() const { return mCoolStart + mCoolTime; }
    std::uint32_t GetRemainCoolTime(std::uint32_t now) const;

private:
    std::uint32_t mSkillIdx = 0;
    std::uint8_t mSkillstep = 0;
    std::uint32_t mCoolStart = 0;
    std::uint32_t mCoolTime = 0;
};
