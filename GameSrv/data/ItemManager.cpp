/*
 * Serves item facts from tables that are filled row by row. Look-ups by row number start at the
 * define row, whose link fields FollowDefine turns into rows of the other tables; cooltimes go one
 * step further, through the ability row. Two maps, keyed by item id and by enhancement key, point
 * at rows stored in the tables, so each map is emptied and filled along with its table. The
 * counter for ground item indices shares nothing with the tables.
 */
#include "GameSrv/data/ItemManager.h"

#include <cstring>

#include "GameSrv/data/FindOwnedRecord.h"
#include "GameSrv/data/ItemNpcStoreScript.h"

namespace
{
// Answer for type and sub-type when the row number has no define row. IsItemType does not use it:
// for such a row it is false even when asked for 14.
constexpr uint8_t kInvalidItemType = 14;
} // namespace

cItemManager::cItemManager()
{
    ReplaceInstance();
}

// Defined here, where cItemNpcStoreScript is a complete type; the header only declares it, and
// mpNpcStore cannot delete an incomplete type.
cItemManager::~cItemManager() = default;

bool cItemManager::AllocItemDefine(uint32_t count)
{
    // The map points at rows of the old table, so it is emptied before the allocation and stays
    // empty if that fails.
    mDefineMap.clear();
    if (!mDefine.Alloc(count))
        return false;
    mDefineMap.reserve(count);
    return true;
}

bool cItemManager::InsertItemDefine(const ItemDefineRow& row)
{
    const ItemDefineRow* stored = mDefine.Insert(&row);
    if (stored == nullptr)
        return false;
    const uint32_t itemId = stored->mItemId; // by value: the packed field may lie at any address
    mDefineMap.try_emplace(itemId, stored); // the first row of an item id keeps the key
    return true;
}

bool cItemManager::AllocItemEnhanced(uint32_t count)
{
    mEnhancedMap.clear();
    return mEnhanced.Alloc(count);
}

bool cItemManager::InsertItemEnhanced(const ItemEnhancedRow& row)
{
    const ItemEnhancedRow* stored = mEnhanced.Insert(&row);
    if (stored == nullptr)
        return false;
    const auto key = static_cast<uint32_t>(stored->mValueKey);
    mEnhancedMap.try_emplace(key, stored); // the first row of a key keeps it
    return true;
}

// The count is set only after the array exists, so a failed allocation leaves 0 and
// InsertItemCooltime refuses every index. A count of 0 needs no array and is complete at once.
bool cItemManager::AllocItemCooltime(uint32_t count)
{
    mpCooltimes.reset();
    mCooltimeNodes.clear();
    mCooltimeReceived = 0;
    mCooltimeCount = 0;
    if (count == 0)
        return true;
    mpCooltimes.reset(new (std::nothrow) ItemCooltimeSlot[count]);
    if (!mpCooltimes)
        return false;
    // The array starts out unset; a zeroed mIdx is what InsertItemCooltime takes as a free slot.
    std::memset(static_cast<void*>(mpCooltimes.get()), 0, sizeof(ItemCooltimeSlot) * count);
    mCooltimeCount = count;
    return true;
}

bool cItemManager::InsertItemCooltime(uint32_t idx, std::span<const ItemCooltimeEntry> entries)
{
    // Indices start at 1. For 0 the subtraction wraps to 4294967295, which is never below the
    // count, so one test covers both ends: with 5 slots, 5 passes as 4 and 6 is refused as 5.
    if (idx - 1 >= mCooltimeCount)
        return false;
    ItemCooltimeSlot& slot = mpCooltimes[idx - 1];
    // A second list for the same index is refused and not counted, so it cannot make the table
    // look complete early.
    if (slot.mIdx != 0)
        return false;
    slot.mIdx = idx;
    slot.mpHead = nullptr;
    if (!entries.empty())
    {
        // One array holds the whole list and each node points at its neighbour: three entries link
        // 0 to 1 to 2, and the last ends with null.
        std::unique_ptr<ItemCooltimeNode[]> nodes(new ItemCooltimeNode[entries.size()]);
        for (size_t i = 0; i < entries.size(); ++i)
        {
            nodes[i].mpNext = i + 1 < entries.size() ? &nodes[i + 1] : nullptr;
            nodes[i].mFirst = entries[i].mFirst;
            nodes[i].mSecond = entries[i].mSecond;
            nodes[i].mThird = entries[i].mThird;
        }
        // The slot only borrows the list; mCooltimeNodes owns it. Moving the owner does not move
        // the nodes, so the pointer stays good.
        slot.mpHead = nodes.get();
        mCooltimeNodes.push_back(std::move(nodes));
    }
    // An empty list counts as received too, otherwise the table would never be complete.
    ++mCooltimeReceived;
    return true;
}

// With a link offset of mLimitIdx and a define row that holds 12 there, the result is row 12 of
// mLimit. The body is visible only in this source file, so the getters that use it have to stay
// here.
template <class Row>
const Row* cItemManager::FollowDefine(uint32_t idx, size_t linkOffset, const cItemTable<Row>& table) const
{
    const ItemDefineRow* row = mDefine.Get(idx);
    if (row == nullptr)
        return nullptr;
    // Packed rows lie at any address: the link is copied out, never read in place through a member pointer.
    uint32_t link;
    std::memcpy(&link, reinterpret_cast<const char*>(row) + linkOffset, sizeof(link));
    return table.Get(link);
}

uint8_t cItemManager::GetItemType(uint32_t idx) const
{
    const ItemDefineRow* row = mDefine.Get(idx);
    return row != nullptr ? static_cast<uint8_t>(row->mType) : kInvalidItemType;
}

uint8_t cItemManager::GetItemSubType(uint32_t idx) const
{
    const ItemDefineRow* row = mDefine.Get(idx);
    return row != nullptr ? static_cast<uint8_t>(row->mSubType) : kInvalidItemType;
}

bool cItemManager::IsItemType(uint32_t idx, uint8_t type) const
{
    const ItemDefineRow* row = mDefine.Get(idx);
    return row != nullptr && static_cast<uint8_t>(row->mType) == type;
}

const ItemAbilityRow* cItemManager::GetItemAbility(uint32_t idx) const
{
    return FollowDefine(idx, offsetof(ItemDefineRow, mAbilityIdx), mAbility);
}

// An ability row with cooltime index 0 gives null through the same wrap as in InsertItemCooltime.
// A slot whose list has not arrived yet is returned with mIdx 0 and no nodes.
const ItemCooltimeSlot* cItemManager::GetItemCooltime(uint32_t idx) const
{
    const ItemAbilityRow* ability = GetItemAbility(idx);
    if (ability == nullptr || ability->mCooltimeIdx - 1 >= mCooltimeCount)
        return nullptr;
    return &mpCooltimes[ability->mCooltimeIdx - 1];
}

const ItemLimitRow* cItemManager::GetItemLimit(uint32_t idx) const
{
    return FollowDefine(idx, offsetof(ItemDefineRow, mLimitIdx), mLimit);
}

const ItemCardRow* cItemManager::GetItemCard(uint32_t idx) const
{
    return FollowDefine(idx, offsetof(ItemDefineRow, mCardIdx), mCard);
}

const ItemCardSlotRow* cItemManager::GetItemCardSlot(uint32_t idx) const
{
    return FollowDefine(idx, offsetof(ItemDefineRow, mCardSlotIdx), mCardSlot);
}

const ItemTarotRow* cItemManager::GetItemTarot(uint32_t idx) const
{
    return FollowDefine(idx, offsetof(ItemDefineRow, mTarotIdx), mTarot);
}

const ItemEnhancedRow* cItemManager::GetItemEnhanced(uint32_t idx) const
{
    return FollowDefine(idx, offsetof(ItemDefineRow, mEnhancedIdx), mEnhanced);
}

const ItemEnhancedRateRow* cItemManager::GetItemEnhancedRate(uint32_t idx) const
{
    return FollowDefine(idx, offsetof(ItemDefineRow, mEnhancedRateIdx), mEnhancedRate);
}

const ItemDisjointRow* cItemManager::GetItemDisjoint(uint32_t idx) const
{
    return FollowDefine(idx, offsetof(ItemDefineRow, mDisjointIdx), mDisjoint);
}

const ItemChangeRow* cItemManager::GetItemChange(uint32_t idx) const
{
    return FollowDefine(idx, offsetof(ItemDefineRow, mChangeIdx), mChange);
}

const ItemDefineRow* cItemManager::FindItemDefine(uint32_t itemId) const
{
    auto it = mDefineMap.find(itemId);
    return it != mDefineMap.end() ? it->second : nullptr;
}

// Takes the enhancement key itself, while GetItemEnhanced takes a define row number and follows
// its link.
const ItemEnhancedRow* cItemManager::FindItemEnhanced(uint32_t key) const
{
    const auto found = mEnhancedMap.find(key);
    return found != mEnhancedMap.end() ? found->second : nullptr;
}

const ItemSetMap* cItemManager::GetItemSet(uint32_t setId) const
{
    return FindOwnedRecord(mItemSets, setId);
}

const DisjointList* cItemManager::GetDisjointList(uint32_t itemId) const
{
    return FindOwnedRecord(mDisjointLists, itemId);
}

const PCItemEntry* cItemManager::GetPCItemEntry(uint32_t position) const
{
    return position < mPCItems.size() ? &mPCItems[position] : nullptr;
}

// Only the first ten entries are compared. With 12 loaded, positions 10 and 11 can be read through
// GetPCItemEntry but do not count here.
bool cItemManager::IsPCItem(uint32_t itemId) const
{
    const size_t checked = mPCItems.size() < 10 ? mPCItems.size() : 10;
    for (size_t i = 0; i < checked; ++i)
    {
        if (mPCItems[i].mItemId == itemId)
            return true;
    }
    return false;
}

// Each mask is a sum of the bits 1, 2, 4 and 8: sub-type 3 gives 10, which is 8 + 2. Sub-types
// outside 3 to 6 give 0, a mask without bits.
uint32_t cItemManager::GetItemSubTypeMask(uint8_t subType)
{
    switch (subType)
    {
    case 3: return 10;
    case 4: return 6;
    case 5: return 2;
    case 6: return 15;
    default: return 0;
    }
}

// Uses the same four bits as GetItemSubTypeMask: kind 1 gives 9, which is 8 + 1 and shares bit 8
// with the 10 of sub-type 3. Kinds outside 1 to 4 give 0.
uint32_t cItemManager::GetMatchTypeMask(uint8_t slotKind)
{
    switch (slotKind)
    {
    case 1: return 9;
    case 2: return 5;
    case 3: return 15;
    case 4: return 1;
    default: return 0;
    }
}

uint32_t cItemManager::GenerateItemObjectIdx(const std::function<bool(uint32_t)>& isLive)
{
    ++mNextObjectIdx;
    // Until the counter wraps, the next index is above all issued before, so isLive is not asked.
    // The first index is 1.
    if (mNextObjectIdx > mHighestObjectIdx)
    {
        mHighestObjectIdx = mNextObjectIdx;
        return mNextObjectIdx;
    }
    // After 4294967295 the counter wraps to 0 and is set to 1. If 1 and 2 are still in use, the
    // loop below gives 3. The highest index stays at its top value, so later calls keep coming
    // this way.
    if (mNextObjectIdx == 0)
        mNextObjectIdx = 1;
    while (isLive && isLive(mNextObjectIdx))
        ++mNextObjectIdx;
    return mNextObjectIdx;
}

// Leaves out itemIdx and useMark, which clients do not get. Fields are named by their offset in
// each form, so equal names do not match: the seal state in the record's value41 goes to value37,
// while the client form's value41 takes value46.
void CopyInventoryRecord(ItemWireRecord* dst, const TB_INVENTORY* src)
{
    dst->idx = src->idx;
    dst->itemId = src->itemId;
    dst->slot = src->slot;
    dst->count = src->count;
    dst->value12 = src->value16;
    std::memcpy(dst->slotValues, src->slotValues, sizeof(dst->slotValues));
    dst->value37 = src->value41;
    dst->value38 = src->value42;
    dst->value40 = src->value44;
    dst->value41 = src->value46;
}
