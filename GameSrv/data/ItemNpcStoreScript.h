#pragma once
// What each NPC sells: per store (the NPC number of the seller) up to seven tabs, each with a price rate, a
// purchase byte and its items.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"

class cKeywordReader;
class cLexer;
class cParser;

struct NpcStoreTab
{
    uint32_t mValue;
    uint32_t mPriceRate;   // percent of the item's NPC purchase price
    uint8_t mPurchaseByte; // passed with the purchase to the database request
    std::vector<uint32_t> mItems;  // item ids, file order
};

using NpcStore = std::vector<std::unique_ptr<NpcStoreTab>>;

class cItemNpcStoreScript : public cScriptError, public tSingleInstance<cItemNpcStoreScript>
{
public:
    static constexpr uint32_t kMaxTabs = 7;

    cItemNpcStoreScript();
    ~cItemNpcStoreScript();
    cItemNpcStoreScript(const cItemNpcStoreScript&) = delete;
    cItemNpcStoreScript& operator=(const cItemNpcStoreScript&) = delete;

    bool Load();

    const NpcStore* GetNpcStore(uint32_t storeId) const;
    static const NpcStoreTab* GetTab(const NpcStore* store, uint32_t tabIndex);
    static bool HasItem(const NpcStore* store, uint32_t tabIndex, uint32_t itemId);
    // What the NPC asks per unit for an item of this NPC purchase price.
    static uint32_t GetSellPrice(const NpcStoreTab& tab, int32_t purchasePrice);
    size_t GetCount() const { return mStores.size(); }
    const std::unordered_map<uint32_t, std::unique_ptr<NpcStore>>& GetStoreMap() const { return mStores; }

private:
    bool Read(cKeywordReader& reader);
    static bool ReadStore(cKeywordReader& reader, cLexer& lexer, cParser& parser, NpcStore& store);
    static bool ReadItems(cKeywordReader& reader, cLexer& lexer, cParser& parser, NpcStoreTab& tab);

    std::unordered_map<uint32_t, std::unique_ptr<NpcStore>> mStores;
};

#define ITEMNPCSTORESCRIPT cItemNpcStoreScript::GetInstance()
