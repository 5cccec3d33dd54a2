#pragma once
// A bag item used for what its kind does, and the summoning items that open a service where the character stands
// (PlayerItemUse.cpp, PlayerItemSummon.cpp).
#include <cstdint>
#include <functional>

#include "GameSrv/services/ResultFault.h"
#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/player/PlayerTypes.h"

class cPlayer;
class cSQLPort;
struct ItemAbilityRow;
struct ItemDefineRow;
struct sCharacterInvenSizeRecord;

class cPlayerItemUse
{
public:
    explicit cPlayerItemUse(cPlayer& player) : mPlayer(player) {}

    // NM_ITEM 7: one unit of a bag item used for what its kind does, against a target kind (1 self, 2 player,
    // 3 monster) and id. 0 when the use was posted (its answer replies), else the refusal code.
    std::uint32_t InventoryUse(std::uint32_t targetKind, std::uint32_t targetId, std::uint16_t slot, cSQLPort& posts);
    // The use's answer: the slot as stored; `answered` when it was in flight and applied.
    PlayerResult CbInventoryUse(const TB_INVENTORY& stored, std::uint32_t requestResult, bool& answered);
    // A new size of the bag, the extra equipment, the warehouse or the make-skill area stored (or failed).
    void CbInvenSize(const sCharacterInvenSizeRecord& sizes, bool stored);
    // The stored experience goes back to the character: its recovery by item.
    void ClearStoredExp();
    // A summoning item (type 12) opens the warehouse, the mailbox or the consignment agent where the character
    // stands. 0 when the use was posted (its answer opens the service), else the code to answer: 1 when a lasting
    // item (kept) opened it at once.
    std::uint32_t ItemSummon(eSummonedService service, std::uint16_t slot, cSQLPort& posts);
    // The summon's answer: the used item as stored in `wire`; `answered` when it was in flight and applied,
    // `opened` when the character could stop and the service opened.
    PlayerResult CbItemSummon(eSummonedService service, const TB_INVENTORY& stored, std::uint32_t requestResult,
                              ItemWireRecord& wire, bool& answered, bool& opened);

private:
    // The kind's own checks and the new sizes of an expansion; Done when the use may go on.
    std::uint32_t CheckUseKind(const ItemDefineRow& define);
    std::uint32_t CheckExpansion(const ItemDefineRow& define, sCharacterInvenSizeRecord& sizes) const;
    // The influence of the item's ability on its target: tested (`add` false) or given.
    std::uint32_t ItemInfluence(const ItemAbilityRow& ability, std::uint32_t targetKind, std::uint32_t targetId,
                                bool add);
    // The effect once every check passed; false when it did not happen.
    bool UseEffect(const ItemDefineRow& define, const ItemAbilityRow* ability, std::uint32_t targetKind,
                   std::uint32_t targetId);
    void RecoverStoredExp();
    // One unit of the bag slot taken through the ledger and its request posted with the record as it is after;
    // the use is in flight when the post went.
    bool TakeUsedUnit(std::uint16_t slot, const std::function<bool(const TB_INVENTORY&)>& post);
    // The answer of a use in flight applied to its slot and logged with `text`; `answered` when it was.
    PlayerResult ApplyUse(const TB_INVENTORY& stored, std::uint32_t requestResult, const char* text, bool& answered);
    // STOP when the state allows it, then sub-state 17 with the service; false when STOP was refused.
    bool EnterSummonedService(eSummonedService service);

    cPlayer& mPlayer;
    // The slot and the item of the use in flight.
    TB_INVENTORY mUsedItem{};
    // A size request is in flight: another expansion waits for it.
    bool mSizePending = false;
};
