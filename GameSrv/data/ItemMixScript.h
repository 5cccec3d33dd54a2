#pragma once
// Item mixing recipes of the crafting system, and their groups: what a recipe asks of the make skill, the products
// it may make (drawn by weight), the step's duration, its cool time and the materials a step consumes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"

class cTableReader;

inline constexpr std::size_t MIX_PRODUCTS = 3;

// A material a step consumes: the item index and its units.
struct ItemMixPair
{
    uint32_t mValue;
    uint8_t mByte;
};

// A product a step may make: the item index (0 ends the list), its units and its weight in the draw.
struct ItemMixProduct
{
    uint32_t mItemId;
    uint8_t mCount;
    uint16_t mWeight;
};

struct ItemMixRecord
{
    uint32_t mId;              // column 7
    uint8_t mMakeSkill;        // the make-skill type that crafts it
    uint8_t mRequiredLevel;    // make-skill level
    uint16_t mRequiredPoints;  // make-skill experience; the first threshold of the gain
    uint16_t mGainThresholds[3];
    uint32_t mValue8;
    uint32_t mGroup;           // low 8 bits of column 9
    ItemMixProduct mProducts[MIX_PRODUCTS];
    uint32_t mCraftTime;       // ms a step takes
    uint32_t mCoolTime;        // ms before the recipe may start again, 0 none
    std::vector<ItemMixPair> mPairs;  // the materials
};

struct ItemMixMember
{
    uint32_t mRecipeId;
    uint8_t mValue1;  // the recipe's make-skill type
};

struct ItemMixGroupRecord
{
    uint8_t mMaxLevel;
    uint32_t mMaxPoints;
    std::vector<ItemMixMember> mMembers;  // file order
};

// The products a step draws from: those before the first with item index 0 or no units.
std::size_t MixProductCount(const ItemMixRecord& recipe);
// The product a draw in [0, 1) makes: the draw taken per million modulo the weights' sum, the first product whose
// running sum exceeds it. None (MIX_PRODUCTS) without products or when every weight is 0.
std::size_t ChooseMixProduct(const ItemMixRecord& recipe, double draw);

class cItemMixScript : public cScriptError, public tSingleInstance<cItemMixScript>
{
public:
    cItemMixScript();
    ~cItemMixScript();
    cItemMixScript(const cItemMixScript&) = delete;
    cItemMixScript& operator=(const cItemMixScript&) = delete;

    bool Load();
    void Release();

    const ItemMixRecord* FindRecipe(uint32_t id) const;
    const ItemMixGroupRecord* FindGroup(uint8_t group) const;
    size_t GetCount() const { return mRecipes.size(); }
    const std::unordered_map<uint32_t, std::unique_ptr<ItemMixRecord>>& GetRecipeMap() const { return mRecipes; }

private:
    bool Parse(const char* path);
    bool Read(cTableReader& reader);
    static bool ReadRecipe(cTableReader& reader, ItemMixRecord& recipe);
    void AddToGroup(const ItemMixRecord& recipe);

    std::unordered_map<uint32_t, std::unique_ptr<ItemMixRecord>> mRecipes;
    std::unordered_map<uint32_t, std::unique_ptr<ItemMixGroupRecord>> mGroups;
};

#define ITEMMIXSCRIPT cItemMixScript::GetInstance()
