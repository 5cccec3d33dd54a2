#pragma once
// Item mixing recipes of the crafting system, and their groups.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"

class cTableReader;

struct ItemMixPair
{
    uint32_t mValue;
    uint8_t mByte;
};

struct ItemMixRecord
{
    uint32_t mId;              // column 7
    uint8_t mValue1;
    uint8_t mRequiredLevel;    // make-skill level
    uint16_t mRequiredPoints;  // make-skill points
    uint16_t mValue4;
    uint16_t mValue5;
    uint16_t mValue6;
    uint32_t mValue8;
    uint32_t mGroup;           // low 8 bits of column 9
    uint32_t mIngredientIds[3];
    uint8_t mIngredientCounts[3];
    uint16_t mIngredientValues[3];
    uint32_t mCraftTime;       // ms
    uint32_t mValue20;
    std::vector<ItemMixPair> mPairs;
};

struct ItemMixMember
{
    uint32_t mRecipeId;
    uint8_t mValue1;
};

struct ItemMixGroupRecord
{
    uint8_t mMaxLevel;
    uint32_t mMaxPoints;
    std::vector<ItemMixMember> mMembers;  // file order
};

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
