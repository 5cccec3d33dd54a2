/*
 * Carries out changes by keeping the replaced content in mBefore and mPurseBefore; an entry there
 * is itself the pending mark. Change sets it, Apply drops it, and Restore writes it back.
 */
#include "GameSrv/data/ItemLedger.h"

#include <algorithm>

bool cItemLedger::Change(std::span<const SlotContent> slots, std::optional<std::uint32_t> purse, const Post& post)
{
    if (purse && IsPursePending())
        return false;
    // The whole list is checked before the first write, so a refusal has nothing to undo. Slots 3,
    // 7, 3 fail at the third entry.
    for (auto it = slots.begin(); it != slots.end(); ++it)
    {
        const bool twice =
            std::any_of(slots.begin(), it, [&](const SlotContent& earlier) { return earlier.slot == it->slot; });
        if (it->slot >= mSlots.size() || IsPending(it->slot) || twice)
            return false;
    }
    for (const SlotContent& change : slots)
    {
        mBefore.emplace(change.slot, mSlots[change.slot]);
        mSlots[change.slot] = change.item;
    }
    if (purse)
    {
        mPurseBefore = mPurse;
        mPurse = *purse;
    }
    // The post runs with memory already changed and marked, so it sees the new content.
    if (post())
        return true;
    for (const SlotContent& change : slots)
        PutBack(change.slot);
    if (purse)
        PutBackPurse();
    return false;
}

void cItemLedger::Apply(std::span<const SlotContent> stored, std::optional<std::uint32_t> purse)
{
    for (const SlotContent& content : stored)
    {
        if (content.slot >= mSlots.size())
            continue;
        mSlots[content.slot] = content.item;
        mBefore.erase(content.slot);
    }
    if (purse)
    {
        mPurse = *purse;
        mPurseBefore.reset();
    }
}

void cItemLedger::Restore(std::span<const std::uint16_t> slots, bool purse)
{
    for (const std::uint16_t slot : slots)
        PutBack(slot);
    if (purse)
        PutBackPurse();
}

void cItemLedger::PutBack(std::uint16_t slot)
{
    // Change lets only slots inside the bag into mBefore, so a slot found here is a valid index.
    const auto before = mBefore.find(slot);
    if (before == mBefore.end())
        return;
    mSlots[slot] = before->second;
    mBefore.erase(before);
}

void cItemLedger::PutBackPurse()
{
    if (!mPurseBefore)
        return;
    mPurse = *mPurseBefore;
    mPurseBefore.reset();
}
