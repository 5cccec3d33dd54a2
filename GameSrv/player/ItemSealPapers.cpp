// Sealing with seal papers: the papers are taken from the bag's stacks of the paper's item in slot order, every
// stack but the last one needed used up whole.
#include <vector>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/ItemSealFields.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/EquipPlacement.h"
#include "GameSrv/player/ItemSeal.h"

namespace
{
using SlotContent = cItemLedger::SlotContent;

// Whether a paper of the sub-type seals an item of the define's kind.
bool PaperFits(std::int8_t paperSubType, const ItemDefineRow& item)
{
    // The two papers never overlap: type 1 with sub-type 5 takes the common paper, sub-type 6 the
    // fine one. Type 0 takes the common paper whatever its sub-type, and a kind outside both lists
    // takes neither.
    if (paperSubType == SEAL_PAPER_COMMON)
        return item.mType == 0 || (item.mType == 1 && item.mSubType <= 5) || (item.mType == 2 && item.mSubType <= 4);
    return (item.mType == 1 && item.mSubType >= 6 && item.mSubType <= 11) ||
           (item.mType == 2 && (item.mSubType == 5 || item.mSubType == 6));
}

// The bag's stacks the papers come from: those used up whole, and the stack used in part (slot 0: none).
struct PaperWalk
{
    // In rising slot order, so the last entry is the highest slot used up whole.
    std::vector<std::uint16_t> whole;
    std::uint16_t partSlot = 0;
    // Units taken from that stack, fewer than it holds.
    std::int16_t partTaken = 0;
    eSealOnResult result = eSealOnResult::Done;
};

// Plans the use of papers without changing the bag. With 7 needed and stacks of 3, 2 and 5, the
// first two go whole and the third gives 2, keeping 3.
PaperWalk WalkPapers(const cPlayerInventory& inventory, std::int32_t paperItemId, std::int32_t need)
{
    PaperWalk walk;
    // The walk stops once the need is met, so an engaged or sealed stack in a later slot does not
    // matter.
    for (std::uint16_t slot = inventory::BAG_FIRST; slot <= inventory.Caps().bagEnd && need > 0; ++slot)
    {
        const TB_INVENTORY* record = inventory.Slot(slot);
        if (!IsInventorySlotUsed(record) || record->itemId != paperItemId)
            continue;
        // A stack offered in a trade, or a sealed one, is never used up on the way.
        if (record->useMark != 0)
        {
            walk.result = eSealOnResult::Refused;
            return walk;
        }
        if (IsSealed(*record))
        {
            walk.result = eSealOnResult::Sealed;
            return walk;
        }
        // A stack that matches the need exactly counts as used up whole, and then no stack is used
        // in part.
        if (record->count <= need)
        {
            walk.whole.push_back(slot);
            need -= record->count;
        }
        else
        {
            walk.partSlot = slot;
            walk.partTaken = static_cast<std::int16_t>(need);
            need = 0;
        }
    }
    if (need > 0)
        walk.result = eSealOnResult::TooFewPapers;
    return walk;
}
} // namespace

// Checks everything before changing anything, then writes the expected bag and posts one request.
// The order of the checks decides which refusal is given when several apply.
eSealOnResult cItemSeal::SealOn(const ItemRequester& requester, std::uint16_t paperSlot, std::uint16_t itemSlot,
                                cSQLPort& posts)
{
    if (mPending != 0)
        return eSealOnResult::Refused;
    const TB_INVENTORY* paper = BagItem(paperSlot);
    const TB_INVENTORY* item = BagItem(itemSlot);
    if (!paper || !item || paperSlot == itemSlot)
        return eSealOnResult::Refused;
    if (IsSealed(*paper))
        return eSealOnResult::Sealed;
    if (item->value41 == SEAL_PAPERS)
        return eSealOnResult::AlreadySealed;
    const ItemDefineRow* paperDefine = InventoryDefine(*paper);
    const ItemDefineRow* itemDefine = InventoryDefine(*item);
    if (!paperDefine || !itemDefine)
        return eSealOnResult::Refused;
    const std::int16_t papers = ItemSealPaperCount(*itemDefine);
    // An item that is not sealable but needs no papers passes here and is turned down further on
    // as CannotSeal, unless another check catches it first.
    if (!ItemSealable(*itemDefine) && papers > 0)
        return eSealOnResult::Refused;
    if (IsTimedItem(*itemDefine))
        return eSealOnResult::CannotSeal;
    // The limits tested are those of the paper, not of the item to be sealed.
    if (!IsItemUsable(ITEMMANAGER->GetItemLimit(paperDefine->mIdx), requester.user))
        return eSealOnResult::Refused;
    if (IsTradeable(*itemDefine, *item))
        return eSealOnResult::Tradeable;
    // A seal made with papers was answered above, so this is the seal an item is sold with.
    if (item->value41 == SEAL_SOLD)
        return eSealOnResult::Sealed;
    if (papers <= 0)
        return eSealOnResult::CannotSeal;
    if (paperDefine->mType != SEAL_PAPER_TYPE ||
        (paperDefine->mSubType != SEAL_PAPER_COMMON && paperDefine->mSubType != SEAL_PAPER_FINE))
        return eSealOnResult::NotPaper;
    if (!PaperFits(paperDefine->mSubType, *itemDefine))
        return eSealOnResult::CannotSeal;
    // An item at 4 can be sealed once more and reaches 5; at 5 the common paper is refused. The
    // fine paper has no such limit here.
    if (paperDefine->mSubType == SEAL_PAPER_COMMON && item->value42 >= SEAL_PAPER_COMMON_LIMIT)
        return eSealOnResult::SealCountReached;
    // Enough units in total do not settle it: the walk can still meet a stack that is engaged or
    // sealed.
    if (mInventory.Counts().BagUnits(static_cast<std::uint32_t>(paper->itemId)) < papers)
        return eSealOnResult::TooFewPapers;
    const PaperWalk walk = WalkPapers(mInventory, paper->itemId, papers);
    if (walk.result != eSealOnResult::Done)
        return walk.result;

    sInventorySealOnRecord request{};
    request.characterIdx = requester.characterIdx;
    request.firstSlot = static_cast<std::int16_t>(inventory::BAG_FIRST);
    // 0 says that no stack is used up whole, and SealedOn then skips its search for them.
    request.lastWholeSlot = walk.whole.empty() ? 0 : static_cast<std::int16_t>(walk.whole.back());
    request.paperItemId = paper->itemId;
    // The request carries value42 as it was before the sealing; the raised number goes into the
    // expected record in memory, and the answer brings the one to keep.
    request.item = *item;
    request.item.value41 = SEAL_PAPERS;
    request.result = -1;
    std::vector<SlotContent> changes;
    for (const std::uint16_t slot : walk.whole)
        changes.push_back({slot, TB_INVENTORY{}});
    if (walk.partSlot != 0)
    {
        // The request holds the units taken while memory holds the units left: 2 taken from a
        // stack of 5 send 2 and leave 3. In the answer the same field is read as the count left.
        request.paper = *mInventory.Slot(walk.partSlot);
        request.paper.count = walk.partTaken;
        TB_INVENTORY rest = request.paper;
        rest.count = static_cast<std::int16_t>(mInventory.Slot(walk.partSlot)->count - walk.partTaken);
        changes.push_back({walk.partSlot, rest});
    }
    TB_INVENTORY sealed = request.item;
    sealed.value42 = static_cast<std::int16_t>(sealed.value42 + 1);
    // The item goes last, after the whole stacks and the part stack, which is also the order of
    // the answer's rows.
    changes.push_back({itemSlot, sealed});
    if (!mInventory.Change(mLedger, changes,
                           [&] { return posts.Post<SQL_GAME_PROCESS_INVENTORY_SEAL_ON>(request); }))
        return eSealOnResult::Refused;
    // Set once the request went; a failed post has already returned with the bag as it was.
    mPending |= INVENTORY_PENDING_SEAL;
    return eSealOnResult::Done;
}

// Works out again which slots the request changed, from the record and the ledger's earlier
// records, then checks the rows against them. The bag is written if everything matches and
// restored if anything does not.
ItemSealOnAnswer cItemSeal::SealedOn(const sInventorySealOnRecord& record, std::uint32_t requestResult)
{
    ItemSealOnAnswer answer;
    if ((mPending & INVENTORY_PENDING_SEAL) == 0)
        return answer;
    mPending &= ~INVENTORY_PENDING_SEAL;
    answer.applied = true;
    // The request's slots: the pending stacks of the paper up to the last whole one, the stack used in part and the
    // item.
    std::vector<std::uint16_t> slots;
    // The used-up stacks are already empty in memory, so their item id is read from the record the
    // ledger kept from before the change. The stack used in part lies beyond the last whole slot
    // and is added separately.
    for (std::uint16_t s = inventory::BAG_FIRST; record.lastWholeSlot > 0 && s <= record.lastWholeSlot; ++s)
        if (const TB_INVENTORY* before = mLedger.Before(s); before != nullptr && before->itemId == record.paperItemId)
            slots.push_back(s);
    const std::size_t wholeCount = slots.size();
    // The request leaves this record zeroed when no stack is used in part, so an index below 1
    // means none.
    const bool part = record.paper.idx >= 1;
    const auto partSlot = static_cast<std::uint16_t>(record.paper.slot);
    const auto itemSlot = static_cast<std::uint16_t>(record.item.slot);
    if (part)
        slots.push_back(partSlot);
    // The list is complete before the first check, because a fault at any point below restores all
    // of these slots.
    slots.push_back(itemSlot);
    // Gives the slot's record from before the change, or null when the slot is not the ledger's or
    // held another row.
    const auto heldAs = [&](std::uint16_t slot, std::int32_t idx) {
        const TB_INVENTORY* before = mLedger.Before(slot);
        return before != nullptr && before->idx == idx ? before : nullptr;
    };

    std::vector<SlotContent> stored;
    if (requestResult != 0)
        answer.fault = ResultFault::RequestError(requestResult);
    else if (record.result != 0)
        answer.fault = ResultFault::RetValue(record.result);
    else if (record.count != wholeCount)
        answer.fault = ResultFault::RetValue(static_cast<std::int32_t>(record.count));
    // The count was matched with the slots found, which keeps the index within them. The rows must
    // come in slot order.
    for (std::uint32_t i = 0; !answer.fault && i < record.count; ++i)
    {
        const TB_INVENTORY& row = record.rows[i];
        const TB_INVENTORY* before = heldAs(slots[i], row.idx);
        if (!before || row.slot != slots[i])
        {
            answer.fault = ResultFault::Inventory(row);
            break;
        }
        stored.push_back({slots[i], TB_INVENTORY{}});
        // The slot is stored empty, but the reply row keeps the old record with count 0 so that
        // the stack can still be identified.
        TB_INVENTORY used = *before;
        used.count = 0;
        answer.rows.push_back(used);
    }
    if (!answer.fault && part)
    {
        // At least one unit must be left, since a stack that was used up would have been among the
        // whole ones.
        if (const TB_INVENTORY* before = heldAs(partSlot, record.paper.idx); before && record.paper.count >= 1)
        {
            TB_INVENTORY rest = *before;
            rest.count = record.paper.count;
            stored.push_back({partSlot, rest});
            answer.rows.push_back(rest);
        }
        else
            answer.fault = ResultFault::Inventory(record.paper);
    }
    if (!answer.fault)
    {
        if (const TB_INVENTORY* before = heldAs(itemSlot, record.item.idx))
        {
            // The rest of the item comes from memory; the two seal values alone are taken from the
            // answer.
            TB_INVENTORY item = *before;
            item.value41 = record.item.value41;
            item.value42 = record.item.value42;
            stored.push_back({itemSlot, item});
            answer.rows.push_back(item);
        }
        else
            answer.fault = ResultFault::Inventory(record.item);
    }
    if (answer.fault)
    {
        mInventory.Restore(mLedger, slots);
        // Rows gathered before the fault must not be reported as stored.
        answer.rows.clear();
        return answer;
    }
    mInventory.Apply(mLedger, stored);
    return answer;
}
