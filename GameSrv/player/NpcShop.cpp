/*
 * Sells bag items to an NPC and buys from one, paying in money, points or token items. Sell and
 * Buy check the trade, list the bag slots it changes and send the request through Post, which
 * changes the bag, holds the money and takes spent points before the database has answered. Sold
 * and Bought pass the answer to Answered, which either applies the returned rows or undoes
 * everything. One request's state is kept at a time, so a new trade is refused until the answer
 * has come.
 */
#include "GameSrv/player/NpcShop.h"

#include <algorithm>
#include <limits>

#include "GameSrv/data/ItemKinds.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/ItemNpcStoreScript.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/BagPlacement.h"
#include "GameSrv/player/CarryLimits.h"

namespace
{
using SlotContent = cItemLedger::SlotContent;

// Any currency past the tarot points is a token item's id.
bool IsTokenCurrency(std::uint32_t currency)
{
    return currency > SHOP_CURRENCY_TAROT;
}

bool IsPointCurrency(std::uint32_t currency)
{
    return currency == SHOP_CURRENCY_FORCE || currency == SHOP_CURRENCY_TAROT;
}

// Points given back or earned: never past their cap.
std::uint32_t Credited(std::uint32_t balance, std::int64_t amount)
{
    // Added in 64 bits, so the sum cannot wrap before it is capped.
    return static_cast<std::uint32_t>(std::min<std::int64_t>(std::int64_t{balance} + amount, SHOP_POINT_CAP));
}

// A bag record that may pay as a token of that item: not engaged by another trade.
bool IsToken(const TB_INVENTORY* record, const ItemDefineRow& token)
{
    return IsInventorySlotUsed(record) && record->useMark == 0 &&
           static_cast<std::uint32_t>(record->itemId) == token.mItemId;
}
} // namespace

eShopSellResult cNpcShop::Sell(const ItemRequester& requester, std::uint32_t npcId, std::uint16_t slot,
                               std::uint16_t count, cSQLPort& posts)
{
    // Either bit blocks both kinds of trade: mSlots, mExpected, mHeld and the point fields
    // describe a single request, and a second one would overwrite what the first needs for its
    // undo.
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
    if (define->mNoNpcSale != 0 || record->value41 == SEAL_PAPERS)
        return eShopSellResult::Sealed;
    if (define->mNpcSalePrice < 1)
        return eShopSellResult::Refused;
    if (record->value16 != 0)
        return eShopSellResult::Enhanced;
    if (record->value44 == CAFE_ORIGIN)
        return eShopSellResult::Sealed;
    const auto currency = static_cast<std::uint32_t>(define->mNpcSaleKind);
    if (currency == SHOP_CURRENCY_NONE)
        return eShopSellResult::Refused;
    // Widened before the multiplication, so a large count at a high price cannot overflow; the cap
    // checks below compare the true product.
    const std::int64_t price = std::int64_t{count} * define->mNpcSalePrice;
    if (currency == SHOP_CURRENCY_MONEY && !mPurse.CanAddMoney(price))
        return eShopSellResult::PurseFull;
    // Points are earned whole or not at all: a balance that would pass its cap refuses the sale.
    if (IsPointCurrency(currency) && std::int64_t{Balance(currency)} + price > SHOP_POINT_CAP)
        return eShopSellResult::PurseFull;

    const std::int16_t left = static_cast<std::int16_t>(record->count - count);
    // A whole stack leaves the bag now; a part keeps the slot as it is until the answer.
    std::vector<SlotContent> changes{{slot, left == 0 ? TB_INVENTORY{} : *record}};
    if (IsTokenCurrency(currency))
    {
        // The tokens the sale pays are one request's 16-bit count, and every unit must find its place.
        const cItemManager* items = ITEMMANAGER;
        const ItemDefineRow* token = items ? items->FindItemDefine(currency) : nullptr;
        if (!token || price > std::numeric_limits<std::uint16_t>::max() ||
            !Place(*token, static_cast<std::int32_t>(price), changes))
            return eShopSellResult::Refused;
    }

    sItemSellRecord request{};
    request.characterIdx = requester.characterIdx;
    request.npcId = npcId;
    request.currency = currency;
    // Tokens travel as item records instead of a price, so the price field is 0 for them.
    request.price = IsTokenCurrency(currency) ? 0 : static_cast<std::uint32_t>(price);
    request.count = static_cast<std::uint32_t>(changes.size());
    request.items[0] = *record;
    // The sold record carries the change and not the remainder: selling 3 of 10 sends -3, while
    // the answer is expected to bring back 7.
    request.items[0].count = static_cast<std::int16_t>(-count);
    std::vector<std::int16_t> expected{left};
    // Entry 0 is the sold stack, filled in above; the rest are the token stacks added by Place,
    // sent with the counts they will have afterwards.
    for (std::size_t i = 1; i < changes.size(); ++i)
    {
        request.items[i] = changes[i].item;
        expected.push_back(changes[i].item.count);
    }
    const std::int64_t money = currency == SHOP_CURRENCY_MONEY ? price : 0;
    const std::int64_t points = IsPointCurrency(currency) ? price : 0;
    if (!Post(
            INVENTORY_PENDING_SELL, changes, money, [&] { return posts.Post<SQL_GAME_PROCESS_ITEM_SELL>(request); },
            currency, points))
        return eShopSellResult::Refused;
    // Kept only once the request has gone. Its order matches mSlots, and Answered compares the two
    // row by row.
    mExpected = std::move(expected);
    return eShopSellResult::Done;
}

eShopBuyResult cNpcShop::Buy(const ItemRequester& requester, std::uint32_t npcId, const NpcStoreTab& tab,
                             std::uint32_t itemId, std::uint16_t count, cSQLPort& posts)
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
    if (cPossessionLimits(mInventory).IsOver(*define, count))
        return eShopBuyResult::OverLimit;
    // The tab's price is worked out for one unit and then multiplied by the count in 64 bits, so
    // the balance checks see the full amount.
    const std::int64_t price =
        std::int64_t{cItemNpcStoreScript::GetSellPrice(tab, define->mNpcPurchasePrice)} * count;
    const auto currency = static_cast<std::uint32_t>(define->mNpcPurchaseKind);
    if (currency == SHOP_CURRENCY_NONE)
        return eShopBuyResult::Refused;
    const ItemDefineRow* token = nullptr;
    const bool points = IsPointCurrency(currency);
    // The request carries minus the price in 32 bits: a price that does not fit is refused as one above the balance.
    const bool fits = price <= std::numeric_limits<std::int32_t>::max();
    if (currency == SHOP_CURRENCY_MONEY)
    {
        if (price > mPurse.Money() || !fits)
            return eShopBuyResult::NoMoney;
    }
    else if (points)
    {
        if (price > Balance(currency) || !fits)
            return currency == SHOP_CURRENCY_FORCE ? eShopBuyResult::NoForce : eShopBuyResult::NoTarot;
    }
    else
    {
        token = items->FindItemDefine(currency);
        // The tokens checked are the tokens taken: the price at the tab's percentage.
        if (!token || token == define || price > TokenUnits(*token))
            return eShopBuyResult::Refused;
    }

    std::vector<SlotContent> changes;
    // Placed before the tokens are taken, so a slot that the payment would empty does not count as
    // room for the purchase.
    if (!Place(*define, count, changes))
        return eShopBuyResult::Refused;
    if (token)
        TakeTokens(*token, static_cast<std::int32_t>(price), changes);
    // Place limits only its own records; the token stacks come on top, so the total is checked
    // again before request.items is filled.
    if (changes.size() > SHOP_MAX_RECORDS)
        return eShopBuyResult::Refused;

    sItemBuyRecord request{};
    request.characterIdx = requester.characterIdx;
    request.npcId = npcId;
    request.currency = currency;
    request.price = token ? 0 : static_cast<std::int32_t>(-price);
    request.tabMark = tab.mPurchaseByte;
    request.count = static_cast<std::uint32_t>(changes.size());
    std::vector<std::int16_t> expected;
    for (std::size_t i = 0; i < changes.size(); ++i)
    {
        request.items[i] = changes[i].item;
        // Noted before the slot is emptied, because the answer must return the used-up stack with
        // count 0.
        expected.push_back(changes[i].item.count);
        // A token stack used up goes: the request names it with count 0, and the slot empties now.
        if (changes[i].item.count == 0)
            changes[i].item = TB_INVENTORY{};
    }
    const std::int64_t money = currency == SHOP_CURRENCY_MONEY ? -price : 0;
    if (!Post(
            INVENTORY_PENDING_BUY, changes, money, [&] { return posts.Post<SQL_GAME_PROCESS_ITEM_BUY>(request); },
            currency, points ? -price : 0))
        return eShopBuyResult::Refused;
    mExpected = std::move(expected);
    return eShopBuyResult::Done;
}

// Succeeds only when the whole count found room. On failure the list may hold a partial placement,
// so the caller must drop it.
bool cNpcShop::Place(const ItemDefineRow& define, std::int32_t count, std::vector<SlotContent>& changes) const
{
    return PlaceInBag(mInventory, define, count, changes, SHOP_MAX_RECORDS) == count && !changes.empty();
}

// Counts with the same test and slot range as TakeTokens, so a price that passes here can be taken
// in full.
std::int64_t cNpcShop::TokenUnits(const ItemDefineRow& token) const
{
    std::int64_t units = 0;
    for (std::uint16_t slot = inventory::BAG_FIRST; slot <= mInventory.Caps().bagEnd; ++slot)
        if (const TB_INVENTORY* record = mInventory.Slot(slot); IsToken(record, token))
            units += record->count;
    return units;
}

// Takes from the lowest slot upwards and lists each touched stack with what is left of it: 25
// units from stacks of 10 and 20 give counts of 0 and 5. The bag itself is not changed here.
void cNpcShop::TakeTokens(const ItemDefineRow& token, std::int32_t units, std::vector<SlotContent>& changes) const
{
    for (std::uint16_t slot = inventory::BAG_FIRST; units > 0 && slot <= mInventory.Caps().bagEnd; ++slot)
    {
        const TB_INVENTORY* record = mInventory.Slot(slot);
        if (!IsToken(record, token))
            continue;
        const std::int32_t taken = std::min<std::int32_t>(units, record->count);
        TB_INVENTORY rest = *record;
        rest.count = static_cast<std::int16_t>(record->count - taken);
        changes.push_back({slot, rest});
        units -= taken;
    }
}

// Every currency other than force reads the tarot balance, so callers must first make sure that it
// is a point currency.
std::uint32_t cNpcShop::Balance(std::uint32_t currency) const
{
    return currency == SHOP_CURRENCY_FORCE ? mPoints.progress.forcePoints : mPoints.tarot;
}

void cNpcShop::SetBalance(std::uint32_t currency, std::uint32_t balance)
{
    if (currency == SHOP_CURRENCY_FORCE)
        mPoints.progress.forcePoints = balance;
    else
        mPoints.tarot = balance;
}

// Money and points are signed: positive for a sale, negative for a purchase. The money is held
// first and given back if the bag change or its post fails; the pending bit and the undo state are
// set only after both succeeded.
bool cNpcShop::Post(std::uint32_t bit, const std::vector<SlotContent>& changes, std::int64_t money,
                    const cItemLedger::Post& post, std::uint32_t currency, std::int64_t points)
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
    mPointCurrency = points != 0 ? currency : 0;
    mPointChange = points;
    // Spent points were checked against the balance: they leave it now and come back on a failure.
    if (points < 0)
        SetBalance(currency, Balance(currency) - static_cast<std::uint32_t>(-points));
    mSlots.clear();
    mAdded.clear();
    for (const SlotContent& change : changes)
    {
        mSlots.push_back(change.slot);
        // Remembered now, because a valid answer carries a real idx and no longer shows which
        // records were new.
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
    // An answer with no matching request in flight changes nothing.
    if ((mPending & bit) == 0)
        return answer;
    mPending &= ~bit;
    answer.applied = true;
    // Undoes what Post did: the slots, the money and the spent points. Earned points were not
    // credited yet, so they need no undo. Forget comes last, since the steps before it use the
    // request's state.
    const auto fail = [&](const ResultFault& fault) {
        mInventory.Restore(mLedger, mSlots);
        mPurse.GiveBack(mHeld);
        if (mPointChange < 0)
            SetBalance(mPointCurrency, Credited(Balance(mPointCurrency), -mPointChange));
        Forget();
        answer.fault = fault;
        return answer;
    };
    if (requestResult != 0)
        return fail(ResultFault::RequestError(requestResult));
    // Must hold before the loop, which uses the same index for the rows, mSlots, mExpected and
    // mAdded.
    if (count != mSlots.size())
        return fail(ResultFault::RetValue(static_cast<std::int32_t>(std::min<std::uint32_t>(count, SHOP_MAX_RECORDS))));
    std::vector<SlotContent> stored;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        TB_INVENTORY row = records[i];
        const bool gone = row.count < 1;
        // Rows must come back in the order sent, with the same slot and the expected count. A
        // stack that remains also needs a real idx; one that is gone does not.
        if (row.slot != static_cast<std::int16_t>(mSlots[i]) || row.count != mExpected[i] ||
            (!gone && (row.idx < 1 || row.idx == inventory::NOT_STORED_YET)))
            return fail(ResultFault::Inventory(row));
        row.useMark = 0;
        stored.push_back({mSlots[i], gone ? TB_INVENTORY{} : row});
        answer.records.push_back(row);
        answer.added.push_back(mAdded[i]);
    }
    // Applied only after every row has passed, so a bad row never leaves the bag half updated.
    mInventory.Apply(mLedger, stored);
    // The purse is not touched here on success; the signed amount is handed on in the answer.
    answer.money = mHeld;
    if (mPointChange != 0)
    {
        // Only earned points are credited now; spent ones already left the balance in Post.
        if (mPointChange > 0)
            SetBalance(mPointCurrency, Credited(Balance(mPointCurrency), mPointChange));
        answer.pointCurrency = mPointCurrency;
        answer.points = mPointChange;
        answer.pointBalance = Balance(mPointCurrency);
    }
    Forget();
    return answer;
}
