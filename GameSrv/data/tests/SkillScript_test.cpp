/*
 * Writes small skill tables as text files, loads them through cSkillScript and checks the lookups,
 * the refusals and the column layout. Row builds a line from a few named columns and zeros, and
 * thin wrappers fix the width for each file. The fixture writes a consistent set before each test,
 * so a test replaces only the file it is about. The full load test reads the job tree and the
 * monsters before the skills, because the skill load also stores each monster's shortest reach in
 * the monster table.
 */
#include "GameSrv/data/SkillScript.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/data/SkillFields.h"
#include "GameSrv/data/StatusTable.h"
#include "TableFixture.h"

namespace
{
// A row of `columns` tokens: the given columns (1-based) hold their values, the others 0.
std::string Row(int columns, const std::map<int, std::string>& values)
{
    // Columns count from 1, as in the error cases below, and a key above the width is silently
    // left out. Row(3, {{2, "7"}}) gives "0 7 0" and a line break.
    std::string row;
    for (int column = 1; column <= columns; ++column)
    {
        auto it = values.find(column);
        row += (column > 1 ? " " : "") + (it == values.end() ? std::string("0") : it->second);
    }
    return row + "\n";
}

// The widths must equal what the loader reads for one record. A wrong width would shift every
// later row, since a short record is filled from the line after it.
std::string PC(const std::map<int, std::string>& v) { return Row(18, v); }
std::string Sub(const std::map<int, std::string>& v) { return Row(31, v); }
std::string Effect(const std::map<int, std::string>& v) { return Row(25, v); }

// A monster skill row of a valid type and codes unless overridden.
std::string Mon(std::map<int, std::string> v)
{
    // try_emplace fills a column only when the caller left it out, so a case can still pass a bad
    // type or code. The map is taken by value, which keeps the caller's map unchanged.
    v.try_emplace(3, "bite");
    v.try_emplace(23, "1");
    v.try_emplace(25, "401");
    v.try_emplace(27, "401");
    return Row(30, v);
}

// mStatus and mMonsters live beside mSkills because class checks climb the job tree and loading
// the skills updates the monsters. Tests that need neither leave them unloaded, and the skills
// still load.
class SkillScriptTest : public TableFixture
{
protected:
    // A small consistent set: skill 101 (three steps, class job 1), 102 (special: kind A 8, kind B 6), 103
    // (no steps); influences 1 to 3; monster 7 with two skills.
    void WriteAll()
    {
        // Only 102 fills columns 10, 12 and 13. That makes it the special skill and lets its step
        // carry code 582, which is refused for a step of 101.
        Write("SkillList_PC.txt", PC({{1, "101"}, {5, "1"}}) + PC({{1, "102"}, {10, "8"}, {12, "6"}, {13, "5"}}) +
                                      PC({{1, "103"}, {5, "2"}}));
        // The reach in column 14 is shortest at slot 5, the last row, so taking the first slot or
        // the first row as the minimum would be noticed.
        Write("SkillList_Mon.txt", Mon({{1, "7"}, {2, "0"}, {7, "2"}, {14, "300"}}) +
                                       Mon({{1, "7"}, {2, "1"}, {7, "1"}, {14, "150"}}) +
                                       Mon({{1, "7"}, {2, "5"}, {7, "3"}, {14, "50"}}));
        // Steps of one skill must stand together and count up from 0. Column 30 names the
        // influence a step applies, here influence 1 from the effect file.
        Write("SkillList_Sub.txt", Sub({{1, "101"}, {2, "0"}, {30, "1"}}) + Sub({{1, "101"}, {2, "1"}, {4, "1"}}) +
                                       Sub({{1, "101"}, {2, "2"}}) +
                                       Sub({{1, "102"}, {2, "0"}, {26, "582"}, {30, "1"}}));
        // Influences 2 and 3 share group 4 although their kinds are 12 and 14, a combination the
        // loader accepts.
        Write("SkillList_Effect.txt", Effect({{1, "1"}, {2, "burn"}}) + Effect({{1, "2"}, {6, "12"}, {13, "4"}}) +
                                          Effect({{1, "3"}, {6, "14"}, {13, "4"}}));
        Write("skilllist_active.txt", "1 2 haste 4 5 6 7 8 1.5 10\n");
        Write("SkillList_Class.txt", "101 1 0 0\n103 0 5 6\n");
        Write("Path_SkillTree.txt", "skillTree 1 {\n imageFile \"tree1.dds\"\n skillpos 101 0 1\n skillpos 102 1 1\n}\n");
        // The pair is written twice on purpose: a repeat is harmless here, unlike in the other
        // tables, and counts once.
        Write("skilllist_overlap.txt", "101 102\n101 102\n");
        Write("PlayerJobTree.txt", "jobtree 3 { 1 11 111 }");
    }

    void SetUp() override
    {
        TableFixture::SetUp();
        WriteAll();
        Write("MonsterList.txt", "");
        Write("MonsterSpeech.txt", "");
    }

    cStatusTable mStatus;
    cMonsterTable mMonsters;
    cSkillScript mSkills;
};

TEST_F(SkillScriptTest, LoadsACompleteSet)
{
    std::string monster = "7";
    // The monster row needs 36 columns: the index 7 and 35 ones. None of them is 50, so the reach
    // checked below can only come from the skill file.
    for (int column = 2; column <= 36; ++column)
        monster += " 1";
    Write("MonsterList.txt", monster);
    ASSERT_TRUE(mStatus.LoadJobTree("./Script/Resource/PlayerJobTree.txt"));
    ASSERT_TRUE(mMonsters.LoadAll()) << mMonsters.GetLoadError();
    ASSERT_TRUE(mSkills.Load()) << mSkills.GetLoadError();

    const sPlayerSkill* skill = mSkills.GetPlayerSkill(101);
    ASSERT_NE(skill, nullptr);
    EXPECT_EQ(skill->mStepCount, 3);
    EXPECT_EQ(skill->mSteps[1].mValue4, 1);
    EXPECT_EQ(skill->mSteps[0].mInfluenceIdx, 1u);
    EXPECT_EQ(mSkills.GetPlayerSkill(103)->mStepCount, 0);
    EXPECT_EQ(mSkills.GetPlayerSkill(104), nullptr);

    // For a special skill the answer is the influence of the given step. 0 stands for no answer,
    // both for a skill that is not special and for a step that does not exist.
    EXPECT_EQ(mSkills.GetSubSkill(102, 0), 1u);
    EXPECT_EQ(mSkills.GetSubSkill(101, 0), 0u);  // not a special skill
    EXPECT_EQ(mSkills.GetSubSkill(102, 1), 0u);

    ASSERT_NE(mSkills.GetSkill(7, 5), nullptr);
    EXPECT_EQ(mSkills.GetSkill(7, 5)->mName, "bite");
    // Keys that would wrap onto monster 7's skills name nothing.
    EXPECT_EQ(mSkills.GetSkill(6, 105), nullptr);
    // A key is the monster times 100 plus the slot. Here 42949680 * 100 + 1 is 4294968001, which
    // wraps in 32 bits to 705, the key of monster 7, slot 5. The pair 6 and 105 above gives 705
    // even without wrapping.
    EXPECT_EQ(mSkills.GetSkill(42949680, 1), nullptr);
    ASSERT_NE(mSkills.GetMonsterSkill(7), nullptr);
    EXPECT_EQ(mSkills.GetMonsterSkill(7)->size(), 2u);  // slot 5 is not an attack of its own
    EXPECT_EQ(mSkills.GetMonsterSkill(8), nullptr);
    // The monster keeps the reach of its shortest skill, whatever the slot.
    EXPECT_FLOAT_EQ(mMonsters.GetMonsterScript(7)->mMinSkillRange, 50.0f);
    // The type comes from the same row as the shortest reach, slot 5, not from the first slot.
    EXPECT_EQ(mMonsters.GetMonsterScript(7)->mMinSkillType, 3);

    EXPECT_EQ(mSkills.GetInfluenceInfo(1)->mName, "burn");
    EXPECT_EQ(mSkills.GetSkillInfo(3)->mKind, 14);
    EXPECT_EQ(mSkills.GetInfluenceKindList(12), (std::vector<uint32_t>{2}));
    EXPECT_EQ(mSkills.GetInfluenceKindList(14), (std::vector<uint32_t>{3}));
    // A kind without influences yields an empty list, so callers may loop over it without a null
    // check. The class and default skill lookups return null instead.
    EXPECT_TRUE(mSkills.GetInfluenceKindList(13).empty());

    const sActiveSkill* active = mSkills.GetActiveSkill(1);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->mValue7, 7u);
    EXPECT_EQ(active->mValue8, 8u);
    EXPECT_FLOAT_EQ(active->mValue9, 1.5f);

    // The class row reads "0 5 6"; the 0 marks an unused place and is left out of the list.
    EXPECT_EQ(*mSkills.GetSkillClassList(103), (std::vector<uint32_t>{5, 6}));
    EXPECT_TRUE(mSkills.IsClassSkill(101, 1));
    // Job 111 descends from 11 and then from 1, and a skill of class 1 passes for it. This works
    // only once the job tree is loaded.
    EXPECT_TRUE(mSkills.IsClassSkill(101, 111));  // through its ancestors
    EXPECT_FALSE(mSkills.IsClassSkill(101, 2));
    EXPECT_FALSE(mSkills.IsClassSkill(102, 1));   // no class row

    EXPECT_TRUE(mSkills.IsOverlapSkill(101, 102));
    // The relation has a direction: the pair 101, 102 says nothing about 102, 101.
    EXPECT_FALSE(mSkills.IsOverlapSkill(102, 101));
    EXPECT_EQ(mSkills.GetOverlapCount(), 1u);

    ASSERT_NE(mSkills.GetDefaultSkillList(1), nullptr);
    // 101 is listed because its fifth column names job 1 and it has steps. 102 has 0 in that
    // column.
    EXPECT_EQ(*mSkills.GetDefaultSkillList(1), (std::vector<uint32_t>{101}));
    EXPECT_EQ(mSkills.GetDefaultSkillList(2), nullptr);  // 103 has no steps

    const sSkillTree* tree = mSkills.GetSkillTree(1);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->mImageFile, "tree1.dds");
    ASSERT_EQ(tree->mPositions.size(), 2u);
    EXPECT_EQ(tree->mPositions[1], (std::array<uint32_t, 3>{102, 1, 1}));
    // SKILLSCRIPT points to the fixture's own object, so code that uses the global name sees the
    // tables loaded here.
    EXPECT_EQ(SKILLSCRIPT, &mSkills);
}

TEST_F(SkillScriptTest, RefusesBrokenFiles)
{
    std::string manySteps;
    for (int step = 0; step <= 50; ++step)
        manySteps += Sub({{1, "101"}, {2, std::to_string(step)}});
    std::string manyPositions = "skillTree 1 {\n";
    for (int i = 0; i <= 100; ++i)
        manyPositions += " skillpos 1 2 3\n";
    // Many refused rows have an accepted neighbour that marks the limit. Monster 42949671 with
    // slot 99 gives the key 4294967199, which fits 32 bits; the next index could wrap at the
    // higher slots and is refused. Code 442 is allowed in column 25 but not in 27. Effect files
    // without influence 1 also load, so a step may name an influence that does not exist.
    struct Case
    {
        const char* file;
        std::string text;
        const char* error;  // nullptr: loads
    } cases[] = {
        {"SkillList_PC.txt", PC({{1, "5"}}) + PC({{1, "5"}}), "SkillList_PC.txt:2: skill 5 repeated"},
        {"SkillList_Mon.txt", Mon({{25, "442"}}), nullptr},
        {"SkillList_Mon.txt", Mon({{27, "442"}}), "SkillList_Mon.txt:1: monster 0 slot 0: code 442 outside 401 to 441"},
        {"SkillList_Mon.txt", Mon({{25, "400"}}), "code 400 outside 401 to 442"},
        {"SkillList_Mon.txt", Mon({{23, "4"}}), "skill type 4 unknown"},
        {"SkillList_Mon.txt", Mon({{25, "406"}, {27, "405"}}), "codes 405 and 406 together"},
        {"SkillList_Mon.txt", Mon({{1, "1"}, {2, "100"}}), "monster 1: slot 100 is 100 or more"},
        {"SkillList_Mon.txt", Mon({{1, "42949671"}, {2, "99"}}), nullptr},
        {"SkillList_Mon.txt", Mon({{1, "42949672"}}), "monster 42949672: index above 42949671"},
        {"SkillList_Mon.txt", Mon({{1, "1"}}) + Mon({{1, "1"}}), "SkillList_Mon.txt:2: monster 1 slot 0 repeated"},
        {"SkillList_Sub.txt", Sub({{1, "999"}}), "SkillList_Sub.txt:1: skill 999 step 0: no such player skill"},
        {"SkillList_Sub.txt", Sub({{1, "101"}, {2, "0"}}) + Sub({{1, "101"}, {2, "2"}}),
         "SkillList_Sub.txt:2: skill 101: step 2 stands at position 1"},
        {"SkillList_Sub.txt", manySteps, "SkillList_Sub.txt:51: skill 101: more than 50 steps"},
        {"SkillList_Sub.txt", Sub({{1, "101"}, {28, "582"}}), "skill 101 step 0: code 582 needs value C"},
        {"SkillList_Sub.txt", Sub({{1, "102"}, {28, "582"}}), nullptr},
        {"SkillList_Sub.txt", Sub({{1, "101"}, {26, "406"}, {28, "405"}}), "codes 405 and 406 together"},
        {"SkillList_Sub.txt", Sub({{1, "101"}}) + Sub({{1, "103"}}) + Sub({{1, "101"}}),
         "SkillList_Sub.txt:3: skill 101: steps split over the file"},
        {"SkillList_Effect.txt", Effect({{1, "5"}, {6, "12"}, {13, "4"}}) + Effect({{1, "6"}, {6, "12"}, {13, "4"}}),
         "influence 5 of kind 12 shares group 4"},
        {"SkillList_Effect.txt", Effect({{1, "5"}, {6, "12"}, {13, "4"}}) + Effect({{1, "6"}, {6, "14"}, {13, "4"}}),
         nullptr},
        {"SkillList_Effect.txt", Effect({{1, "5"}, {6, "14"}, {13, "4"}}) + Effect({{1, "6"}, {6, "13"}, {13, "4"}}),
         "shares group 4"},
        {"SkillList_Effect.txt", Effect({{1, "1"}, {6, "13"}, {13, "9"}}), "influence 1 of kind 13 is named by a skill step"},
        {"SkillList_Effect.txt", Effect({{1, "5"}, {12, "1"}, {16, "-2"}}), "influence 5: value I -2 below -1"},
        {"SkillList_Effect.txt", Effect({{1, "5"}, {12, "1"}, {16, "-1"}}), nullptr},
        {"SkillList_Effect.txt", Effect({{1, "5"}, {15, "1"}, {12, "1"}, {16, "-1"}}), "value I -1 with flag H set"},
        {"SkillList_Effect.txt", Effect({{1, "5"}, {18, "606"}, {20, "-3"}}), "negative value for codes 605 to 608"},
        {"SkillList_Effect.txt", Effect({{1, "5"}, {7, "1"}, {18, "606"}, {20, "-3"}}), nullptr},
        {"SkillList_Effect.txt", Effect({{1, "5"}, {21, "608"}, {23, "-3"}}), "negative value for codes 605 to 608"},
        {"SkillList_Effect.txt", Effect({{1, "5"}, {16, "3"}}), "value I 3 without value G or group"},
        {"SkillList_Effect.txt", Effect({{1, "5"}}) + Effect({{1, "5"}}), "SkillList_Effect.txt:2: influence 5 repeated"},
        {"skilllist_active.txt", "1 2 a 4 5 6 7 8 1.5 10\n1 2 b 4 5 6 7 8 1.5 10\n", "skilllist_active.txt:2: active skill 1 repeated"},
        {"SkillList_Class.txt", "5 1 0 0\n5 2 0 0\n", "SkillList_Class.txt:2: class row of skill 5 repeated"},
        {"SkillList_Class.txt", "5 1 0", "SkillList_Class.txt:1: record cut short"},
        {"Path_SkillTree.txt", "skillTree 1 {\n jobIdx 3\n}", "Path_SkillTree.txt:2: skill tree 1: unexpected \"jobIdx\""},
        {"Path_SkillTree.txt", manyPositions, "Path_SkillTree.txt:102: skill tree 1: more than 100 positions"},
        {"Path_SkillTree.txt", "skillTree 1 { }\nskillTree 1 { }", "Path_SkillTree.txt:2: skill tree 1 repeated"},
        {"Path_SkillTree.txt", "skillpos 1 2 3", "Path_SkillTree.txt:1: unexpected \"skillpos\" at the top level"},
        {"Path_SkillTree.txt", "skillTree 1 imageFile", "Path_SkillTree.txt:1: \"{\" expected after skillTree 1"},
        {"Path_SkillTree.txt", "skillTree 1 { imageFile x", nullptr},
        {"skilllist_overlap.txt", "1 2 3", "skilllist_overlap.txt:1: record cut short"},
    };
    for (const Case& c : cases)
    {
        // Restores the whole set first, so a broken file from the case before cannot cause the
        // error of this one.
        WriteAll();
        Write(c.file, c.text);
        // One object goes through all cases, so a load after a refused one has to start afresh.
        const bool loaded = mSkills.Load();
        EXPECT_EQ(loaded, c.error == nullptr) << c.file << ": " << mSkills.GetLoadError();
        if (c.error)
        {
            // Only a part of the message is compared, which lets a case leave out the folder and,
            // where the place is unimportant, the file and line.
            EXPECT_NE(mSkills.GetLoadError().find(c.error), std::string::npos) << mSkills.GetLoadError();
        }
    }
    WriteAll();
    Remove("skilllist_overlap.txt");
    EXPECT_FALSE(mSkills.Load());
    EXPECT_EQ(mSkills.GetLoadError(), "./Script/resource/skilllist_overlap.txt: cannot be opened");
}

// Each requirement and targeting value stands in its own column: every column holds a distinct value here.
TEST_F(SkillScriptTest, RequirementAndTargetingColumns)
{
    std::map<int, std::string> skill{{1, "101"}};
    // Each column holds its own number, so an accessor that reads a neighbouring column shows up
    // as a wrong value.
    for (int column = 7; column <= 16; ++column)
        skill[column] = std::to_string(column);
    std::map<int, std::string> step{{1, "101"}, {2, "0"}};
    // Columns 26 to 30 stay 0, because 26 and 28 hold codes the loader checks and 30 names an
    // influence. Column 31 is therefore set by itself.
    for (int column = 12; column <= 25; ++column)
        step[column] = std::to_string(column);
    step[31] = "31";
    Write("SkillList_PC.txt", PC(skill));
    Write("SkillList_Sub.txt", Sub(step));
    // The player skills go first, since a step whose skill is not yet known is refused. The other
    // files are not needed for the columns checked here.
    ASSERT_TRUE(mSkills.LoadSkillListPC("./Script/Resource/SkillList_PC.txt")) << mSkills.GetLoadError();
    ASSERT_TRUE(mSkills.LoadSkillListSub("./Script/Resource/SkillList_Sub.txt")) << mSkills.GetLoadError();

    const sPlayerSkill& s = *mSkills.GetPlayerSkill(101);
    // Comparing whole maps shows all names and values at once when one differs, so two swapped
    // columns can be recognised from a single failure.
    const std::map<std::string, std::uint32_t> skillValues{
        {"weapon", SkillNeedWeapon(s)}, {"use state", SkillUseState(s)},   {"item", SkillNeedItem(s)},
        {"type", SkillType(s)},         {"kind", SkillKind(s)},             {"shot", SkillShotType(s)},
        {"bound", SkillBoundType(s)},   {"apply", SkillApplyValueType(s)},  {"influence", SkillNeedInfluence(s)},
        {"range", SkillRangeType(s)}};
    const std::map<std::string, std::uint32_t> skillColumns{
        {"weapon", 7}, {"use state", 8}, {"item", 9},   {"type", 10},       {"kind", 11},
        {"shot", 12},  {"bound", 13},    {"apply", 14}, {"influence", 15}, {"range", 16}};
    EXPECT_EQ(skillValues, skillColumns);

    const sSkillStep& t = s.mSteps[0];
    const std::map<std::string, std::uint32_t> stepValues{
        {"use value", SkillStepUseValue(t)},     {"mp", SkillStepNeedMP(t)},
        {"mp rate", SkillStepNeedMPRate(t)},     {"hp", SkillStepNeedHP(t)},
        {"items", SkillStepNeedItemCount(t)},    {"reach", static_cast<std::uint32_t>(SkillStepTargetDist(t))},
        {"cast", SkillStepCastTime(t)},          {"cool", SkillStepCoolTime(t)},
        {"area", SkillStepAreaRange(t)},         {"length", SkillStepAreaLength(t)},
        {"targets", SkillStepMaxTarget(t)},      {"damage 1", SkillStepDamage(t, false)},
        {"damage 2", SkillStepDamage(t, true)},  {"threat", SkillStepThreat(t)},
        {"act", SkillStepActInfluence(t)}};
    const std::map<std::string, std::uint32_t> stepColumns{
        {"use value", 12}, {"mp", 13},      {"mp rate", 14}, {"hp", 15},       {"items", 16},
        {"reach", 17},     {"cast", 18},    {"cool", 19},    {"area", 20},     {"length", 21},
        {"targets", 22},   {"damage 1", 23}, {"damage 2", 24}, {"threat", 25}, {"act", 31}};
    EXPECT_EQ(stepValues, stepColumns);
}

TEST_F(SkillScriptTest, LoadStartsFromEmptyMaps)
{
    ASSERT_TRUE(mSkills.Load()) << mSkills.GetLoadError();
    Write("SkillList_Class.txt", "");
    // The second load repeats every id of the first. Without clearing, it would stop at a repeated
    // skill.
    ASSERT_TRUE(mSkills.Load()) << mSkills.GetLoadError();
    // The class rows of the first load must be gone, although the new file has none to replace
    // them.
    EXPECT_EQ(mSkills.GetSkillClassList(101), nullptr);
    // Still 3 steps and not 6, so the steps were rebuilt and not added to the old ones.
    EXPECT_EQ(mSkills.GetPlayerSkill(101)->mStepCount, 3);
}
} // namespace
