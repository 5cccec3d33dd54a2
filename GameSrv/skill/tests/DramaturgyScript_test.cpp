// The skill timing tables: the blow, the projectile and the hits of a drama file, the lines read over, malformed
// files, and the player list's rows by class and weapon kind.
#include "GameSrv/skill/DramaturgyScript.h"

#include <gtest/gtest.h>

#include "GameSrv/data/tests/TableFixture.h"

namespace
{
// Checks the drama parser on text held in memory, then the player list on files written through
// the table fixture. ParseDrama reports malformed text by its return value and leaves the state
// empty when no Activity block gives timings. Load reads the list and the drama files it names,
// and GetPlayerDramaState picks one by skill, weapon kind, class group and variant. The files
// differ in active time, so that number tells which one was chosen.
TEST(DramaturgyScriptTest, TheBlowTheProjectileAndTheHitsInTimeOrder)
{
    std::optional<DramaState> state;
    ASSERT_TRUE(cDramaturgyScript::ParseDrama(R"(
        Header { type 1 effect 1 0.5 0.5 0.5 1.0 "fx.eft" sound 2 "hit.wav" }
        -- comments are read over
        Casting { animation 3 action 0.1 0.2 1 2 3 "cast.ani" 1.0 1.0 1.0 }
        Activity {
            bullet 500 0 900.0 1 "arrow.mdl" 1.0 1.0 1.0 "trail.tex"
            damage 300 60
            damage 100 20
            damage 100 20
            soundplay 0.5 1 2
        }
        Apply { crash 1 2 "boom.eft" 1.0 1.0 1.0 }
    )", state));
    ASSERT_TRUE(state);
    // The first number of the bullet line becomes the active time, the third the speed.
    EXPECT_EQ(500u, state->activeTime);
    EXPECT_EQ(1u, state->bullet);
    EXPECT_FLOAT_EQ(900.0f, state->bulletSpeed);
    // The lines come as 300, 100, 100 and are sorted by time; the equal pair is kept as two hits.
    // The second number is a percentage, so 60 becomes a rate of 0.6.
    ASSERT_EQ(3u, state->hits.size());
    EXPECT_EQ(100u, state->hits[0].time);
    EXPECT_EQ(100u, state->hits[1].time);
    EXPECT_EQ(300u, state->hits[2].time);
    EXPECT_FLOAT_EQ(0.6f, state->hits[2].rate);
}

TEST(DramaturgyScriptTest, FilesWithoutActivityOrMalformed)
{
    struct Case
    {
        const char* text;
        bool parses;
        bool hasState;
    };
    const Case cases[] = {
        {"", true, false},
        {"Header { type 1 }", true, false},
        {"Activity { active 250 }", true, true},
        {"Activity { shake 1 }", false, false},
        {"Activity { fadeout 1 }", false, false},
        {"Activity active 250", false, false},
        {"Header { active 250 }", false, false}, // a timing line is no header line
        {"Unknown { }", false, false},
        {"Activity { active 250", true, true}, // the block ends with the file
    };
    for (const Case& c : cases)
    {
        std::optional<DramaState> state;
        EXPECT_EQ(c.parses, cDramaturgyScript::ParseDrama(c.text, state)) << c.text;
        // After a failed parse the state is not checked, so callers should not rely on it.
        if (c.parses)
        {
            EXPECT_EQ(c.hasState, state.has_value()) << c.text;
        }
    }
}

class DramaListTest : public TableFixture
{
};

TEST_F(DramaListTest, ARowGivesEachClassItsFileAndNoneLeavesOneOut)
{
    // The six columns run by class group, then variant: column = group * 2 + variant. Group 1,
    // variant 1 is therefore the fourth, None in the first row.
    Write("PlayerDramaFileList.txt", R"(201 1 "a.txt" "b.txt" "c.txt" None "e.txt" "f.txt"
                                         201 2 "a.txt" None None None None "broken.txt")");
    Write("a.txt", "Activity { active 100 }");
    Write("b.txt", "Activity { active 200 }");
    Write("c.txt", "Activity { active 300 }");
    Write("e.txt", "Activity { active 500 }");
    Write("f.txt", "Activity { active 600 }");
    // A malformed drama file leaves its own slot empty, and Load still succeeds.
    Write("broken.txt", "Activity { shake }");
    cDramaturgyScript dramas;
    ASSERT_TRUE(dramas.Load());
    struct Case
    {
        std::uint16_t weapon;
        std::uint8_t group;
        std::uint8_t variant;
        std::uint32_t activeTime; // 0: none
    };
    const Case cases[] = {
        {1, 0, 0, 100}, {1, 0, 1, 200}, {1, 1, 0, 300}, {1, 1, 1, 0}, {1, 2, 0, 500},
        {1, 2, 1, 600}, // class group 2, variant 1: the sixth column
        {9, 2, 1, 600}, // weapon kind 9 reads as 1
        {2, 0, 0, 100}, {2, 2, 1, 0}, {3, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        const DramaState* state = dramas.GetPlayerDramaState(201, c.weapon, c.group, c.variant);
        // No file here has an active time of 0, so 0 can stand for a missing state. Weapon kind 3
        // gives none: it has no row and, unlike 9, does not fall back to kind 1.
        EXPECT_EQ(c.activeTime, state ? state->activeTime : 0u) << c.weapon << " " << int(c.group) << int(c.variant);
    }
    EXPECT_EQ(nullptr, dramas.GetPlayerDramaState(202, 1, 0, 0));
}

TEST_F(DramaListTest, AMissingOrMalformedListFails)
{
    cDramaturgyScript dramas;
    // No list has been written yet, so this is the missing file; the same object is then loaded
    // again with a malformed one.
    EXPECT_FALSE(dramas.Load());
    Write("PlayerDramaFileList.txt", "abc 1");
    EXPECT_FALSE(dramas.Load());
}
} // namespace
