#include "GameSrv/player/ItemSeal.h"

#include "GameSrv/db/SQLCodes.h"

eSealOffResult cItemSeal::Open(std::uint32_t characterIdx, std::uint16_t slot, cSQLPort& posts)
{
    if (mPending != 0 || !mInventory.Caps().IsBagIndex(slot))
        return eSealOffResult::Refused;
    const TB_INVENTORY* item = mInventory.Slot(slot);
    // An engaged record is offered in a trade and stays as it is.
    if (!IsInventorySlotUsed(item) || item->useMark != 0)
        return eSealOffResult::Refused;
    if (item->value41 != SEAL_PAPERS)
        return eSealOffResult::NotPaperSealed;
    sInventorySealOffRecord request{};
    request.characterIdx = static_cast<std::int32_t>(characterIdx);
    request.item = *item;
    request.item.value41 = SEAL_OPEN;
    request.result = -1;
    const cItemLedger::SlotContent changes[] = {{slot, request.item}};
    if (!mInventory.Change(mLedger, changes, [&] { return posts.Post<SQL_GAME_PROCESS_INVENTORY_SEAL_OFF>(request); }))
        return eSealOffResult::Refused;
    mPending |= INVENTORY_PENDING_SEAL;
    return eSealOffResult::Done;
}

ItemSealAnswer cItemSeal::Opened(const sInventorySealOffRecord& record, std::uint32_t requestResult)
{
    if ((mPending & INVENTORY_PENDING_SEAL) == 0)
        return {};
    mPending &= ~INVENTORY_PENDING_SEAL;
    const auto slot = static_cast<std::uint16_t>(record.item.slot);
    const TB_INVENTORY* held =
        record.item.slot >= 0 && mLedger.IsPending(slot) ? mInventory.Slot(slot) : nullptr;
    ItemSealAnswer answer;
    answer.applied = true;
    if (requestResult != 0)
        answer.fault = ResultFault::RequestError(requestResult);
    else if (record.result != 0)
        answer.fault = ResultFault::RetValue(record.result);
    else if (held == nullptr || held->idx != record.item.idx)
        answer.fault = ResultFault::Inventory(record.item);
    if (answer.fault)
    {
        if (held != nullptr)
        {
            const std::uint16_t slots[] = {slot};
            mInventory.Restore(mLedger, slots);
        }
        return answer;
    }
    answer.item = *held;
    answer.item.useMark = 0;
    const cItemLedger::SlotContent stored[] = {{slot, answer.item}};
    mInventory.Apply(mLedger, stored);
    return answer;
}
