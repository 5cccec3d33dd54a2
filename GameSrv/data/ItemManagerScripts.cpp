// The item manager's text tables: item sets, disjoin results and internet-cafe items.
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/ItemNpcStoreScript.h"
#include "GameSrv/data/SkipColumns.h"
#include "GameSrv/data/TableReader.h"

namespace
{
constexpr const char* kTabSeparators = "\t\r\n";  // a space belongs to its field
// ReadPCItems checks this limit before it stores a pair, so it must not exceed the size of
// mPCValues.
constexpr uint32_t kPCValuePairs = 3;
} // namespace

// Loads the NPC store first, then three text tables in a fixed order. The && chain stops at the
// first table that fails, and what was loaded before it stays in place.
bool cItemManager::LoadItemScripts()
{
    ClearLoadError();
    mpNpcStore = std::make_unique<cItemNpcStoreScript>();
    if (!mpNpcStore->Load())
        return Fail(mpNpcStore->GetLoadError());
    // Clearing the pairs and the count together makes filling start at slot 0 again, and slots
    // that a shorter file doesn't reach stay zeroed.
    for (PCValuePair& pair : mPCValues)
        pair = {};
    mPCValueCount = 0;
    return LoadTable("./Script/Resource/Item_Set.txt", &cItemManager::ReadItemSet) &&
           LoadTable("./Script/Resource/item_disjointlist.txt", &cItemManager::ReadDisjointList) &&
           LoadTable("./Script/Resource/item_pc.txt", &cItemManager::ReadPCItems);
}

// Binds one of the Read methods below to this object and hands it to LoadRows with the tab
// separators, so that a text field may contain spaces.
bool cItemManager::LoadTable(const char* path, bool (cItemManager::*read)(cTableReader&))
{
    return LoadRows(path, [&](cTableReader& reader) { return (this->*read)(reader); }, kTabSeparators);
}

// Reads eight columns a row and ignores the third. Line ends separate fields just as tabs do, so
// the column count here has to match the file exactly.
bool cItemManager::ReadItemSet(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        uint32_t setId;
        uint32_t pieces;
        auto bonus = std::make_unique<ItemSetBonus>();
        if (!reader.Int(setId) || !reader.Int(pieces) || !SkipColumns(reader, 1) || !reader.Int(bonus->mTypeA) ||
            !reader.Real(bonus->mValueA) || !reader.Int(bonus->mTypeB) || !reader.Real(bonus->mValueB) ||
            !reader.Int(bonus->mActiveIdx))
            return false;
        // operator[] leaves a null pointer for a set seen for the first time, which the next step
        // replaces with an empty map.
        auto& set = mItemSets[setId];
        if (!set)
            set = std::make_unique<ItemSetMap>(50);
        set->try_emplace(pieces, std::move(bonus));  // the first row of a piece count stays
    }
    return true;
}

bool cItemManager::ReadDisjointList(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        uint32_t itemId;
        auto result = std::make_unique<DisjointResult>();
        if (!reader.Int(itemId) || !reader.Int(result->mItemId) || !reader.Int(result->mWeight) ||
            !reader.Int(result->mCount))
            return false;
        // Rows with the same item id collect in one list in file order, and repeated results are
        // kept as separate entries.
        auto& list = mDisjointLists[itemId];
        if (!list)
            list = std::make_unique<DisjointList>();
        list->push_back(std::move(result));
    }
    return true;
}

// The first column selects the row's layout: kind 1 has an item id and an ignored column, kind 2 a
// value and a byte. An unknown kind must fail, because the number of columns to pass over would
// not be known.
bool cItemManager::ReadPCItems(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        uint32_t kind;
        if (!reader.Int(kind))
            return false;
        if (kind == 1)
        {
            uint32_t itemId;
            if (!reader.Int(itemId) || !SkipColumns(reader, 1))
                return false;
            mPCItems.push_back({itemId, 1});
        }
        else if (kind == 2)
        {
            // The check comes before the write, so the index stays within 0..2; a fourth kind 2
            // row fails before its columns are read.
            if (mPCValueCount >= kPCValuePairs)
                return reader.Fail("more than %u value rows", kPCValuePairs);
            uint32_t value;
            uint8_t byte;
            if (!reader.Int(value) || !reader.Int(byte))
                return false;
            mPCValues[mPCValueCount++] = {value, byte};
        }
        else
        {
            return reader.Fail("row kind %u is neither 1 nor 2", kind);
        }
    }
    return true;
}
