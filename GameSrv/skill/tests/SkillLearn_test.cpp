// The checks before a learn: the skill and its step, the character type, the prerequisites, the job and the level;
// and the fewer checks of a game master's grant.
#include "GameSrv/skill/SkillLearn.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "GameSrv/core/tests/LogCapture.h"
#include "GameSrv/data/SkillFields.h"
#include "GameSrv/skill/PlayerHaveSkills.h"

namespace
{
// The logging test expects the text skillIdx[501], which is this number plus 1, so the two have to
// change together.
constexpr std::uint32_t SKILL = 500;
constexpr std::uint32_t CLASS_KEY = 77;
constexpr std::uint32_t JOB = 1100;

// A skill table held in memory. Its one class row pairs CLASS_KEY with JOB, which makes JOB + 1 a
// job that no row allows.
class cTable : public cSkillLearnTable
{
public:
    std::map<std::uint32_t, sPlayerSkill> skills;
    std::set<std::pair<std::uint32_t, std::uint32_t>> classJobs{{CLASS_KEY, JOB}};

    const sPlayerSkill* Skill(std::uint32_t skillIdx) const override
    {
        // Hands out a pointer into the map, so the table keeps ownership and the pointer is good
        // only while the entry stays.
        const auto found = skills.find(skillIdx);
        return found == skills.end() ? nullptr : &found->second;
    }
    bool IsClassSkill(std::uint32_t classKey, std::uint32_t job) const override
    {
        return classJobs.count({classKey, job}) != 0;
    }
};

// A skill of three steps; step 0 needs the class key and level 10, step 1 a level of 90 that is never read.
sPlayerSkill MakeSkill(std::uint8_t mask)
{
    sPlayerSkill skill{};
    skill.mSkillIdx = SKILL;
    skill.mSlotType = mask;
    skill.mStepCount = 3;
    // make_unique clears the three steps, so a prerequisite not set later has skill index 0 and
    // asks for nothing.
    skill.mSteps = std::make_unique<sSkillStep[]>(3);
    // The class key is set on step 0 alone, and learning step 1 must still pass with it.
    skill.mSteps[0].mValue5 = CLASS_KEY;
    skill.mSteps[0].mValue6 = 10;
    skill.mSteps[1].mValue6 = 90;
    return skill;
}
} // namespace

TEST(SkillLearn, ChecksAnswerInTheirOrder)
{
    struct Case
    {
        const char* name;
        std::uint8_t mask;
        // Character type, job and level, in that order.
        SkillLearner learner;
        std::uint8_t step;
        SkillPrerequisite first;  // of the requested step
        SkillPrerequisite second;
        std::map<std::uint32_t, std::uint8_t> held; // skill -> learned step
        // A required step counts from 1 while a learned step counts from 0: a need of 2 is met by
        // learned step 1, and a need of 3 is not. The prerequisite on skill 50 is looked up as
        // skill 1, which is the one held. Rows with two faults fix the order, so the answer must
        // be the earlier check's code.
        eSkillLearnCode code;
    } cases[] = {
        {"learnable", 0, {0, JOB, 10}, 0, {}, {}, {}, eSkillLearnCode::DONE},
        {"step at the step count", 0, {0, JOB, 10}, 3, {}, {}, {}, eSkillLearnCode::STEP},
        {"character type 3", 0, {3, JOB, 10}, 0, {}, {}, {}, eSkillLearnCode::NO_SKILL},
        {"mask 5 takes type 0", 5, {0, JOB, 10}, 0, {}, {}, {}, eSkillLearnCode::DONE},
        {"mask 5 takes type 2", 5, {2, JOB, 10}, 0, {}, {}, {}, eSkillLearnCode::DONE},
        {"mask 5 refuses type 1", 5, {1, JOB, 10}, 0, {}, {}, {}, eSkillLearnCode::CHARACTER_TYPE},
        {"mask 2 refuses type 0", 2, {0, JOB, 10}, 0, {}, {}, {}, eSkillLearnCode::CHARACTER_TYPE},
        {"prerequisite not learned", 0, {0, JOB, 10}, 0, {600, 1}, {}, {}, eSkillLearnCode::PREREQUISITE},
        {"prerequisite at step 1 for step 2", 0, {0, JOB, 10}, 0, {600, 2}, {}, {{600, 1}}, eSkillLearnCode::DONE},
        {"prerequisite at step 1 for step 3", 0, {0, JOB, 10}, 0, {600, 3}, {}, {{600, 1}},
         eSkillLearnCode::PREREQUISITE_STEP},
        {"second prerequisite not learned", 0, {0, JOB, 10}, 0, {600, 1}, {601, 1}, {{600, 0}},
         eSkillLearnCode::PREREQUISITE},
        {"second prerequisite too low", 0, {0, JOB, 10}, 0, {}, {601, 2}, {{601, 0}},
         eSkillLearnCode::PREREQUISITE_STEP},
        {"a normal attack prerequisite is skill 1's", 0, {0, JOB, 10}, 0, {50, 1}, {}, {{1, 0}},
         eSkillLearnCode::DONE},
        {"job not in the class row", 0, {0, JOB + 1, 10}, 0, {}, {}, {}, eSkillLearnCode::JOB},
        {"level below step 0's", 0, {0, JOB, 9}, 0, {}, {}, {}, eSkillLearnCode::LEVEL},
        {"step 1 is checked against step 0's level", 0, {0, JOB, 10}, 1, {}, {}, {}, eSkillLearnCode::DONE},
        {"the character type comes before the prerequisites", 1, {1, JOB, 10}, 0, {600, 1}, {}, {},
         eSkillLearnCode::CHARACTER_TYPE},
        {"the prerequisites come before the job", 0, {0, JOB + 1, 10}, 0, {600, 1}, {}, {},
         eSkillLearnCode::PREREQUISITE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        cTable table;
        // The reference is to the entry inside the table, so the prerequisites written below are
        // seen by the check.
        sPlayerSkill& skill = table.skills[SKILL] = MakeSkill(c.mask);
        // One row asks for step 3, which lies just past the three steps; writing its prerequisites
        // would run off the array.
        if (c.step < skill.mStepCount)
        {
            skill.mSteps[c.step].mValue7 = c.first.skillIdx;
            skill.mSteps[c.step].mValue8 = c.first.step;
            skill.mSteps[c.step].mValue9 = c.second.skillIdx;
            skill.mSteps[c.step].mValue10 = c.second.step;
        }
        cPlayerHaveSkills held;
        for (const auto& [index, step] : c.held)
            held.Insert(index, step, 0, 0);
        EXPECT_EQ(CheckSkillLearn(table, c.learner, &held, SKILL, c.step), c.code);
    }
}

TEST(SkillLearn, MissingSkillAndStepAreLogged)
{
    cTable table;
    table.skills[SKILL] = MakeSkill(0);
    cLogCapture log;
    // No list of learned skills is given. That is allowed, and the missing skill is answered
    // before the list would matter.
    EXPECT_EQ(CheckSkillLearn(table, {0, JOB, 10}, nullptr, SKILL + 1, 0), eSkillLearnCode::NO_SKILL);
    EXPECT_TRUE(log.Has("AddPlayerHaveSkill - skillIdx[501]"));
    EXPECT_EQ(CheckSkillLearn(table, {0, JOB, 10}, nullptr, SKILL, 7), eSkillLearnCode::STEP);
    EXPECT_TRUE(log.Has("AddPlayerHaveSkill - skillStep[7]"));
    // A learner without any learned skill lacks every prerequisite.
    table.skills[SKILL].mSteps[0].mValue7 = 600;
    EXPECT_EQ(CheckSkillLearn(table, {0, JOB, 10}, nullptr, SKILL, 0), eSkillLearnCode::PREREQUISITE);
}

TEST(SkillLearn, CharacterTypeMasks)
{
    // Rows are masks and columns are types. The mask is a code and not a set of bits: 3 admits
    // type 2 alone, where bits would admit types 0 and 1. Masks 1 to 3 name one type each, 4 to 6
    // a pair, and 0 admits all three.
    const bool allowed[7][3] = {{true, true, true},   {true, false, false}, {false, true, false},
                                {false, false, true}, {true, true, false},  {true, false, true},
                                {false, true, true}};
    for (std::uint8_t mask = 0; mask < 7; ++mask)
        for (std::uint8_t type = 0; type < 3; ++type)
            EXPECT_EQ(CharacterTypeAllowed(mask, type), allowed[mask][type]) << int(mask) << " " << int(type);
}

// A grant has its own answer codes and is given no list of learned skills, so it cannot ask for
// prerequisites at all.
TEST(SkillLearn, AGrantChecksTheSkillTheStepTheTypeAndTheJobOnly)
{
    struct Case
    {
        const char* name;
        std::uint8_t mask;
        SkillLearner learner;
        std::uint32_t skillIdx;
        std::uint8_t step;
        eSkillCheatCode code;
    } cases[] = {
        {"any step, below the level and without the prerequisite", 0, {0, JOB, 1}, SKILL, 2, eSkillCheatCode::DONE},
        {"no such skill", 0, {0, JOB, 10}, SKILL + 1, 0, eSkillCheatCode::NO_SKILL},
        {"step at the step count", 0, {0, JOB, 10}, SKILL, 3, eSkillCheatCode::STEP},
        {"character type 3", 0, {3, JOB, 10}, SKILL, 0, eSkillCheatCode::NO_SKILL},
        {"mask 2 refuses type 0", 2, {0, JOB, 10}, SKILL, 0, eSkillCheatCode::CHARACTER_TYPE},
        {"job not in the class row", 0, {0, JOB + 1, 10}, SKILL, 1, eSkillCheatCode::JOB},
        {"the type comes before the job", 2, {0, JOB + 1, 10}, SKILL, 0, eSkillCheatCode::CHARACTER_TYPE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        cTable table;
        table.skills[SKILL] = MakeSkill(c.mask);
        // Put on step 2 because the first row grants that step to a level 1 learner; DONE there
        // shows that neither this nor the level 10 of step 0 is asked.
        table.skills[SKILL].mSteps[2].mValue7 = 600; // a prerequisite never learned
        EXPECT_EQ(CheckSkillCheat(table, c.learner, c.skillIdx, c.step), c.code);
    }
}
