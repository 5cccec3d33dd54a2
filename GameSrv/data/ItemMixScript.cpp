/*
 * Reads crafting recipes from a text file and answers lookups by recipe id and by group. Load
 * passes the text through Parse to Read, which builds one record after another: ReadRecipe fills
 * the fixed columns, AddToGroup updates the group summary, and the trailing material pairs follow.
 * A finished record moves into the recipe map, which owns it, so pointers from FindRecipe and
 * FindGroup end with Release. The two free functions at the end work on a single recipe and pick
 * the product of a step.
 */
#include "GameSrv/data/ItemMixScript.h"

#include <algorithm>

#include "GameSrv/data/CompareNoCase.h"
#include "GameSrv/data/FindOwnedRecord.h"
#include "GameSrv/data/TableReader.h"
#include "common/NumberParse.h"

cItemMixScript::cItemMixScript()
{
    RegisterInstance();
}

cItemMixScript::~cItemMixScript()
{
    Release();
}

bool cItemMixScript::Load()
{
    ClearLoadError();
    return Parse("./script/resource/item_mixed.txt");
}

void cItemMixScript::Release()
{
    mRecipes.clear();
    mGroups.clear();
}

bool cItemMixScript::Parse(const char* path)
{
    return LoadRows(path, [this](cTableReader& reader) { return Read(reader); });
}

bool cItemMixScript::Read(cTableReader& reader)
{
    std::string token;
    if (reader.AtEnd())
        return reader.Fail("no recipe");
    if (!reader.Token(token))
        return false;
    if (CompareNoCase(token, "mix") != 0)
        return true;  // a file without the section word holds no recipes

    bool more = true;  // a "mix" has been read and a recipe follows
    // Each pass reads one recipe, and EntriesUpTo sets the flag again according to whether it
    // stopped at another section word or at the end of the text.
    while (more)
    {
        auto recipe = std::make_unique<ItemMixRecord>();
        if (!ReadRecipe(reader, *recipe))
            return false;
        // Group 0 means the recipe belongs to no group.
        if (recipe->mGroup != 0)
            AddToGroup(*recipe);

        // Extra pairs up to the next "mix" or the end of the text.
        const bool pairsRead = reader.EntriesUpTo("mix", more, [&](const std::string& first) {
            // The pair's first token was already taken to compare it with the section word, so it
            // arrives as text and just the second number is still to be read.
            ItemMixPair pair{static_cast<uint32_t>(StrToLong(first.c_str(), nullptr, 10)), 0};
            if (!reader.Int(pair.mByte))
                return false;
            recipe->mPairs.push_back(pair);
            return true;
        });
        if (!pairsRead)
            return false;

        const uint32_t id = recipe->mId;
        // The record enters the map after its pairs are complete. A repeated id fails the whole
        // load, but recipes stored earlier remain in the map.
        if (!mRecipes.try_emplace(id, std::move(recipe)).second)
            return reader.Fail("recipe %u repeated", id);
    }
    return true;
}

bool cItemMixScript::ReadRecipe(cTableReader& reader, ItemMixRecord& recipe)
{
    uint32_t group;
    if (!reader.Int(recipe.mMakeSkill) || !reader.Int(recipe.mRequiredLevel) || !reader.Int(recipe.mRequiredPoints) ||
        !reader.Int(recipe.mGainThresholds[0]) || !reader.Int(recipe.mGainThresholds[1]) ||
        !reader.Int(recipe.mGainThresholds[2]) || !reader.Int(recipe.mId) || !reader.Int(recipe.mValue8) ||
        !reader.Int(group))
        return false;
    // Keeps the low 8 bits so that the key fits the uint8_t parameter of FindGroup: 300 becomes
    // 44, and 256 becomes 0, which is no group.
    recipe.mGroup = static_cast<uint8_t>(group);
    for (ItemMixProduct& product : recipe.mProducts)
    {
        if (!reader.Int(product.mItemId) || !reader.Int(product.mCount) || !reader.Int(product.mWeight))
            return false;
    }
    return reader.Int(recipe.mCraftTime) && reader.Int(recipe.mCoolTime);
}

// Keeps the highest level and the highest points over all members. The two maxima are independent
// and may come from different recipes.
void cItemMixScript::AddToGroup(const ItemMixRecord& recipe)
{
    auto& group = mGroups[recipe.mGroup];
    if (!group)
    {
        group = std::make_unique<ItemMixGroupRecord>();
        group->mMaxLevel = recipe.mRequiredLevel;
        group->mMaxPoints = recipe.mRequiredPoints;
    }
    group->mMaxLevel = std::max(group->mMaxLevel, recipe.mRequiredLevel);
    // The template argument is needed because the operands are uint32_t and uint16_t, from which
    // std::max can't deduce one type.
    group->mMaxPoints = std::max<uint32_t>(group->mMaxPoints, recipe.mRequiredPoints);
    group->mMembers.push_back({recipe.mId, recipe.mMakeSkill});
}

const ItemMixRecord* cItemMixScript::FindRecipe(uint32_t id) const
{
    return FindOwnedRecord(mRecipes, id);
}

const ItemMixGroupRecord* cItemMixScript::FindGroup(uint8_t group) const
{
    return FindOwnedRecord(mGroups, group);
}

std::size_t MixProductCount(const ItemMixRecord& recipe)
{
    std::size_t count = 0;
    // The bound is tested first, so a full list never reads past the array. A gap ends the list:
    // with ids 5, 0, 7 the count is 1.
    while (count < MIX_PRODUCTS && recipe.mProducts[count].mItemId != 0 && recipe.mProducts[count].mCount != 0)
        ++count;
    return count;
}

std::size_t ChooseMixProduct(const ItemMixRecord& recipe, double draw)
{
    const std::size_t count = MixProductCount(recipe);
    if (count == 0)
        return MIX_PRODUCTS;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += recipe.mProducts[i].mWeight;
    // Without weights there is nothing to draw from (and nothing to take the draw modulo).
    if (sum == 0)
        return MIX_PRODUCTS;
    // With weights 50, 30, 30 the sum is 110, and a draw of 0.5 gives 500000 % 110 = 50. The
    // running sums are 50, 80, 110, and the first above 50 is 80, so product 1 is chosen.
    const std::uint32_t r = static_cast<std::uint32_t>(draw * 1000000.0) % sum;
    std::uint32_t running = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        running += recipe.mProducts[i].mWeight;
        // The strict comparison gives each product as many values of r as its weight, so a product
        // of weight 0 is never chosen.
        if (running > r)
            return i;
    }
    // The last running sum equals sum and r is below it, so the loop has returned by now; this
    // line just gives every path a value.
    return count - 1;
}
