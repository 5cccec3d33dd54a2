// The crafting rules: which slot a book teaches and at what level, the experience a step leaves, a group's answer
// read no further than its record, and the cool times kept in milliseconds from the load to the logout's save.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/ItemMixScript.h"
#include "GameSrv/db/MakeSkillRecords.h"
#include "GameSrv/player/PlayerCrafting.h"
#include "GameSrv/player/tests/PlayerTestKit.h"
#include "GameSrv/player/tests/StatusTables.h"
#include "GameSrv/protocol/CheatProtocol.h"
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
        {
            EXPECT_EQ(slot, c.slot);
        }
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
using CraftingAnswers = PlayerOnGridTest;

TEST_F(CraftingAnswers, AGroupsAnswerLearnsNoMoreEntriesThanItsRecordHolds)
{
    PlayerProgress progress = player.Character().GetProgress();
    progress.makeSkill[0] = {SMITH, 0, 0};
    player.Character().SetProgress(progress);
    auto record = std::make_unique<sRecipeInsertListRecord>();
    for (std::uint32_t i = 0; i < RECIPE_LIST_MAX_ENTRIES; ++i)
        record->entries[i] = {500 + i, SMITH, 0, 0, {}};
    // A count beyond the record's entries, as a damaged answer could carry it.
    record->count = 0xFFFFFFFF;
    player.Crafting().RecipeListInserted(*record, true);
    const auto sent = SentTo(41, NM_MAKESKILL, NM_MAKESKILL_RECIPE_RESULT);
    ASSERT_EQ(sent.size(), 1u);
    MsgRecipesLearned head{};
    std::memcpy(&head, sent[0].data(), sizeof(head));
    EXPECT_EQ(std::uint32_t{head.count}, RECIPE_LIST_MAX_ENTRIES);
    EXPECT_EQ(sent[0].size(), sizeof(MsgRecipesLearned) + RECIPE_LIST_MAX_ENTRIES * sizeof(RecipeLearnedEntry));
    // What was learned is listed, cool times none.
    sends.sent.clear();
    player.Crafting().SendRecipeLists();
    const auto list = SentTo(41, NM_MAKESKILL, NM_MAKESKILL_RECIPES1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].size(), sizeof(MsgRecipeList) + RECIPE_LIST_MAX_ENTRIES * sizeof(RecipeListEntry));
}

TEST_F(CraftingAnswers, CoolTimesAreKeptInMillisecondsFromTheLoadToTheSave)
{
    PlayerProgress progress = player.Character().GetProgress();
    progress.makeSkill[1] = {ALCHEMY, 0, 0};
    player.Character().SetProgress(progress);
    const MakeSkillRecipeRow rows[] = {{ALCHEMY, {}, 7302, 59999}, {ALCHEMY, {}, 7303, 0}, {SMITH, {}, 7300, 5000}};
    player.Crafting().Load(rows);
    EXPECT_TRUE(Logged("cPlayer::InitMakeSkill pTable->mMakeSkill[7][i:2][DB-MakeSkill:1][hero-MakeSkill1:0]"
                       "[hero-MakeSkill2:2][rowCount:3] != ERROR"));
    now += 999;
    const std::vector<RecipeCoolTimeEntry> left = player.Crafting().CoolTimesLeft();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].firstKey, ALCHEMY);
    EXPECT_EQ(left[0].secondKey, 7302);
    EXPECT_EQ(left[0].coolTime, 59000u);
    now += 59000;
    EXPECT_TRUE(player.Crafting().CoolTimesLeft().empty());
}
} // namespace

namespace
{
TEST(CraftingLevels, TheExperienceMakesTheLevel)
{
    const std::pair<std::uint32_t, std::uint8_t> cases[] = {{0, 0},   {69, 0},  {70, 1},  {199, 1},
                                                            {200, 2}, {319, 2}, {320, 3}, {450, 3}};
    for (const auto& [exp, level] : cases)
        EXPECT_EQ(MakeSkillLevelOf(exp), level) << exp;
}

TEST_F(CraftingAnswers, AGameMastersGrantIsRefusedOutsideItsRangeAndSetsTheSlotOnceStored)
{
    PlayerProgress progress = player.Character().GetProgress();
    progress.makeSkill[0] = {SMITH, 1, 100};
    player.Character().SetProgress(progress);
    const struct
    {
        std::uint8_t type;
        std::uint16_t exp;
        eCheatMakeSkill code;
    } cases[] = {
        {0, 100, eCheatMakeSkill::Refused},     {SMITH, 0, eCheatMakeSkill::Refused},
        {SMITH, 451, eCheatMakeSkill::Refused}, {ALCHEMY, 100, eCheatMakeSkill::NotHeld},
        {SMITH, 99, eCheatMakeSkill::Lower},
    };
    for (const auto& c : cases)
        EXPECT_EQ(player.Crafting().CheatMakeSkill(c.type, c.exp), c.code) << int{c.type} << " " << c.exp;

    sGMRecipeListRecord record{};
    record.type = SMITH;
    record.level = 2;
    record.exp = 250;
    record.count = 2;
    record.recipes[0] = 7300;
    record.recipes[1] = 7301;
    player.Crafting().CheatMakeSkillStored(record, true);
    EXPECT_EQ(player.Character().GetProgress().makeSkill[0].level, 2);
    EXPECT_EQ(player.Character().GetProgress().makeSkill[0].value, 250u);
    const auto sent = SentTo(41, NM_CHEAT, NM_CHEAT_MAKESKILL_DONE);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), sizeof(MsgCheatMakeSkillDone) + 2 * sizeof(std::uint32_t));
    // A failed grant changes nothing and is answered as refused.
    record.exp = 300;
    player.Crafting().CheatMakeSkillStored(record, false);
    EXPECT_EQ(player.Character().GetProgress().makeSkill[0].value, 250u);
    ASSERT_EQ(SentTo(41, NM_CHEAT, NM_CHEAT_MAKESKILL_DONE).size(), 2u);
}
} // namespace

namespace
{
// Recipe 1 of the smith makes two ingots (at most three held) of one ore; the recipe table is read from a working
// directory of the test's own.
class CraftingLimits : public PlayerWithViewerTest
{
protected:
    static constexpr std::uint32_t ORE = 30002, INGOT = 30006;

    void SetUp() override
    {
        PlayerWithViewerTest::SetUp();
        statusTables.Load();
        ASSERT_TRUE(items.AllocItemDefine(2));
        for (const auto& [define, id, limit] : {std::tuple{1u, ORE, 0}, std::tuple{2u, INGOT, 3}})
        {
            ItemDefineRow row{};
            row.mIdx = define;
            row.mItemId = id;
            row.mType = 4;
            row.mStackLimit = 10;
            row.mValue175 = limit;
            ASSERT_TRUE(items.InsertItemDefine(row));
        }
        const std::filesystem::path resource = folder.Path() / "script" / "resource";
        std::filesystem::create_directories(resource);
        std::ofstream(resource / "item_mixed.txt") << "mix\t1\t0\t0\t0\t0\t0\t1\t0\t1\t30006\t2\t1\t0\t0\t0\t0\t0\t0\t"
                                                      "1000\t0\t30002\t1\n";
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
        const bool loaded = recipes.Load();
        std::filesystem::current_path(previous);
        ASSERT_TRUE(loaded) << recipes.GetLoadError();

        player.Experience().SetJob(1000);
        player.Character().SetLevel(1);
        PlayerProgress progress{};
        progress.backEnd = inventory::BAG_END_FIRST;
        progress.warehouseEnd = inventory::WAREHOUSE_END_FIRST;
        progress.makeSkill[0] = {SMITH, 0, 0};
        player.Character().SetProgress(progress);
        const MakeSkillRecipeRow learned[] = {{SMITH, {}, 1, 0}};
        player.Crafting().Load(learned);
    }
    void Put(std::uint32_t itemId, std::uint16_t slot, std::int16_t count)
    {
        std::int32_t placed = 0;
        ASSERT_NE(player.Inventory().Put(*items.FindItemDefine(itemId), slot, count, placed), nullptr);
    }
    // The end codes the viewer saw.
    std::vector<std::uint32_t> EndCodes() const
    {
        std::vector<std::uint32_t> codes;
        for (const auto& payload : SentTo(42, NM_MAKESKILL, NM_MAKESKILL_MIX_END))
        {
            MsgItemMixEnd end{};
            std::memcpy(&end, payload.data(), sizeof(end));
            const std::uint32_t code = end.code; // copied out of the packed record
            codes.push_back(code);
        }
        return codes;
    }

    cTestStatusTables statusTables;
    cItemManager items;
    cTempFolder folder{"nyra_crafting"};
    cItemMixScript recipes;
};
} // namespace

TEST_F(CraftingLimits, NoCraftingStartsAtTheCarryLimit)
{
    // No status computed: a carry limit of 0.
    EXPECT_EQ(player.Crafting().Start(SMITH, 1, 1), eItemMixStart::Busy);
    player.Combat().CalcPlayerStatusAll();
    EXPECT_EQ(player.Crafting().Start(SMITH, 1, 1), eItemMixStart::Done);
}

TEST_F(CraftingLimits, ThePossessionLimitCutsTheProductAndEndsCraftingWhenNothingIsLeft)
{
    player.Combat().CalcPlayerStatusAll();
    // Past the limit check a step goes on to its post, which finds no database here and fails.
    const struct
    {
        std::int16_t held; // ingots in the warehouse
        eItemMixEnd end;
    } cases[] = {{3, eItemMixEnd::Limit}, {2, eItemMixEnd::Failed}, {0, eItemMixEnd::Failed}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.held);
        player.Inventory().Reset();
        Put(ORE, 33, 5);
        if (c.held > 0)
            Put(INGOT, inventory::WAREHOUSE_FIRST, c.held);
        sends.sent.clear();
        ASSERT_EQ(player.Crafting().Start(SMITH, 1, 1), eItemMixStart::Done);
        player.Crafting().Step(now + 1000);
        EXPECT_EQ(EndCodes(), std::vector<std::uint32_t>{static_cast<std::uint32_t>(c.end)});
    }
}
