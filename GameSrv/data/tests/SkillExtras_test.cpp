// Community skills, item mixing, tutorial skills and the drama keywords.
#include <gtest/gtest.h>

#include "GameSrv/data/CommunitySkillScript.h"
#include "GameSrv/data/DramaturgyLexer.h"
#include "GameSrv/data/ItemMixScript.h"
#include "GameSrv/data/TutorialSkillScript.h"
#include "TableFixture.h"

namespace
{
using SkillExtrasTest = TableFixture;

// 9 columns, three ingredient triples, columns 19 and 20.
std::string Recipe(unsigned id, unsigned level, unsigned group)
{
    // The id stands in column 7 and the group in column 9. The third product is all zeros, and the
    // text ends without a separator, so a caller can append further pairs or a line break.
    return "1 " + std::to_string(level) + " 40 0 0 0 " + std::to_string(id) + " 0 " + std::to_string(group) +
           " 301 2 0 302 1 0 0 0 0 5000 0";
}

TEST_F(SkillExtrasTest, CommunitySkillRows)
{
    // A full row has 18 tokens, the last six being the durations. The 17-token case below is
    // therefore one short and must fail instead of loading with a missing duration.
    const std::string row = "7 1 0 0 0 0 0 0 0 0 0 0 100 200 300 400 500 600\n";
    struct Case
    {
        std::string text;
        bool loads;
    } cases[] = {
        {row, true},
        {row + row, false},                                    // repeated id
        {row + "8 1 0 0 0 0 0 0 0 0 0 0 1 2 3 4 5", false},    // 17 tokens at the end
        {"", true},
    };
    // A new table for each case keeps ids of an earlier case from counting as repeated.
    for (const Case& c : cases)
    {
        Write("CommunitySkillList.txt", c.text);
        cCommunitySkillScript table;
        EXPECT_EQ(table.Load(), c.loads) << c.text << table.GetLoadError();
    }
    cCommunitySkillScript table;
    Write("CommunitySkillList.txt", row);
    ASSERT_TRUE(table.Load());
    ASSERT_NE(table.Find(7), nullptr);
    EXPECT_EQ(table.Find(7)->mEnabled, 1);
    EXPECT_FLOAT_EQ(table.Find(7)->mDurations[5], 600.0f);
    EXPECT_EQ(table.Find(8), nullptr);
}

// The section word is matched without regard to case. A different first word gives an empty
// success, while a file without any token is a failure, so callers cannot treat the two alike.
TEST_F(SkillExtrasTest, ItemMixSectionWords)
{
    struct Case
    {
        std::string text;
        bool loads;
        size_t recipes;
    } cases[] = {
        {"recipe " + Recipe(10, 1, 0), true, 0},                       // first token is not "mix": empty success
        {"MIX " + Recipe(10, 1, 0) + "\nMix " + Recipe(11, 1, 0), true, 2},
        {"// only a comment\n", false, 0},
        {"", false, 0},
        {"mix " + Recipe(10, 1, 0) + "\nmix " + Recipe(10, 1, 0), false, 1},  // repeated id
        {"mix " + Recipe(10, 1, 0) + " 77", false, 1},                          // pair cut short
        {"mix 1 2 3", false, 0},                                                // recipe cut short
    };
    for (const Case& c : cases)
    {
        Write("item_mixed.txt", c.text);
        cItemMixScript table;
        EXPECT_EQ(table.Load(), c.loads) << c.text;
        if (c.loads)
        {
            EXPECT_EQ(table.GetCount(), c.recipes) << c.text;
        }
    }
}

TEST_F(SkillExtrasTest, ItemMixGroupsAndPairs)
{
    // The tail "900 1 mixx 2" is read as the pairs (900, 1) and (mixx, 2). Text in a number column
    // becomes 0, which gives the second pair the value 0 and the byte 2.
    Write("item_mixed.txt", "mix " + Recipe(10, 5, 3) + " 900 1 mixx 2\nmix " + Recipe(11, 9, 3) + "\nmix " +
                                Recipe(12, 2, 259));
    cItemMixScript table;
    ASSERT_TRUE(table.Load()) << table.GetLoadError();
    const ItemMixRecord* first = table.FindRecipe(10);
    ASSERT_NE(first, nullptr);
    // A misspelled section word is a value of the recipe before it.
    ASSERT_EQ(first->mPairs.size(), 2u);
    EXPECT_EQ(first->mPairs[0].mValue, 900u);
    EXPECT_EQ(first->mPairs[1].mValue, 0u);
    EXPECT_EQ(first->mPairs[1].mByte, 2);
    // The correctly spelled "mix" that follows ends recipe 11, so it gets no pairs.
    EXPECT_TRUE(table.FindRecipe(11)->mPairs.empty());
    EXPECT_EQ(first->mProducts[1].mItemId, 302u);
    EXPECT_EQ(first->mCraftTime, 5000u);
    const ItemMixGroupRecord* group = table.FindGroup(3);
    ASSERT_NE(group, nullptr);
    // The group keeps the highest level among its recipes, here the 9 out of 5, 9 and 2, wherever
    // that recipe stands in the file.
    EXPECT_EQ(group->mMaxLevel, 9);
    // Group 259 is cut to 3.
    ASSERT_EQ(group->mMembers.size(), 3u);
    // Members follow the file order, and a recipe below the highest level is still a member.
    EXPECT_EQ(group->mMembers[2].mRecipeId, 12u);
}

TEST_F(SkillExtrasTest, TutorialSkillsKeepFileOrder)
{
    // Skill 30 stands here twice on purpose: rows are kept as a list, so a repeated index is
    // neither refused nor merged. The level is stored in 8 bits, and 300 - 256 leaves 44.
    Write("TutorialSkillList.txt", "30 1\n10 2\n30 300\n");
    cTutorialSkillScript table;
    ASSERT_TRUE(table.Load());
    ASSERT_EQ(table.GetSkills().size(), 3u);
    EXPECT_EQ(table.GetSkills()[0].mSkillIndex, 30u);
    EXPECT_EQ(table.GetSkills()[1].mSkillIndex, 10u);
    EXPECT_EQ(table.GetSkills()[2].mLevel, 44);  // 300 in a u8 column
    // The second row lacks its level, and a row cut short fails the whole load.
    Write("TutorialSkillList.txt", "30 1\n10");
    cTutorialSkillScript broken;
    EXPECT_FALSE(broken.Load());
    Remove("TutorialSkillList.txt");
    EXPECT_FALSE(broken.Load());
}

// "Header" is a keyword, but "header" in small letters comes back as a plain identifier.
TEST(DramaturgyLexerTest, KeywordsMatchTheirCase)
{
    const std::string text = "Header actionEx fadeout header\n";
    cDramaturgyLexer lexer(text.data(), static_cast<uint32_t>(text.size()));
    LexerToken token;
    EXPECT_EQ(lexer.GetToken(token), DRAMA_HEADER);
    EXPECT_EQ(lexer.GetToken(token), DRAMA_ACTIONEX);
    EXPECT_EQ(lexer.GetToken(token), DRAMA_FADEOUT);
    EXPECT_EQ(lexer.GetToken(token), TOKEN_IDENTIFIER);
}
} // namespace

TEST(ItemMixDraw, TheDrawFallsByTheProductsWeights)
{
    // Products weighing 10, 30 and 60: a draw taken per million modulo 100.
    ItemMixRecord recipe{};
    // The weights add up to the bounds 10, 40 and 100, and the first bound above r names the
    // product. So r 9 gives product 0, r 10 to 39 product 1 and r 40 to 99 product 2.
    recipe.mProducts[0] = {501, 1, 10};
    recipe.mProducts[1] = {502, 1, 30};
    recipe.mProducts[2] = {503, 1, 60};
    const struct
    {
        double draw;
        std::size_t product;
    } cases[] = {
        {0.0, 0},        {0.000009, 0}, // r 9
        {0.000010, 1},   {0.000039, 1}, // r 10 and 39
        {0.000040, 2},   {0.000099, 2}, // r 40 and 99
        {0.000100, 0},                  // r 100 is 0 again
        {0.999999, 2},                  // r 99
    };
    // The result is an index into mProducts, not an item id.
    for (const auto& c : cases)
        EXPECT_EQ(ChooseMixProduct(recipe, c.draw), c.product) << c.draw;
}

TEST(ItemMixDraw, ProductsEndAtTheFirstWithoutAnItemOrUnitsAndWeightlessOnesMakeNothing)
{
    ItemMixRecord recipe{};
    recipe.mProducts[0] = {501, 2, 0};
    recipe.mProducts[1] = {502, 1, 0};
    // The count looks at item and units only, so products of weight 0 are still counted.
    EXPECT_EQ(MixProductCount(recipe), 2u);
    // Every weight 0: nothing to draw from, never a division by the sum.
    EXPECT_EQ(ChooseMixProduct(recipe, 0.5), MIX_PRODUCTS);
    recipe.mProducts[1].mWeight = 5;
    // The draw is 500000 modulo 5, which is 0. Product 0 has no weight and so covers no value of
    // r, not even 0; product 1 takes it.
    EXPECT_EQ(ChooseMixProduct(recipe, 0.5), 1u);
    // A product without units ends the list: the third is never drawn.
    recipe.mProducts[1] = {502, 0, 5};
    recipe.mProducts[2] = {503, 1, 5};
    EXPECT_EQ(MixProductCount(recipe), 1u);
    // MIX_PRODUCTS, one past the last index, means that nothing was chosen. Callers must check for
    // it before indexing.
    EXPECT_EQ(ChooseMixProduct(ItemMixRecord{}, 0.5), MIX_PRODUCTS);
}

TEST_F(SkillExtrasTest, ARecipeRowNamesItsTypeThresholdsProductsCoolTimeAndMaterials)
{
    // After the word "mix" come 20 fixed columns, then pairs up to the next section word or the
    // end. The id 7300 is column 7, the group 73 column 9, and the products start at column 10.
    Write("item_mixed.txt", "mix 2 1 10 30 50 70 7300 7341 73 7341 1 10 7342 1 30 0 0 0 1000 600000 7331 2 7332 1");
    cItemMixScript table;
    ASSERT_TRUE(table.Load()) << table.GetLoadError();
    const ItemMixRecord* recipe = table.FindRecipe(7300);
    ASSERT_NE(recipe, nullptr);
    EXPECT_EQ(recipe->mMakeSkill, 2);
    EXPECT_EQ(recipe->mRequiredLevel, 1);
    EXPECT_EQ(recipe->mRequiredPoints, 10);
    EXPECT_EQ(recipe->mGainThresholds[2], 70);
    // The third triple is all zeros and so ends the product list at two.
    EXPECT_EQ(MixProductCount(*recipe), 2u);
    EXPECT_EQ(recipe->mProducts[1].mWeight, 30);
    EXPECT_EQ(recipe->mCraftTime, 1000u);
    EXPECT_EQ(recipe->mCoolTime, 600000u);
    ASSERT_EQ(recipe->mPairs.size(), 2u);
    EXPECT_EQ(recipe->mPairs[1].mValue, 7332u);
    EXPECT_EQ(recipe->mPairs[1].mByte, 1);
    EXPECT_EQ(table.FindGroup(73)->mMembers.at(0).mValue1, 2);
}
