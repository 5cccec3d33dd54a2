#pragma once
// Every static fact about items: the item tables that the game database sends at start-up, the item set,
// disjoin and internet-cafe text tables, and the NPC store table.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"
#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/data/ItemRows.h"
#include "GameSrv/data/ItemTable.h"

class cItemNpcStoreScript;
class cTableReader;

struct ItemCooltimeNode
{
    ItemCooltimeNode* mpNext;
    uint32_t mFirst; // group key
    uint32_t mSecond; // group duration in ms
    uint32_t mThird;
};

struct ItemCooltimeSlot
{
    uint32_t mIdx;
    ItemCooltimeNode* mpHead; // in the order the database returned the rows; none for an empty list
};

struct ItemSetBonus
{
    uint16_t mTypeA;
    uint16_t mTypeB;
    float mValueA;
    float mValueB;
    uint32_t mActiveIdx; // the active-influence entry (skilllist_active key) the bonus grants; 0 none
};

struct DisjointResult
{
    uint32_t mItemId;
    uint32_t mWeight; // on a scale of 1,000,000
    uint16_t mCount;
};

struct PCItemEntry
{
    uint32_t mItemId;
    uint16_t mCount;
};

struct PCValuePair
{
    uint32_t mValue;
    uint16_t mByte;
};

using ItemSetMap = std::unordered_map<uint32_t, std::unique_ptr<ItemSetBonus>>;
using DisjointList = std::vector<std::unique_ptr<DisjointResult>>;

class cItemManager : public cScriptError, public tSingleInstance<cItemManager>
{
public:
    cItemManager();
    virtual ~cItemManager();
    cItemManager(const cItemManager&) = delete;
    cItemManager& operator=(const cItemManager&) = delete;

    // Text tables, once right after construction.
    bool LoadItemScripts();

    // Database tables: count, then one call per row, then the complete test. The count operations answer false
    // when the table cannot be allocated; the row operations answer false for a row they refuse.
    bool AllocItemDefine(uint32_t count);
    bool AllocItemAbility(uint32_t count) { return mAbility.Alloc(count); }
    bool AllocItemCooltime(uint32_t count);
    bool AllocItemLimit(uint32_t count) { return mLimit.Alloc(count); }
    bool AllocItemCard(uint32_t count) { return mCard.Alloc(count); }
    bool AllocItemCardSlot(uint32_t count) { return mCardSlot.Alloc(count); }
    bool AllocItemTarot(uint32_t count) { return mTarot.Alloc(count); }
    bool AllocItemEnhanced(uint32_t count);
    bool AllocItemEnhancedRate(uint32_t count) { return mEnhancedRate.Alloc(count); }
    bool AllocItemDisjoint(uint32_t count) { return mDisjoint.Alloc(count); }
    bool AllocItemChange(uint32_t count) { return mChange.Alloc(count); }

    bool InsertItemDefine(const ItemDefineRow& row);
    bool InsertItemAbility(const ItemAbilityRow& row) { return mAbility.Insert(&row) != nullptr; }
    bool InsertItemCooltime(uint32_t idx, std::span<const ItemCooltimeEntry> entries);
    bool InsertItemLimit(const ItemLimitRow& row) { return mLimit.Insert(&row) != nullptr; }
    bool InsertItemCard(const ItemCardRow& row) { return mCard.Insert(&row) != nullptr; }
    bool InsertItemCardSlot(const ItemCardSlotRow& row) { return mCardSlot.Insert(&row) != nullptr; }
    bool InsertItemTarot(const ItemTarotRow& row) { return mTarot.Insert(&row) != nullptr; }
    bool InsertItemEnhanced(const ItemEnhancedRow& row);
    bool InsertItemEnhancedRate(const ItemEnhancedRateRow& row) { return mEnhancedRate.Insert(&row) != nullptr; }
    bool InsertItemDisjoint(const ItemDisjointRow& row) { return mDisjoint.Insert(&row) != nullptr; }
    bool InsertItemChange(const ItemChangeRow& row) { return mChange.Insert(&row) != nullptr; }

    bool IsDefineComplete() const { return mDefine.IsComplete(); }
    bool IsAbilityComplete() const { return mAbility.IsComplete(); }
    bool IsCooltimeComplete() const { return mCooltimeReceived == mCooltimeCount; }
    bool IsLimitComplete() const { return mLimit.IsComplete(); }
    bool IsCardComplete() const { return mCard.IsComplete(); }
    bool IsCardSlotComplete() const { return mCardSlot.IsComplete(); }
    bool IsTarotComplete() const { return mTarot.IsComplete(); }
    bool IsEnhancedComplete() const { return mEnhanced.IsComplete(); }
    bool IsEnhancedRateComplete() const { return mEnhancedRate.IsComplete(); }
    bool IsDisjointComplete() const { return mDisjoint.IsComplete(); }
    bool IsChangeComplete() const { return mChange.IsComplete(); }

    // Look-ups by row number (the define row's first column).
    bool IsValidItemIndex(uint32_t idx) const { return mDefine.Get(idx) != nullptr; }
    const ItemDefineRow* GetItemDefine(uint32_t idx) const { return mDefine.Get(idx); }
    uint8_t GetItemType(uint32_t idx) const;
    uint8_t GetItemSubType(uint32_t idx) const;
    bool IsItemType(uint32_t idx, uint8_t type) const;
    const ItemAbilityRow* GetItemAbility(uint32_t idx) const;
    const ItemCooltimeSlot* GetItemCooltime(uint32_t idx) const;
    const ItemLimitRow* GetItemLimit(uint32_t idx) const;
    const ItemCardRow* GetItemCard(uint32_t idx) const;
    const ItemCardSlotRow* GetItemCardSlot(uint32_t idx) const;
    const ItemTarotRow* GetItemTarot(uint32_t idx) const;
    const ItemEnhancedRow* GetItemEnhanced(uint32_t idx) const;
    const ItemEnhancedRateRow* GetItemEnhancedRate(uint32_t idx) const;
    const ItemDisjointRow* GetItemDisjoint(uint32_t idx) const;
    const ItemChangeRow* GetItemChange(uint32_t idx) const;

    // Look-ups by item id (the define row's eleventh column).
    const ItemDefineRow* FindItemDefine(uint32_t itemId) const;
    // The enhancement values of an enhancement key: the first row loaded with that key.
    const ItemEnhancedRow* FindItemEnhanced(uint32_t key) const;
    const ItemSetMap* GetItemSet(uint32_t setId) const;
    const DisjointList* GetDisjointList(uint32_t itemId) const;
    const PCItemEntry* GetPCItemEntry(uint32_t position) const;
    const std::unordered_map<uint32_t, std::unique_ptr<ItemSetMap>>& GetItemSetMap() const { return mItemSets; }
    const std::unordered_map<uint32_t, std::unique_ptr<DisjointList>>& GetDisjointMap() const
    {
        return mDisjointLists;
    }
    size_t GetPCItemCount() const { return mPCItems.size(); }
    bool IsPCItem(uint32_t itemId) const;
    std::span<const PCValuePair, 3> GetPCValues() const { return mPCValues; }

    static uint32_t GetItemSubTypeMask(uint8_t subType);
    static uint32_t GetMatchTypeMask(uint8_t slotKind);

    // Index for a new ground item; after the counter wraps, indices that isLive reports in use are skipped.
    uint32_t GenerateItemObjectIdx(const std::function<bool(uint32_t)>& isLive);
    // Places the counter as if that many indices had been issued (the wrap cannot be reached otherwise in a test).
    void SetObjectIndexForTest(uint32_t issued) { mNextObjectIdx = mHighestObjectIdx = issued; }

    cItemNpcStoreScript* GetNpcStoreScript() const { return mpNpcStore.get(); }

private:
    // The row of a table that the define row of idx names in its u32 field at linkOffset; none at the first
    // missing step.
    template <class Row>
    const Row* FollowDefine(uint32_t idx, size_t linkOffset, const cItemTable<Row>& table) const;
    bool LoadTable(const char* path, bool (cItemManager::*read)(cTableReader&));
    bool ReadItemSet(cTableReader& reader);
    bool ReadDisjointList(cTableReader& reader);
    bool ReadPCItems(cTableReader& reader);

    cItemTable<ItemDefineRow> mDefine;
    cItemTable<ItemAbilityRow> mAbility;
    std::unique_ptr<ItemCooltimeSlot[]> mpCooltimes;
    std::vector<std::unique_ptr<ItemCooltimeNode[]>> mCooltimeNodes;
    uint32_t mCooltimeReceived = 0;
    uint32_t mCooltimeCount = 0;
    cItemTable<ItemLimitRow> mLimit;
    cItemTable<ItemCardRow> mCard;
    cItemTable<ItemCardSlotRow> mCardSlot;
    cItemTable<ItemTarotRow> mTarot;
    cItemTable<ItemEnhancedRow> mEnhanced;
    cItemTable<ItemEnhancedRateRow> mEnhancedRate;
    cItemTable<ItemDisjointRow> mDisjoint;
    cItemTable<ItemChangeRow> mChange;

    std::unordered_map<uint32_t, const ItemDefineRow*> mDefineMap;
    std::unordered_map<uint32_t, const ItemEnhancedRow*> mEnhancedMap;
    uint32_t mNextObjectIdx = 0;
    uint32_t mHighestObjectIdx = 0;
    std::unique_ptr<cItemNpcStoreScript> mpNpcStore;
    std::unordered_map<uint32_t, std::unique_ptr<ItemSetMap>> mItemSets;
    std::unordered_map<uint32_t, std::unique_ptr<DisjointList>> mDisjointLists;
    std::vector<PCItemEntry> mPCItems;
    PCValuePair mPCValues[3] = {};
    uint32_t mPCValueCount = 0;
};

// Writes the 43-byte client form of an inventory record.
void CopyInventoryRecord(ItemWireRecord* dst, const TB_INVENTORY* src);

#define ITEMMANAGER cItemManager::GetInstance()
