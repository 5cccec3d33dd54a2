#include "GameSrv/player/NpcShop.h"

#include <algorithm>
#include <limits>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/ItemNpcStoreScript.h"

namespace
{
using SlotContent = cItemLedger::SlotContent;

constexpr std::int8_t SEALED = 2;
constexpr std::int8_t CAFE_ORIGIN = 2;
} // namespace

eShopSellResult cNpcShop::Sell(const ItemRequester& requester, std::uint32_t npcId, std::uint16_t slot,
                               std::uint16_t count, cShopPosts& posts)
{
    if (mPending != 0)
        return eShopSellResult::Pending;
    if (requester.dead || !mInventory.Caps().IsBagIndex(slot))
        return eShopSellResult::Refused;
    const TB_INVENTORY* record = mInventory.Slot(slot);
    if (!IsInventorySlotUsed(record) || record->useMark != 0 || count == 0 || count > record->count)
        return eShopSellResult::Refused;
    const ItemDefineRow* define = InventoryDefine(*record);
    if (!define)
        return eShopSellResult::Refused;
    if (define->mNoNpcSale != 0 || record->value41 == SEALED)
        return eShopSellResult::Sealed;
    if (define->mNpcSalePrice < 1)
        return eShopSellResult::Refused;
    if (record->value16 != 0)
        return eShopSellResult::Enhanced;
    if (record->value44 == CAFE_ORIGIN)
        return eShopSellResult::Sealed;
    // Only money is taken here so far; points and token items are not.
    if (static_cast<std::uint32_t>(define->mNpcSaleKind) != SHOP_CURRENCY_MONEY)
        return eShopSellResult::Refused;
    const std::int64_t price = std::int64_t{count} * define->mNpcSalePrice;
    if (!mPurse.CanAddMoney(price))
        return eShopSellResult::PurseFull;

    sItemSellRecord request{};
    request.characterIdx = requester.characterIdx;
    request.npcId = npcId;
    request.currency = SHOP_CURRENCY_MONEY;
    request.price = static_cast<std::uint32_t>(price);
    request.count = 1;
    request.items[0] = *record;
    request.items[0].count = static_cast<std::int16_t>(-count);
    const std::int16_t left = static_cast<std::int16_t>(record->count - count);
    // A whole stack leaves the bag now; a part keeps the slot as it is until the answer.
    const std::vector<SlotContent> changes{{slot, left == 0 ? TB_INVENTORY{} : *record}};
    if (!Post(INVENTORY_PENDING_SELL, changes, price, [&] { return posts.Sell(request); }))
        return eShopSellResult::Refused;
    mExpected = {left};
    return eShopSellResult::Done;
}

eShopBuyResult cNpcShop::Buy(const ItemRequester& requester, std::uint32_t npcId, const NpcStoreTab& tab,
                             std::uint32_t itemId, std::uint16_t count, cShopPosts& posts)
{
    if (mPending != 0)
        return eShopBuyResult::Pending;
    if (requester.dead || count == 0)
        return eShopBuyResult::Refused;
    const cItemManager* items = ITEMMANAGER;
    const ItemDefineRow* define = items ? items->FindItemDefine(itemId) : nullptr;
    if (!define || define->mStackLimit < 1)
        return eShopBuyResult::Refused;
    if (define->mNpcPurchasePrice < 1)
        return eShopBuyResult::NoMoney;
    const std::int64_t price =
        std::int64_t{cItemNpcStoreScript::GetSellPrice(tab, define->mNpcPurchasePrice)} * count;
    if (static_cast<std::uint32_t>(define->mNpcPurchaseKind) != SHOP_CURRENCY_MONEY)
        return eShopBuyResult::Refused;
    // The request carries minus the price in 32 bits: a price that does not fit is more than any purse holds.
    if (price > mPurse.Money() || price > std::numeric_limits<std::int32_t>::max())
        return eShopBuyResult::NoMoney;

    // The item's stacks topped up first, then new stacks in empty slots.
    std::vector<SlotContent> changes;
    std::int32_t left = count;
    const std::uint16_t first = IsSpecialBagItem(*define) ? inventory::SPECIAL_FIRST : inventory::BAG_FIRST;
    for (const bool stack : {true, false})
    {
        std::uint16_t slot = first;
        std::int32_t placed = 0;
        while (left > 0 && changes.size() < SHOP_MAX_RECORDS &&
               mInventory.FindSlot(*define, slot, left, placed, stack))
        {
            TB_INVENTORY filled = *mInventory.Slot(slot);
            if (stack)
                filled.count = static_cast<std::int16_t>(filled.count + placed);
            else
            {
                placed = std::min<std::int32_t>(left, define->mStackLimit);
                filled = TB_INVENTORY{};
                filled.idx = inventory::NOT_STORED_YET;
                filled.itemIdx = static_cast<std::int32_t>(define->mIdx);
                filled.itemId = static_cast<std::int32_t>(define->mItemId);
                filled.slot = static_cast<std::int16_t>(slot);
                filled.count = static_cast<std::int16_t>(placed);
            }
            if (placed > 0)
                changes.push_back({slot, filled});
            left -= placed;
            ++slot;
        }
    }
    if (left > 0 || changes.empty())
        return eShopBuyResult::Refused;

    sItemBuyRecord request{};
    request.characterIdx = requester.characterIdx;
    request.npcId = npcId;
    request.currency = SHOP_CURRENCY_MONEY;
    request.price = static_cast<std::int32_t>(-price);
    request.tabMark = tab.mPurchaseByte;
    request.count = static_cast<std::uint32_t>(changes.size());
    std::vector<std::int16_t> expected;
    for (std::size_t i = 0; i < changes.size(); ++i)
    {
        request.items[i] = changes[i].item;
        expected.push_back(changes[i].item.count);
    }
    if (!Post(INVENTORY_PENDING_BUY, changes, -price, [&] { return posts.Buy(request); }))
        return eShopBuyResult::Refused;
    mExpected = std::move(expected);
    return eShopBuyResult::Done;
}

bool cNpcShop::Post(std::uint32_t bit, const std::vector<SlotContent>& changes, std::int64_t money,
                    const cItemLedger::Post& post)
{
    if (!mPurse.Hold(money))
        return false;
    if (!mInventory.Change(mLedger, changes, post))
    {
        mPurse.GiveBack(money);
        return false;
    }
    mPending |= bit;
    mHeld = money;
    mSlots.clear();
    mAdded.clear();
    for (const SlotContent& change : changes)
    {
        mSlots.push_back(change.slot);
        mAdded.push_back(change.item.idx == inventory::NOT_STORED_YET);
    }
    return true;
}

ShopAnswer cNpcShop::Sold(const sItemSellRecord& record, std::uint32_t requestResult)
{
    return Answered(INVENTORY_PENDING_SELL, record.items, record.count, requestResult);
}

ShopAnswer cNpcShop::Bought(const sItemBuyRecord& record, std::uint32_t requestResult)
{
    return Answered(INVENTORY_PENDING_BUY, record.items, record.count, requestResult);
}

ShopAnswer cNpcShop::Answered(std::uint32_t bit, const TB_INVENTORY* records, std::uint32_t count,
                              std::uint32_t requestResult)
{
    ShopAnswer answer;
    if ((mPending & bit) == 0)
        return answer;
    mPending &= ~bit;
    answer.applied = true;
    const auto fail = [&](const ResultFault& fault) {
        mInventory.Restore(mLedger, mSlots);
        mPurse.GiveBack(mHeld);
        Forget();
        answer.fault = fault;
        return answer;
    };
    if (requestResult != 0)
        return fail(ResultFault::RequestError(requestResult));
    if (count != mSlots.size())
        return fail(ResultFault::RetValue(static_cast<std::int32_t>(std::min<std::uint32_t>(count, SHOP_MAX_RECORDS))));
    std::vector<SlotContent> stored;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        TB_INVENTORY row = records[i];
        const bool gone = row.count < 1;
        if (row.slot != static_cast<std::int16_t>(mSlots[i]) || row.count != mExpected[i] ||
            (!gone && (row.idx < 1 || row.idx == inventory::NOT_STORED_YET)))
            return fail(ResultFault::Inventory(row));
        row.useMark = 0;
        stored.push_back({mSlots[i], gone ? TB_INVENTORY{} : row});
        answer.records.push_back(row);
        answer.added.push_back(mAdded[i]);
    }
    mInventory.Apply(mLedger, stored);
    answer.money = mHeld;
    Forget();
    return answer;
}
