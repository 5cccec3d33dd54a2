// The learned skills of a player: steps, the shared entry of the normal attacks, cool times with their groups, the
// save at logout and the load.
#include "GameSrv/skill/PlayerHaveSkills.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "GameSrv/core/tests/LogCapture.h"

namespace
{
// Skills by index: their group and the cool time of each step.
class cRules : public cSkillCoolTimeRules
{
public:
    struct Skill
    {
        std::uint32_t group;
        // The position in the list is the step, so the first entry belongs to step 0.
        std::vector<std::uint32_t> steps;
    };
    std::map<std::uint32_t, Skill> skills;

    // An unknown skill gives no value, which is not the same as group 0: that is a known skill
    // sharing its cool time with no other.
    std::optional<std::uint32_t> CoolTimeGroup(std::uint32_t skillIdx) const override
    {
        const auto found = skills.find(skillIdx);
        return found == skills.end() ? std::nullopt : std::optional<std::uint32_t>(found->second.group);
    }
    // The lookup is tested before the step is compared, so an unknown skill never reaches its
    // missing list. Unknown skills and steps past the list give 0.
    std::uint32_t StepCoolTime(std::uint32_t skillIdx, std::uint8_t step) const override
    {
        const auto found = skills.find(skillIdx);
        return found == skills.end() || step >= found->second.steps.size() ? 0 : found->second.steps[step];
    }
};

// Large enough that taking the 1,000 ms of an earlier start from it cannot wrap below zero.
constexpr std::uint32_t NOW = 100'000;
} // namespace

// A margin of 100 ms comes off: 1,000 becomes 900, and 100 becomes 0. For normal attacks speed
// comes off first: at 1.5 half of 1,000 goes, and 500 - 100 = 400; at 2 nothing is left, and the
// result stops at 0.
TEST(HaveSkillObject, CoolTimeFollowsSpeedMarginAndNeverShortens)
{
    struct Case
    {
        const char* name;
        std::uint32_t skillIdx;
        std::uint32_t runningLeft; // of a cool time started at NOW - 1000
        std::uint32_t coolTime;
        float speed;
        std::uint32_t length;  // returned
        std::uint32_t leftNow; // after the update
    } cases[] = {
        {"normal attack at speed 1", 1, 0, 1'000, 1.0f, 900, 900},
        {"normal attack at speed 1.5", 1, 0, 1'000, 1.5f, 400, 400},
        {"normal attack at speed 2", 1, 0, 1'000, 2.0f, 0, 0},
        {"skill 99 is a normal attack", 99, 0, 1'000, 1.5f, 400, 400},
        {"skill 100 ignores the speed", 100, 0, 1'000, 1.5f, 900, 900},
        {"100 ms becomes 0", 500, 0, 100, 1.0f, 0, 0},
        {"a longer running one stays", 500, 5'000, 2'000, 1.0f, 1'900, 5'000},
        {"a shorter running one is replaced", 500, 1'000, 2'000, 1.0f, 1'900, 1'900},
    };
    for (const Case& c : cases)
    {
        // Started 1,000 ms ago with 1,000 ms added to its length, so exactly runningLeft remains
        // at NOW.
        cHaveSkillObject held(c.skillIdx, 0, c.runningLeft + 1'000, NOW - 1'000);
        // Returns the newly worked out length even when a longer one keeps running: 1,900 is
        // returned while 5,000 remain.
        EXPECT_EQ(held.UpdateCoolTime(c.coolTime, c.speed, NOW), c.length) << c.name;
        EXPECT_EQ(held.GetRemainCoolTime(NOW), c.leftNow) << c.name;
    }
}

TEST(HaveSkillObject, RemainingEndsExactlyAtTheEnd)
{
    const cHaveSkillObject held(500, 0, 3'000, NOW);
    EXPECT_EQ(held.GetRemainCoolTime(NOW + 2'999), 1u);
    EXPECT_EQ(held.GetRemainCoolTime(NOW + 3'000), 0u);
    // Long past the end the answer stays 0; an unsigned difference must not wrap to a huge time.
    EXPECT_EQ(held.GetRemainCoolTime(NOW + 9'000), 0u);
}

TEST(HaveSkillObject, StepUpOnlyToTheNextStep)
{
    cLogCapture log;
    cHaveSkillObject held(500, 3, 0, NOW);
    // A refused step changes nothing: neither the step nor the cool time passed with it is taken
    // over.
    EXPECT_FALSE(held.StepUp(5, 7'000, NOW + 10));
    EXPECT_EQ(held.GetStep(), 3);
    EXPECT_EQ(held.GetRemainCoolTime(NOW + 10), 0u);
    EXPECT_TRUE(log.Has("cHaveSkillObject::StepUp mSkillstep[3] != skillStep[5] err"));
    EXPECT_TRUE(held.StepUp(4, 7'000, NOW + 10));
    EXPECT_EQ(held.GetStep(), 4);
    // The cool time starts at the time given to the call, so all 7,000 ms remain at that moment.
    EXPECT_EQ(held.GetRemainCoolTime(NOW + 10), 7'000u);
}

// Code 0 is success and 103 a refusal. A skill enters only at step 0 and then rises by one, so a
// refusal leaves the held step as it was.
TEST(PlayerHaveSkills, LearnSteps)
{
    struct Case
    {
        const char* name;
        int heldStep; // -1 not held
        std::uint8_t step;
        std::uint8_t code;
        int stepAfter; // -1 not held
    } cases[] = {
        {"a new skill", -1, 0, 0, 0},
        {"the same step twice", 0, 0, 103, 0},
        {"step 0 of a higher held step", 2, 0, 103, 2},
        {"step 1 after 0", 0, 1, 0, 1},
        {"step 2 from 0", 0, 2, 103, 0},
        {"a step of a skill not held", -1, 1, 103, -1},
    };
    for (const Case& c : cases)
    {
        cLogCapture log;
        cPlayerHaveSkills skills;
        if (c.heldStep >= 0)
        {
            ASSERT_TRUE(skills.Insert(500, static_cast<std::uint8_t>(c.heldStep), 0, NOW));
        }
        EXPECT_EQ(skills.Learn(7, 500, c.step, 0, NOW), c.code) << c.name;
        const cHaveSkillObject* held = skills.Find(500);
        EXPECT_EQ(held ? held->GetStep() : -1, c.stepAfter) << c.name;
        // The log line belongs to step 0 of a held skill alone; a skipped step is refused without
        // it.
        EXPECT_EQ(log.Has("AddPlayerHaveSkill -alreay have skill[500]"), c.heldStep >= 0 && c.step == 0) << c.name;
    }
}

TEST(PlayerHaveSkills, NormalAttacksShareTheEntryOfSkillOne)
{
    cPlayerHaveSkills skills;
    ASSERT_TRUE(skills.Insert(1, 0, 0, NOW));
    EXPECT_EQ(skills.Find(50), skills.Find(1));
    EXPECT_EQ(skills.Find(98), skills.Find(1));
    // Skill 99 needs an entry of its own and does not fall back to skill 1, although its cool time
    // follows the speed like a normal attack's.
    EXPECT_EQ(skills.Find(99), nullptr);
    ASSERT_TRUE(skills.Insert(99, 2, 0, NOW));
    EXPECT_EQ(skills.Find(99)->GetStep(), 2);
}

TEST(PlayerHaveSkills, RollBackUndoesOneLearn)
{
    cPlayerHaveSkills skills;
    ASSERT_EQ(skills.Learn(7, 500, 0, 0, NOW), 0);
    ASSERT_EQ(skills.Learn(7, 500, 1, 4'000, NOW), 0);
    // Goes back one step at a time: step 1 to 0, then out of the map, and false once nothing is
    // held.
    EXPECT_TRUE(skills.RollBack(500));
    ASSERT_NE(skills.Find(500), nullptr);
    EXPECT_EQ(skills.Find(500)->GetStep(), 0);
    EXPECT_EQ(skills.Find(500)->GetRemainCoolTime(NOW + 1'000), 3'000u); // the cool time runs on
    EXPECT_TRUE(skills.RollBack(500));
    EXPECT_EQ(skills.Find(500), nullptr);
    EXPECT_FALSE(skills.RollBack(500));
}

TEST(PlayerHaveSkills, AGrantSetsAnyStepAndItsUndoRestoresWhatWasHeld)
{
    cPlayerHaveSkills skills;
    ASSERT_EQ(skills.Learn(7, 500, 0, 0, NOW), 0);
    ASSERT_EQ(skills.Learn(7, 500, 1, 4'000, NOW), 0);
    // Held at step 1: set to step 3, which skips step 2; undone, it is back at step 1.
    EXPECT_EQ(skills.Grant(500, 3, 0, NOW), 2);
    EXPECT_EQ(skills.Find(500)->GetStep(), 3);
    // Takes the value that Grant returned: 2 stands for the held step 1, and 0 for a skill that
    // was not held and has to go. Passing another value would restore the wrong state.
    skills.Ungrant(500, 2);
    ASSERT_NE(skills.Find(500), nullptr);
    EXPECT_EQ(skills.Find(500)->GetStep(), 1);
    // Not held: created at step 2; undone, it is gone.
    EXPECT_EQ(skills.Grant(501, 2, 0, NOW), 0);
    EXPECT_EQ(skills.Find(501)->GetStep(), 2);
    skills.Ungrant(501, 0);
    EXPECT_EQ(skills.Find(501), nullptr);
    // A lower step than held is a grant too.
    EXPECT_EQ(skills.Grant(500, 0, 0, NOW), 2);
    EXPECT_EQ(skills.Find(500)->GetStep(), 0);
}

// Using 500 gives 10,000 - 100 = 9,900. In group 3, skill 501 takes its own shorter 6,000, less
// the margin, and 502 is capped at 9,900. Skill 503 is in another group and stays free. Group 0
// links nothing, so using 600 leaves 504 alone.
TEST(PlayerHaveSkills, GroupCoolTimeTakesTheSmallerOfTheTwo)
{
    cRules rules;
    rules.skills = {{500, {3, {10'000}}},  {501, {3, {6'000}}}, {502, {3, {1'000, 20'000}}},
                    {503, {4, {30'000}}},  {504, {0, {30'000}}}, {600, {0, {10'000}}}};
    struct Case
    {
        std::uint32_t used;
        std::map<std::uint32_t, std::uint32_t> left; // skill -> cool time left afterwards
    } cases[] = {
        {500, {{500, 9'900}, {501, 5'900}, {502, 9'900}, {503, 0}, {504, 0}, {600, 0}}},
        {600, {{500, 0}, {501, 0}, {502, 0}, {503, 0}, {504, 0}, {600, 9'900}}},
    };
    for (const Case& c : cases)
    {
        cPlayerHaveSkills skills;
        // Skill 502 is held at step 1, so its own time is 20,000 and not the 1,000 of step 0; this
        // shows that the held step of each group member counts.
        for (const auto& [index, skill] : rules.skills)
            ASSERT_TRUE(skills.Insert(index, index == 502 ? 1 : 0, 0, NOW));
        skills.StartCoolTime(c.used, 0, 1.0f, NOW, rules);
        for (const auto& [index, left] : c.left)
            EXPECT_EQ(skills.Find(index)->GetRemainCoolTime(NOW), left) << c.used << " -> " << index;
    }
}

TEST(PlayerHaveSkills, SavesCoolTimesOfMoreThanFiveSecondsAboveTheNormalAttacks)
{
    cPlayerHaveSkills skills;
    ASSERT_TRUE(skills.Insert(1, 0, 60'000, NOW));
    ASSERT_TRUE(skills.Insert(99, 0, 60'000, NOW));
    ASSERT_TRUE(skills.Insert(500, 1, 5'000, NOW));
    ASSERT_TRUE(skills.Insert(501, 2, 5'001, NOW));
    ASSERT_TRUE(skills.Insert(502, 0, 0, NOW));
    // Exactly 5,000 ms is not saved but 5,001 is. Skills 1 and 99 are left out despite their
    // 60,000 ms.
    const std::vector<SkillCoolTimeEntry> saved = skills.CoolTimesToSave(NOW);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].skillIdx, 501u);
    EXPECT_EQ(saved[0].step, 2);
    EXPECT_EQ(saved[0].coolTime, 5'001);
}

TEST(PlayerHaveSkills, RestoreAddsSkillOneFirstAndStopsAtADuplicate)
{
    // Skill 500 comes twice, and skill 1 is absent. Without skipHeld the load stops at the second
    // 500 with skills 1, 500 and 501; with it the row is passed over and 502 follows, which makes
    // four.
    const SkillCoolTimeEntry rows[] = {{500, 2, 7'000}, {501, 0, -5}, {500, 4, 0}, {502, 0, 0}};
    struct Case
    {
        bool skipHeld;
        bool result;
        std::size_t size;
    } cases[] = {{false, false, 3}, {true, true, 4}};
    for (const Case& c : cases)
    {
        cLogCapture log;
        cPlayerHaveSkills skills;
        EXPECT_EQ(skills.Restore(rows, c.skipHeld, NOW), c.result);
        EXPECT_EQ(skills.Size(), c.size);
        EXPECT_EQ(log.Has("cSkillManager::RestorePlayerSkill pPlayerHaveSkillMap.Insert duplicate"), !c.result);
        ASSERT_NE(skills.Find(1), nullptr);
        // The first row wins in both cases: step 2 stays, not the 4 of the second.
        EXPECT_EQ(skills.Find(500)->GetStep(), 2);
        EXPECT_EQ(skills.Find(500)->GetRemainCoolTime(NOW), 7'000u);
        // The stored -5 loads as no cool time instead of turning into a huge unsigned one.
        EXPECT_EQ(skills.Find(501)->GetRemainCoolTime(NOW), 0u);
    }
}

TEST(PlayerHaveSkills, ListsEveryLearnedSkillWithItsTimeLeft)
{
    cPlayerHaveSkills skills;
    ASSERT_TRUE(skills.Insert(1, 0, 0, NOW));
    ASSERT_TRUE(skills.Insert(500, 3, 4'000, NOW));
    // Collected in a map, so the test does not depend on the order of the list.
    std::map<std::uint32_t, std::pair<int, std::uint32_t>> listed;
    for (const SkillHaveEntry& entry : skills.List(NOW + 1'000))
        listed[std::uint32_t{entry.skillIdx}] = {entry.step, std::uint32_t{entry.remainingMs}};
    // A skill without a cool time is listed too, with 0; for 500, 4,000 - 1,000 = 3,000 remain.
    const std::map<std::uint32_t, std::pair<int, std::uint32_t>> expected{{1, {0, 0}}, {500, {3, 3'000}}};
    EXPECT_EQ(listed, expected);
}
