#pragma once
// The one way a character's items and money change in memory. A change marks the bag slots it touches (and the
// purse when it moves money) pending, writes what it expects, keeps what it replaced and posts its request; a post
// that does not go puts memory back at once. The database's answer then writes each slot and the purse as stored,
// or a failed answer puts back what the change replaced; either clears the marks. A pending slot or purse refuses
// another change until its answer, so two requests on one slot never cross.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>

#include "GameSrv/data/InventoryRecord.h"

class cItemLedger
{
public:
    // A slot's content after a change, or as the database stored it (TB_INVENTORY{}: the slot is empty).
    struct SlotContent
    {
        std::uint16_t slot;
        TB_INVENTORY item;
    };
    // Posts the change's request: false when it did not go.
    using Post = std::function<bool()>;

    cItemLedger(std::span<TB_INVENTORY> slots, std::uint32_t& purse) : mSlots(slots), mPurse(purse) {}
    cItemLedger(const cItemLedger&) = delete;
    cItemLedger& operator=(const cItemLedger&) = delete;

    // False, with memory as it was and nothing marked, when a slot lies outside the bag or is named twice, a slot
    // or the purse (if the change moves money) is pending, or the post does not go.
    bool Change(std::span<const SlotContent> slots, std::optional<std::uint32_t> purse, const Post& post);
    // The database's answer: each slot as stored, and the purse when the answer carries it; their marks cleared. A
    // slot outside the bag is left out.
    void Apply(std::span<const SlotContent> stored, std::optional<std::uint32_t> purse = std::nullopt);
    // A failed answer: the slots (and the purse) of the change back to what they held before it; marks cleared.
    // A slot that is not pending keeps what it holds.
    void Restore(std::span<const std::uint16_t> slots, bool purse);

    // A new character in the same memory: no change of the one before is pending any more.
    void Forget()
    {
        mBefore.clear();
        mPurseBefore.reset();
    }

    bool IsPending(std::uint16_t slot) const { return mBefore.contains(slot); }
    // What a pending slot held before its change (the item a removal took), or none.
    const TB_INVENTORY* Before(std::uint16_t slot) const
    {
        const auto found = mBefore.find(slot);
        return found != mBefore.end() ? &found->second : nullptr;
    }
    bool IsPursePending() const { return mPurseBefore.has_value(); }

private:
    void PutBack(std::uint16_t slot);
    void PutBackPurse();

    std::span<TB_INVENTORY> mSlots;
    std::uint32_t& mPurse;
    // The pending slots, with what they held before their change.
    std::unordered_map<std::uint16_t, TB_INVENTORY> mBefore;
    std::optional<std::uint32_t> mPurseBefore;
};
