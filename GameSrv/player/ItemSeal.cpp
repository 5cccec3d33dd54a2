/*
 * Opens sealed bag items in two phases, for items sold sealed and for items sealed with papers.
 * OpenSold and Open check the slot, build a request around a copy of the record marked open, and
 * let PostOpened write that record and send the request. The answers meet in Answered, which
 * confirms the record or restores the slot. The slot stays pending in the ledger from post to
 * answer, and the seal bit in the shared pending word says that an answer is due.
 */
#include "GameSrv/player/ItemSeal.h"

#include "GameSrv/data/ItemSealFields.h"
#include "GameSrv/db/SQLCodes.h"

const TB_INVENTORY* cItemSeal::BagItem(std::uint16_t slot) const
{
    // The range is tested first, so the slot is read with a valid bag index.
    if (!mInventory.Caps().IsBagIndex(slot) || mLedger.IsPending(slot))
        return nullptr;
    const TB_INVENTORY* record = mInventory.Slot(slot);
    // An engaged record is offered in a trade and stays as it is.
    return IsInventorySlotUsed(record) && record->useMark == 0 ? record : nullptr;
}

bool cItemSeal::PostOpened(const TB_INVENTORY& opened, const cItemLedger::Post& post)
{
    // Memory shows the item open from here on, with the slot pending until the answer confirms it
    // or puts the sealed record back.
    const cItemLedger::SlotContent changes[] = {{static_cast<std::uint16_t>(opened.slot), opened}};
    if (!mInventory.Change(mLedger, changes, post))
        return false;
    mPending |= INVENTORY_PENDING_SEAL;
    return true;
}

eSealOpenResult cItemSeal::OpenSold(std::uint32_t characterIdx, std::uint16_t slot, cSQLPort& posts)
{
    // Another request of any kind in the pending word blocks the opening, not just a sealing.
    if (mPending != 0)
        return eSealOpenResult::Refused;
    const TB_INVENTORY* item = BagItem(slot);
    if (!item)
        return eSealOpenResult::Refused;
    if (!IsSealed(*item))
        return eSealOpenResult::NotSealed;
    const ItemDefineRow* define = InventoryDefine(*item);
    if (!define)
        return eSealOpenResult::Refused;
    if (!ItemSoldSealed(*define))
        return eSealOpenResult::NotSoldSealed;
    sInventorySealRecord request{};
    request.characterIdx = static_cast<std::int32_t>(characterIdx);
    request.item = *item;
    request.item.value41 = SEAL_OPEN;
    // The bill starts full, with the remaining time equal to the whole period. For other items the
    // bill stays zeroed.
    if (IsTimedItem(*define))
    {
        request.bill.kind = ItemBillKind(*define);
        request.bill.periodSeconds = ItemBillPeriod(*define);
        request.bill.remainingSeconds = ItemBillPeriod(*define);
        request.bill.inventoryIdx = static_cast<std::uint32_t>(item->idx);
    }
    // Answered accepts 0 alone, so a result that was never filled in counts as a failure.
    request.result = -1;
    if (!PostOpened(request.item, [&] { return posts.Post<SQL_GAME_PROCESS_INVENTORY_SEAL>(request); }))
        return eSealOpenResult::Refused;
    return eSealOpenResult::Done;
}

ItemSealAnswer cItemSeal::OpenedSold(const sInventorySealRecord& record, std::uint32_t requestResult)
{
    return Answered(record.item, record.result, requestResult);
}

eSealOffResult cItemSeal::Open(std::uint32_t characterIdx, std::uint16_t slot, cSQLPort& posts)
{
    if (mPending != 0)
        return eSealOffResult::Refused;
    const TB_INVENTORY* item = BagItem(slot);
    if (!item)
        return eSealOffResult::Refused;
    // Papers' seals are the one kind opened here; an item still sealed as sold gets the same
    // refusal as an unsealed one.
    if (item->value41 != SEAL_PAPERS)
        return eSealOffResult::NotPaperSealed;
    sInventorySealOffRecord request{};
    request.characterIdx = static_cast<std::int32_t>(characterIdx);
    request.item = *item;
    request.item.value41 = SEAL_OPEN;
    request.result = -1;
    if (!PostOpened(request.item, [&] { return posts.Post<SQL_GAME_PROCESS_INVENTORY_SEAL_OFF>(request); }))
        return eSealOffResult::Refused;
    return eSealOffResult::Done;
}

ItemSealAnswer cItemSeal::Opened(const sInventorySealOffRecord& record, std::uint32_t requestResult)
{
    return Answered(record.item, record.result, requestResult);
}

ItemSealAnswer cItemSeal::Answered(const TB_INVENTORY& posted, std::int32_t result, std::uint32_t requestResult)
{
    if ((mPending & INVENTORY_PENDING_SEAL) == 0)
        return {};
    mPending &= ~INVENTORY_PENDING_SEAL;
    const auto slot = static_cast<std::uint16_t>(posted.slot);
    // The sign is tested before the cast slot is used, since -1 would turn into 65535. A slot that
    // is no longer pending leaves this null, and then there is nothing to restore.
    const TB_INVENTORY* held = posted.slot >= 0 && mLedger.IsPending(slot) ? mInventory.Slot(slot) : nullptr;
    ItemSealAnswer answer;
    answer.applied = true;
    if (requestResult != 0)
        answer.fault = ResultFault::RequestError(requestResult);
    else if (result != 0)
        answer.fault = ResultFault::RetValue(result);
    else if (held == nullptr || held->idx != posted.idx)
        answer.fault = ResultFault::Inventory(posted);
    if (answer.fault)
    {
        if (held != nullptr)
        {
            const std::uint16_t slots[] = {slot};
            mInventory.Restore(mLedger, slots);
        }
        return answer;
    }
    // The stored record is the one memory holds, already marked open when it was posted; the
    // answer merely confirmed its index.
    answer.item = *held;
    answer.item.useMark = 0;
    const cItemLedger::SlotContent stored[] = {{slot, answer.item}};
    mInventory.Apply(mLedger, stored);
    return answer;
}
