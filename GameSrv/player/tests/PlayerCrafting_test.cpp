// The crafting rules that need no world: which slot a book teaches and at what level, and the experience a step
// leaves.
#include <gtest/gtest.h>

#include "GameSrv/data/ItemMixScript.h"
#include "GameSrv/player/PlayerCrafting.h"
#include "GameSrv/protocol/PlayerProtocol.h"

namespace
{
constexpr std::uint8_t SMITH = 1, ALCHEMY = 2;

TEST(CraftingBooks, ABookTeachesTheNextLevelOfItsTypeOnly)
{
    const struct
    {
        MakeSkillSlot slots[MAKE_SKILL_SLOTS];
        std::uint16_t open;
        std::uint8_t type;
        std::uint8_t bookLevel;
        eMakeSkillLearn code;
        std::uint8_t slot;
    } cases[] = {
        {{{SMITH, 0, 0}, {}}, 1, SMITH, 1, eMakeSkillLearn::Done, 0},        // the next level passes
        {{{SMITH, 0, 0}, {}}, 1, SMITH, 2, eMakeSkillLearn::LevelGap, 0},    // a level skipped: 7
        {{{SMITH, 0, 0}, {}}, 1, SMITH, 0, eMakeSkillLearn::Known, 0},       // the level held: 6
        {{{SMITH, 2, 0}, {}}, 1, SMITH, 1, eMakeSkillLearn::Known, 0},       // below it: 6
        {{{SMITH, 0, 0}, {}}, 1, ALCHEMY, 0, eMakeSkillLearn::SlotTaken, 0}, // one slot open, a second type: 5
        {{{}, {}}, 1, ALCHEMY, 0, eMakeSkillLearn::Done, 0},                 // an empty slot takes level 0
        {{{}, {}}, 1, ALCHEMY, 1, eMakeSkillLearn::LevelGap, 0},             // and no higher
        {{{SMITH, 0, 0}, {}}, 2, ALCHEMY, 0, eMakeSkillLearn::Done, 1},      // two open: the second slot
        {{{}, {ALCHEMY, 1, 0}}, 2, ALCHEMY, 2, eMakeSkillLearn::Done, 1},    // the slot holding the type
        {{{SMITH, 0, 0}, {ALCHEMY, 0, 0}}, 2, 3, 0, eMakeSkillLearn::SlotTaken, 1},
    };
    for (const auto& c : cases)
    {
        std::uint8_t slot = 9;
        EXPECT_EQ(ChooseBookSlot(c.slots, c.open, c.type, c.bookLevel, slot), c.code)
            << int{c.type} << " level " << int{c.bookLevel};
        if (c.code == eMakeSkillLearn::Done || c.code == eMakeSkillLearn::Known || c.code == eMakeSkillLearn::LevelGap)
            EXPECT_EQ(slot, c.slot);
    }
}

TEST(CraftingSteps, AStepGainsByTheRecipesBandsUpToTheLevelsCap)
{
    ItemMixRecord recipe{};
    recipe.mRequiredPoints = 20;
    recipe.mGainThresholds[0] = 100;
    recipe.mGainThresholds[1] = 198;
    recipe.mGainThresholds[2] = 400;
    const struct
    {
        std::uint32_t exp;
        std::uint8_t level;
        std::uint32_t after;
    } cases[] = {
        {19, 1, 19},   // below the required experience: nothing
        {20, 1, 23},   // first band: +3
        {99, 1, 102},
        {100, 1, 102}, // second band: +2
        {198, 1, 199}, // third band: +1
        {199, 1, 200}, // +1 held at level 1's cap of 200
        {199, 2, 200},
        {200, 1, 200}, // at the cap
        {319, 2, 320},
        {400, 3, 400}, // past the last threshold: nothing
        {69, 0, 70},   // level 0's cap of 70
    };
    for (const auto& c : cases)
        EXPECT_EQ(MixStepExp(c.exp, c.level, recipe), c.after) << c.exp << " at level " << int{c.level};
    // Level 1's cap stops a +2 step at 199: 200, not 201.
    recipe.mGainThresholds[1] = 300;
    EXPECT_EQ(MixStepExp(199, 1, recipe), 200u);
}
} // namespace
