#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "GameSrv/data/ModeAgent.h"

namespace
{
bool Load(cModeAgent& agent, const std::string& text)
{
    return agent.LoadText(text.c_str(), static_cast<std::uint32_t>(text.size()));
}
} // namespace

TEST(ModeAgent, HeaderListsAndAModeWithItsRecords)
{
    cModeAgent agent;
    ASSERT_TRUE(Load(agent, "-- boss\nHeader {\n death 5\n death 7\n portal 3\n shutdoor 9\n effect 1 0.5 1 2 3 \"fx\"\n"
                            " sound 1 2\n antirotation\n deathmonster 11 12 13 14\n deathmonster 21 22 23 24\n}\n"
                            "Mode 1 {\n aggro\n applybuff 100 1\n speech 4 5\n modestate 2 3000\n"
                            " modechange 2 1 50 5 0\n useskill 7 8 300 1 2 3 4\n immune 6\n"
                            " applyaura 33 1 70000 2\n}\n"));
    EXPECT_EQ(agent.GetDeathList(), (std::vector<std::uint32_t>{5, 7}));
    EXPECT_EQ(agent.GetPortalList(), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(agent.GetDoorList(), (std::vector<std::uint32_t>{9}));
    ASSERT_EQ(agent.GetDeathMonsterList().size(), 2u);
    EXPECT_EQ(agent.GetDeathMonsterList()[1]->mSequence, 2u);
    EXPECT_EQ(agent.GetDeathMonsterList()[1]->mValue4, 24u);

    const cMode* mode = agent.GetMode(1);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->mModeId, 1);
    ASSERT_EQ(mode->mGeneral.size(), 4u); // aggro, buff, state, aura
    EXPECT_EQ(mode->mGeneral[0]->mKind, static_cast<std::uint32_t>(eMODE_AGGRO));
    const auto* buff = static_cast<const sModeBuff*>(mode->mGeneral[1].get());
    EXPECT_EQ(buff->mInfluenceIdx, 100u);
    EXPECT_EQ(buff->mRemove, 1);
    const auto* aura = static_cast<const sModeAura*>(mode->mGeneral[3].get());
    EXPECT_EQ(aura->mFlag, 1);
    EXPECT_EQ(aura->mValue, static_cast<std::uint16_t>(70000)); // cut to 16 bits
    EXPECT_EQ(aura->mRemove, 0); // a flag is 1 only for 1
    ASSERT_EQ(mode->mChanges.size(), 1u);
    EXPECT_EQ(mode->mChanges[0]->mTarget, 2u);
    EXPECT_EQ(mode->mChanges[0]->mConditions[1].kind, 5);
    ASSERT_EQ(mode->mSkills.size(), 1u);
    EXPECT_EQ(mode->mSkills[0]->mValue3, 300 & 0xFF); // cut to 8 bits
    EXPECT_EQ(mode->mSkills[0]->mConditions[1].value, 4u);
    ASSERT_EQ(mode->mImmunities.size(), 1u);
    EXPECT_TRUE(mode->mMarked.empty());
}

TEST(ModeAgent, GenerationSequencesAndTheMarkedList)
{
    cModeAgent agent;
    ASSERT_TRUE(Load(agent, "Mode 0 {\n genmonster 10 1 2 3 1 4 5\n genmonster 10 1 2 3 2 4 5\n"
                            " gengathering 1 1 0 0 0 0 0\n gengathering 2 1 0 0 1 0 0\n}\n"
                            "Mode 4 {\n gentotem 7 1 0 0 0 0 0 99\n callmonster 3 0 1000 5\n}\n"));
    const cMode* first = agent.GetMode(0);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->mGeneral.size(), 4u);
    const auto* timed = static_cast<const sModeGenMonster*>(first->mGeneral[0].get());
    EXPECT_EQ(timed->mSequence, 1u);
    EXPECT_EQ(timed->mTimed, 1);
    EXPECT_EQ(timed->mPattern, 5u);
    const auto* untimed = static_cast<const sModeGenMonster*>(first->mGeneral[1].get());
    EXPECT_EQ(untimed->mSequence, 2u);
    EXPECT_EQ(untimed->mTimed, 0);
    // Only the timed generations stand in the marked list.
    ASSERT_EQ(first->mMarked.size(), 2u);
    EXPECT_EQ(first->mMarked[0], first->mGeneral[0].get());
    EXPECT_EQ(first->mMarked[1], first->mGeneral[3].get());

    // Totems and gathering points share one counter over the whole file; calls have their own.
    const cMode* second = agent.GetMode(4);
    ASSERT_NE(second, nullptr);
    const auto* totem = static_cast<const sModeGenTotem*>(second->mGeneral[0].get());
    EXPECT_EQ(totem->mSequence, 3u);
    EXPECT_EQ(totem->mTotemValue, 99u);
    const auto* call = static_cast<const sCallMonster*>(second->mGeneral[1].get());
    EXPECT_EQ(call->mSequence, 1u);
    ASSERT_EQ(second->mMarked.size(), 1u); // every call is marked
    EXPECT_EQ(second->mMarked[0], call);
}

TEST(ModeAgent, RefusesWhatTheFileMayNotHold)
{
    const char* refused[] = {
        "Mode 3 { aggro }\nMode 3 { aggro }\n",  // a repeated mode id
        "Mode 1 { death 5 }\n",                  // a header keyword inside a mode
        "Header { applybuff 1 1 }\n",             // a mode keyword inside the header
        "Mode 1 { 42 }\n",                       // a number where a keyword belongs
        "Mode 1 aggro }\n",                      // no opening brace
        "Banner { }\n",                          // an unknown top-level word
        "Mode 1 { aggro @ }\n",                  // a character the scanner does not know
    };
    for (const char* text : refused)
    {
        cModeAgent agent;
        EXPECT_FALSE(Load(agent, text)) << text;
    }
}

TEST(ModeAgent, AFileMayEndWithoutItsLastBraceAndEmptyFilesLoad)
{
    cModeAgent agent;
    ASSERT_TRUE(Load(agent, "Mode 2 {\n aggro\n"));
    ASSERT_NE(agent.GetMode(2), nullptr);
    EXPECT_EQ(agent.GetMode(2)->mGeneral.size(), 1u);
    cModeAgent empty;
    EXPECT_TRUE(Load(empty, "-- nothing here\n\n"));
    EXPECT_EQ(empty.GetModeCount(), 0u);
    cModeAgent missing;
    EXPECT_FALSE(missing.Load(4242424));
}
