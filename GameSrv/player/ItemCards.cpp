/*
 * Checks the three card requests against the bag, writes their expected outcome and settles the
 * one answer they share. Put, AddSlot and FreePut read their records through BagItem and hand Post
 * a position, the word to write there and the slots that lose a unit. Post sets the card bit of
 * the pending word only when the request went, and while any bit is set a new request is turned
 * away. Stored clears the bit, then either applies the rows the database returned or restores the
 * slots, so an answer has to come before the next card request.
 */
#include "GameSrv/player/ItemCards.h"

#include <algorithm>

#include "GameSrv/data/ItemLimitFields.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/EquipPlacement.h"

namespace
{
using SlotContent = cItemLedger::SlotContent;

constexpr std::int8_t CARD_TYPE = 8;
constexpr std::int8_t TOOL_TYPE = 12;
constexpr std::int8_t FREE_PUT_TOOL = 5;
constexpr std::int8_t SLOT_TOOL_LOW = 10;  // items of level 1 to 30
constexpr std::int8_t SLOT_TOOL_HIGH = 11; // items of level 31 to 60
// Positions count from 1 and index slotValues directly, so that array needs an entry 5, and this
// code leaves entry 0 alone.
constexpr std::uint8_t POSITIONS = 5;
// An opened position, or one holding a card, takes every card as this kind does.
constexpr std::int8_t KIND_ANY = 3;

const ItemDefineRow* DefineOf(const TB_INVENTORY& record)
{
    return InventoryDefine(record);
}

// Null both when the item manager is absent and when the item has no card-slot row; the callers
// refuse either way.
const ItemCardSlotRow* CardSlotRowOf(const TB_INVENTORY& record)
{
    const cItemManager* items = ITEMMANAGER;
    return items ? items->GetItemCardSlot(static_cast<std::uint32_t>(record.itemIdx)) : nullptr;
}

// The kind of position 1 to 5 of a card-slot row (0: none).
std::int8_t PositionKind(const ItemCardSlotRow& row, std::uint8_t position)
{
    // Positions 1 to 4 read mValues8[0] to [3], position 5 reads mValue12. Position 0 would index
    // -1, so callers check the range first.
    return position < POSITIONS ? row.mValues8[position - 1] : row.mValue12;
}

bool IsEquipmentType(std::int8_t type)
{
    return type >= 0 && type <= 2;
}
} // namespace

bool CardFits(std::int8_t cardSubType, std::int8_t kind)
{
    // The casts turn a negative value into 128 to 255 (-1 asks for mask 255), so no negative index
    // reaches the mask lookups.
    return (cItemManager::GetItemSubTypeMask(static_cast<std::uint8_t>(cardSubType)) &
            cItemManager::GetMatchTypeMask(static_cast<std::uint8_t>(kind))) != 0;
}

const TB_INVENTORY* cItemCards::BagItem(std::uint16_t slot) const
{
    // The index is checked before it is used for the ledger or the inventory. A pending slot shows
    // an outcome the database has not confirmed, so no new request may build on it.
    if (!mInventory.Caps().IsBagIndex(slot) || mLedger.IsPending(slot))
        return nullptr;
    const TB_INVENTORY* record = mInventory.Slot(slot);
    // An engaged record is offered in a trade and stays as it is.
    return IsInventorySlotUsed(record) && record->useMark == 0 ? record : nullptr;
}

bool cItemCards::Post(std::uint16_t itemSlot, std::uint8_t position, std::int32_t word,
                      std::span<const std::uint16_t> used, const cItemLedger::Post& post)
{
    std::vector<SlotContent> changes;
    // The changes are made on copies, so the bag stays as it is until Change takes the whole list.
    // Slot is dereferenced unchecked here: the slots must have passed BagItem.
    TB_INVENTORY item = *mInventory.Slot(itemSlot);
    item.slotValues[position] = word;
    changes.push_back({itemSlot, item});
    for (const std::uint16_t slot : used)
    {
        TB_INVENTORY rest = *mInventory.Slot(slot);
        rest.count = static_cast<std::int16_t>(rest.count - 1);
        // A stack of 3 is written back as 2; a last unit leaves an empty record instead of one
        // with count 0.
        changes.push_back({slot, rest.count > 0 ? rest : TB_INVENTORY{}});
    }
    if (!mInventory.Change(mLedger, changes, post))
        return false;
    // Set only after the post went; setting it earlier would block later requests with no answer
    // coming to clear it.
    mPending |= INVENTORY_PENDING_CARD;
    return true;
}

ePutCardResult cItemCards::Put(const ItemRequester& requester, std::uint16_t itemSlot, std::uint8_t position,
                               std::uint16_t cardSlot, cSQLPort& posts)
{
    // Any bit refuses, not just the card bit, because other inventory requests share this word.
    if (mPending != 0)
        return ePutCardResult::Pending;
    const TB_INVENTORY* item = BagItem(itemSlot);
    const TB_INVENTORY* card = BagItem(cardSlot);
    // The same slot for both would put two conflicting contents for one slot into the change list.
    if (requester.dead || !item || !card || itemSlot == cardSlot || position < 1 || position > POSITIONS)
        return ePutCardResult::Refused;
    if (IsSealed(*item))
        return ePutCardResult::Sealed;
    const ItemCardSlotRow* row = CardSlotRowOf(*item);
    const ItemDefineRow* cardDefine = DefineOf(*card);
    if (!row || !cardDefine || cardDefine->mType != CARD_TYPE)
        return ePutCardResult::Refused;
    if (IsSealed(*card))
        return ePutCardResult::Sealed;
    // A non-null row means CardSlotRowOf found the item manager, so it can be dereferenced here.
    if (!IsItemUsable(ITEMMANAGER->GetItemLimit(cardDefine->mIdx), requester.user))
        return ePutCardResult::Refused;
    std::int8_t kind = PositionKind(*row, position);
    // The row knows only the item's built-in positions. Kind 0 with a word above 0 is a position
    // opened by a tool or already holding a card; a word of 0 leaves the kind at 0.
    if (kind == 0 && item->slotValues[position] > 0)
        kind = KIND_ANY;
    if (!CardFits(cardDefine->mSubType, kind))
        return ePutCardResult::Refused;
    // Filled before Post runs, while item and card still point at the records as they were.
    sInventoryCardRecord request{};
    request.itemIdx = item->idx;
    request.position = static_cast<std::int8_t>(position);
    request.otherIdx = card->idx;
    request.otherItemId = card->itemId;
    const std::uint16_t used[] = {cardSlot};
    if (!Post(itemSlot, position, card->itemId, used,
              [&] { return posts.Post<SQL_GAME_PROCESS_INVENTORY_PUT_CARD>(request); }))
        return ePutCardResult::Refused;
    return ePutCardResult::Done;
}

eAddCardSlotResult cItemCards::AddSlot(const ItemRequester& requester, std::uint16_t toolSlot, std::uint16_t itemSlot,
                                       cSQLPort& posts)
{
    if (mPending != 0)
        return eAddCardSlotResult::Pending;
    const TB_INVENTORY* tool = BagItem(toolSlot);
    const TB_INVENTORY* item = BagItem(itemSlot);
    if (requester.dead || !tool || !item || toolSlot == itemSlot)
        return eAddCardSlotResult::Refused;
    if (IsSealed(*tool) || IsSealed(*item))
        return eAddCardSlotResult::Sealed;
    const ItemDefineRow* toolDefine = DefineOf(*tool);
    if (!toolDefine || toolDefine->mType != TOOL_TYPE ||
        (toolDefine->mSubType != SLOT_TOOL_LOW && toolDefine->mSubType != SLOT_TOOL_HIGH))
        return eAddCardSlotResult::Refused;
    const ItemDefineRow* itemDefine = DefineOf(*item);
    if (!itemDefine)
        return eAddCardSlotResult::Refused;
    if (!IsEquipmentType(itemDefine->mType))
        return eAddCardSlotResult::NotEquipment;
    const ItemLimitRow* limit = ITEMMANAGER->GetItemLimit(itemDefine->mIdx);
    if (!limit)
        return eAddCardSlotResult::Refused;
    const std::uint8_t level = ItemLowestLevel(*limit);
    // Level 30 needs the low tool and level 31 the high one; level 0 or 61 fits neither.
    const bool inBand = toolDefine->mSubType == SLOT_TOOL_LOW ? level > 0 && level <= 30 : level > 30 && level <= 60;
    if (!inBand)
        return eAddCardSlotResult::LevelBand;
    const ItemCardSlotRow* row = CardSlotRowOf(*item);
    if (!row)
        return eAddCardSlotResult::Refused;
    // The position is one more than the number of kinds set in positions 1 to 4: kinds 2, 1, 0, 0
    // give 3, and four set kinds give 5. Stopping at 4 keeps the result within 5. It is the first
    // free position only if the row fills its kinds from position 1 on.
    std::uint8_t position = 1;
    for (std::uint8_t p = 1; p < POSITIONS; ++p)
        if (PositionKind(*row, p) != 0)
            ++position;
    // A word above 0 means opened or holding a card. As the position depends on the row alone, an
    // item gets one extra position at most.
    if (item->slotValues[position] > 0)
        return eAddCardSlotResult::AlreadyOpen;
    sInventoryCardRecord request{};
    request.itemIdx = item->idx;
    request.position = static_cast<std::int8_t>(position);
    request.otherIdx = tool->idx;
    request.otherItemId = tool->itemId;
    const std::uint16_t used[] = {toolSlot};
    if (!Post(itemSlot, position, CARD_POSITION_OPEN, used,
              [&] { return posts.Post<SQL_GAME_PROCESS_INVENTORY_ADD_CARDSLOT>(request); }))
        return eAddCardSlotResult::Refused;
    return eAddCardSlotResult::Done;
}

eFreePutCardResult cItemCards::FreePut(const ItemRequester& requester, std::uint16_t toolSlot, std::uint16_t itemSlot,
                                       std::uint16_t cardSlot, std::uint8_t position, cSQLPort& posts)
{
    if (mPending != 0)
        return eFreePutCardResult::Pending;
    const TB_INVENTORY* tool = BagItem(toolSlot);
    const TB_INVENTORY* item = BagItem(itemSlot);
    const TB_INVENTORY* card = BagItem(cardSlot);
    // All three slots must differ. If tool and card were one stack of 5, it would be listed twice
    // with count 4 and only one unit would be used up.
    if (requester.dead || !tool || !item || !card || toolSlot == itemSlot || toolSlot == cardSlot ||
        itemSlot == cardSlot || position < 1 || position > POSITIONS)
        return eFreePutCardResult::Refused;
    if (IsSealed(*tool) || IsSealed(*item) || IsSealed(*card))
        return eFreePutCardResult::Sealed;
    const ItemDefineRow* toolDefine = DefineOf(*tool);
    const ItemDefineRow* cardDefine = DefineOf(*card);
    if (!toolDefine || !cardDefine || !IsItemUsable(ITEMMANAGER->GetItemLimit(toolDefine->mIdx), requester.user) ||
        !IsItemUsable(ITEMMANAGER->GetItemLimit(cardDefine->mIdx), requester.user))
        return eFreePutCardResult::Refused;
    if (toolDefine->mType != TOOL_TYPE || toolDefine->mSubType != FREE_PUT_TOOL)
        return eFreePutCardResult::Refused;
    const ItemDefineRow* itemDefine = DefineOf(*item);
    if (!itemDefine)
        return eFreePutCardResult::Refused;
    // Type 0 passes with any sub-type, type 1 up to sub-type 5, type 2 up to sub-type 4.
    if (!IsEquipmentType(itemDefine->mType) || (itemDefine->mType == 1 && itemDefine->mSubType > 5) ||
        (itemDefine->mType == 2 && itemDefine->mSubType >= 5))
        return eFreePutCardResult::NotEquipment;
    // Only a card goes into a card position.
    const ItemCardSlotRow* row = CardSlotRowOf(*item);
    if (cardDefine->mType != CARD_TYPE || !row)
        return eFreePutCardResult::Refused;
    const std::int8_t kind = PositionKind(*row, position);
    // Only the row's kind counts here. A position opened with a slot tool still has kind 0 and is
    // refused, although Put would take a card there.
    if (kind == 0)
        return eFreePutCardResult::NoPosition;
    // A card that Put would accept is refused before the tool is spent.
    if (CardFits(cardDefine->mSubType, kind))
        return eFreePutCardResult::FitsAnyway;
    sInventoryFreePutCardRecord request{};
    request.itemIdx = item->idx;
    request.toolIdx = tool->idx;
    request.cardIdx = card->idx;
    request.position = static_cast<std::int8_t>(position);
    request.cardItemId = card->itemId;
    const std::uint16_t used[] = {toolSlot, cardSlot};
    if (!Post(itemSlot, position, card->itemId, used,
              [&] { return posts.Post<SQL_GAME_PROCESS_INVENTORY_FREE_PUT_CARD>(request); }))
        return eFreePutCardResult::Refused;
    return eFreePutCardResult::Done;
}

CardAnswer cItemCards::Stored(std::span<const TB_INVENTORY> rows, std::uint32_t count,
                              std::span<const std::int32_t> indexes, std::uint32_t requestResult)
{
    CardAnswer answer;
    if ((mPending & INVENTORY_PENDING_CARD) == 0)
        return answer;
    // Cleared before the checks, so a faulty answer also ends the request.
    mPending &= ~INVENTORY_PENDING_CARD;
    answer.applied = true;
    // The request's slots: the pending bag slots that held its records before the change.
    std::vector<std::uint16_t> slots;
    // Matching by idx keeps slots pending for another request out of the list, so a fault restores
    // only this request's records.
    for (std::uint16_t s = inventory::BAG_FIRST; s <= mInventory.Caps().bagEnd; ++s)
        if (const TB_INVENTORY* before = mLedger.Before(s); before != nullptr)
        {
            const std::int32_t idx = before->idx; // copied out of the packed record
            if (std::find(indexes.begin(), indexes.end(), idx) != indexes.end())
                slots.push_back(s);
        }
    std::vector<SlotContent> stored;
    // The rows of a failed request are not read. Otherwise the count must equal the number of
    // indexes and stay within rows, which bounds the loop below.
    if (requestResult != 0)
        answer.fault = ResultFault::RequestError(requestResult);
    else if (count != indexes.size() || count > rows.size())
        answer.fault = ResultFault::RetValue(static_cast<std::int32_t>(std::min<std::size_t>(count, rows.size())));
    else
        for (std::uint32_t i = 0; i < count && !answer.fault; ++i)
        {
            TB_INVENTORY row = rows[i];
            const auto slot = static_cast<std::uint16_t>(row.slot);
            // The sign is tested before the lookup, since slot -1 would be cast to 65535.
            const TB_INVENTORY* before = row.slot >= 0 ? mLedger.Before(slot) : nullptr;
            // Rows must come back in the order of the indexes, each on the slot that held that
            // record before the change.
            if (!before || before->idx != row.idx || row.idx != indexes[i])
            {
                answer.fault = ResultFault::Inventory(row);
                break;
            }
            const bool gone = row.useMark == 1;
            row.useMark = 0;
            // A row that went empties its slot, yet it stays in the answer with use mark 1, so the
            // caller can tell which record disappeared.
            stored.push_back({slot, gone ? TB_INVENTORY{} : row});
            if (gone)
                row.useMark = 1;
            answer.rows.push_back(row);
        }
    if (answer.fault)
    {
        mInventory.Restore(mLedger, slots);
        // Rows gathered before the faulty one are dropped, so a fault reports none as stored.
        answer.rows.clear();
        return answer;
    }
    // Applied only after all rows passed; a late mismatch therefore leaves no slot half settled.
    mInventory.Apply(mLedger, stored);
    return answer;
}
