#pragma once
// A character's items: the 608 records (one per slot number), the count table beside them, the caps of the
// growing ranges and the two change flags. The primitives here change memory at once; the database learns of each
// change through the request of the operation that made it. Define rows come from the item data manager.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/data/ItemLedger.h"
#include "GameSrv/player/InventorySlots.h"
#include "GameSrv/player/ItemCounts.h"
#include "GameSrv/protocol/PlayerProtocol.h"

struct ItemDefineRow;

// Why a loaded row is refused (the code the delete request carries).
enum class eInventoryWarning : std::uint32_t
{
    DuplicateNumber = 0,
    UnknownDefine = 1,
    Empty = 2,
    TutorialOnly = 3,
    CafeItem = 4,
};

// How CopyInventory writes: the whole record, its count only, or an exchange of two records.
enum class eInventoryCopy : std::uint8_t
{
    Whole = 0,
    Count = 1,
    Swap = 2,
};

// What the load needs to know of the server and the connection.
struct InventoryLoadContext
{
    bool tutorialServer = false;
    // Internet-cafe items are refused: the entry mark is set and the character does not play from a cafe.
    bool refuseCafeItems = false;
};

class cPlayerInventory
{
public:
    // The sizes of the growing ranges are the character's progress record's, loaded and saved with it.
    cPlayerInventory(std::span<TB_INVENTORY, inventory::SLOTS> records, const PlayerProgress& progress)
        : mRecords(records), mProgress(&progress)
    {
    }

    // A new character: every record empty, no count, flags clear.
    void Reset();

    InventoryCaps Caps() const { return {mProgress->wearEnd, mProgress->backEnd, mProgress->warehouseEnd}; }
    const cItemCounts& Counts() const { return mCounts; }
    TB_INVENTORY* Slot(std::uint32_t slot) { return slot < inventory::SLOTS ? &mRecords[slot] : nullptr; }
    const TB_INVENTORY* Slot(std::uint32_t slot) const
    {
        return slot < inventory::SLOTS ? &mRecords[slot] : nullptr;
    }
    bool IsUsed(std::uint32_t slot) const { return IsInventorySlotUsed(Slot(slot)); }
    const TB_INVENTORY* Records() const { return mRecords.data(); }
    // The first bag slot that holds nothing and that no request of the ledger is filling; 0 when none is.
    std::uint16_t FirstEmptyBagSlot(const cItemLedger& ledger) const;

    // Where `count` units of the define can go from `slot` on: with `stack` a partial stack of the same item
    // (ordinary origin only), the units that fit it in `placed`; without, the first empty slot. The search ends at
    // the special bag's end for special-bag items and at the last open bag slot for the others.
    bool FindSlot(const ItemDefineRow& define, std::uint16_t& slot, std::int32_t count, std::int32_t& placed,
                  bool stack) const;
    // FindSlot from the bag's first slot, or the special bag's for its items.
    bool FindBagSlot(const ItemDefineRow& define, std::uint16_t& slot, std::int32_t count, std::int32_t& placed,
                     bool stack) const;
    // A new stack of up to a stack limit in an empty slot, not stored yet; none when the slot holds an item.
    TB_INVENTORY* Put(const ItemDefineRow& define, std::uint32_t slot, std::int32_t count, std::int32_t& placed);
    // Changes a stack's count within its stack limit (a stack reaching 0 stays for the caller to remove); the
    // delta applied.
    std::int32_t AddCount(TB_INVENTORY* record, std::int32_t delta);
    bool Remove(TB_INVENTORY* record);
    bool RemoveBySlot(std::uint32_t slot) { return Remove(Slot(slot)); }
    // A record the database answered, or an exchange of two records (each keeps its number).
    TB_INVENTORY* Copy(TB_INVENTORY* destination, const TB_INVENTORY& source, eInventoryCopy mode);
    TB_INVENTORY* CopyBySlot(const TB_INVENTORY& source, eInventoryCopy mode)
    {
        return source.slot >= 0 ? Copy(Slot(static_cast<std::uint32_t>(source.slot)), source, mode) : nullptr;
    }
    void Swap(std::uint32_t a, std::uint32_t b);
    // The record moves to an empty slot; from the cash box it was never counted.
    bool Move(std::uint32_t from, std::uint32_t to);

    // The item ledger's change, answer and restore on these records (the ledger must span them), with the count
    // table and the change flags following what it writes.
    bool Change(cItemLedger& ledger, std::span<const cItemLedger::SlotContent> slots, const cItemLedger::Post& post);
    void Apply(cItemLedger& ledger, std::span<const cItemLedger::SlotContent> stored);
    void Restore(cItemLedger& ledger, std::span<const std::uint16_t> slots);

    // At least one unit of the item in the bag.
    bool HaveItem(std::uint32_t itemIndex) const { return mCounts.BagUnits(itemIndex) > 0; }
    // Whether `n` more units of the define fit the bag under the rules that place them: the same range as
    // FindBagSlot and stacks of ordinary origin only.
    bool HasBagRoom(const ItemDefineRow& define, std::int32_t n) const;

    // The load of one stored row: accepted into its slot, or the reason it is refused.
    bool Load(const TB_INVENTORY& row, const InventoryLoadContext& context, eInventoryWarning& refusal);

    // The wire records of slots 0 to 357 that hold an item, in slot order (NM_ITEM 0).
    std::vector<ItemWireRecord> ClientRecords() const;

    // The active weapon pair: 1 slots 13 and 14, 0 slots 15 and 16.
    std::uint8_t ActiveWeapon() const { return mActiveWeapon; }
    void SetActiveWeapon(std::uint8_t set) { mActiveWeapon = set != 0 ? 1 : 0; }

    bool TakeChanged() { return std::exchange(mChanged, false); }
    bool TakeDutyChanged() { return std::exchange(mDutyChanged, false); }

private:
    // The two records change places; each takes its new slot's number.
    bool Exchange(std::uint32_t a, std::uint32_t b);
    // The count table and the flags after `slot` went from `before` to what it holds now.
    void Recount(std::uint16_t slot, const TB_INVENTORY& before);
    // Runs a ledger step on the slots and recounts each.
    template <class Slots, class Step>
    void Follow(const Slots& slots, Step&& step);

    std::span<TB_INVENTORY, inventory::SLOTS> mRecords;
    const PlayerProgress* mProgress;
    cItemCounts mCounts;
    std::uint8_t mActiveWeapon = 0;
    bool mChanged = false;
    bool mDutyChanged = false;
};

// The special bag's items (type 5) go to the special bag; every other item to the bag.
bool IsSpecialBagItem(const ItemDefineRow& define);
// The define row a record names, or none.
const ItemDefineRow* InventoryDefine(const TB_INVENTORY& record);
// Whether the record may pass to another character by its define's trade rule; a record whose define is missing
// may not.
bool IsInventoryTradeable(const TB_INVENTORY& record);
