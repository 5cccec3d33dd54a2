// What the worn items give: the weapon kind of the active pair, the armour-kind mask and the item-ability block
// summed from the usable, unsealed equipment and the item sets it completes, and the player's active-influence list
// from those items and sets, with the items' enhancement values (their own and their enhancement key's) and the
// abilities of the cards they carry.
#include <unordered_map>
#include <vector>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/ItemAbilityFields.h"
#include "GameSrv/data/ItemKinds.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/player/EquipPlacement.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/InventorySlots.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/influence/ActInfluences.h"

namespace
{
constexpr std::uint16_t FIRST_WORN_EXTRA = 17; // slots 17 to 24: costume, accessories, emblem
constexpr std::uint16_t ARMOUR_LAST = 4;
// The active weapon pair: slots 13 and 14 while the flag is set, else 15 and 16.
constexpr std::uint16_t ALTERNATE_WEAPON = 13;
constexpr std::uint16_t MAIN_WEAPON = 15;

std::uint32_t ServerTypeNow()
{
    const cWorldServices* game = WorldServices();
    return game != nullptr ? game->GetServerType() : _E_ST_ID_FIELD_;
}

// The player's active-influence list is rebuilt from what the worn items grant: each entry waits its record's wait
// anew.
void GrantActInfluences(std::uint32_t playerId, const std::vector<std::uint32_t>& actives)
{
    cInfluencePort* skills = INFLUENCEPORT;
    if (skills == nullptr)
        return;
    cActInfluences& acts = skills->ActInfluences();
    acts.Forget(playerId);
    for (const std::uint32_t activeIdx : actives)
        acts.AddActInfluence(playerId, activeIdx);
}
} // namespace

void cPlayerCombat::CalcAbility()
{
    mAbilities.Clear();
    mAbilities.SetWeaponKind(0);
    mAbilities.SetArmourKind(0);
    MarkStatusRecalc();
    const cItemManager* items = ITEMMANAGER;
    if (items == nullptr)
        return;
    const ItemUser user = mPlayer.GetItemRequester(ServerTypeNow()).user;
    // The define of a slot's item when the character may use it, else none.
    auto usable = [&](std::uint16_t slot) -> const ItemDefineRow* {
        if (!mPlayer.Inventory().IsUsed(slot))
            return nullptr;
        const auto defineIdx = static_cast<std::uint32_t>(mPlayer.mInventory[slot].itemIdx);
        const ItemDefineRow* define = items->GetItemDefine(defineIdx);
        if (define == nullptr || !IsItemUsable(items->GetItemLimit(defineIdx), user))
            return nullptr;
        return define;
    };
    const std::uint16_t weapon = mPlayer.mInventoryItems.ActiveWeapon() != 0 ? ALTERNATE_WEAPON : MAIN_WEAPON;

    std::uint32_t weaponKind = 0;
    for (std::uint16_t slot : {weapon, static_cast<std::uint16_t>(weapon + 1)})
        if (const ItemDefineRow* define = usable(slot); define != nullptr && define->mType == WEAPON_TYPE)
            weaponKind += WeaponKindWeight(define->mSubType);
    mAbilities.SetWeaponKind(weaponKind);

    std::uint16_t armourKind = 0;
    for (std::uint16_t slot = 0; slot <= ARMOUR_LAST; ++slot)
        if (usable(slot) != nullptr)
            if (const ItemAbilityRow* row = items->GetItemAbility(static_cast<std::uint32_t>(mPlayer.mInventory[slot].itemIdx)))
                armourKind |= ArmourKindBit(ItemArmourKind(*row));
    mAbilities.SetArmourKind(armourKind);

    std::unordered_map<std::uint32_t, std::uint32_t> setPieces;
    // `enhanced`: the slot takes enhancement values; `keyed`: also those of the item's enhancement key.
    auto wear = [&](std::uint16_t slot, bool enhanced, bool keyed) {
        const ItemDefineRow* define = usable(slot);
        const TB_INVENTORY& item = mPlayer.mInventory[slot];
        if (define == nullptr || IsSealed(item))
            return;
        if (const std::uint32_t set = ItemSetId(*define); set != 0)
            ++setPieces[set];
        const ItemAbilityRow* row = items->GetItemAbility(define->mIdx);
        if (row != nullptr)
            mAbilities.AddItemAbility(*row);
        const auto level = static_cast<std::uint8_t>(item.value16);
        if (enhanced && level >= 1 && level <= 10)
        {
            if (const ItemEnhancedRow* own = items->GetItemEnhanced(define->mIdx); own != nullptr && row != nullptr)
                mAbilities.AddEnhancedAbility(*row, *own, level);
            const std::int32_t key = item.slotValues[0];
            if (const ItemEnhancedRow* spread =
                    keyed && key > 0 ? items->FindItemEnhanced(static_cast<std::uint32_t>(key)) : nullptr)
                mAbilities.AddSpreadAbility(define->mSubType, level, *spread);
        }
        // The five card words hold the inserted cards' item ids; each card's row names the item it gives.
        for (std::size_t position = 1; position < 6; ++position)
        {
            const std::int32_t word = item.slotValues[position];
            const ItemDefineRow* card = word > 0 ? items->FindItemDefine(static_cast<std::uint32_t>(word)) : nullptr;
            const ItemCardRow* cardRow = card != nullptr ? items->GetItemCard(card->mIdx) : nullptr;
            const ItemDefineRow* given =
                cardRow != nullptr ? items->FindItemDefine(CardAbilityItem(*cardRow)) : nullptr;
            if (const ItemAbilityRow* cardAbility = given != nullptr ? items->GetItemAbility(given->mIdx) : nullptr)
                mAbilities.AddItemAbility(*cardAbility);
        }
    };
    const std::uint16_t wearEnd = std::min<std::uint16_t>(mPlayer.mProgress.wearEnd, inventory::EXTRA_LAST);
    for (std::uint16_t slot = 0; slot <= wearEnd; ++slot)
        wear(slot, true, true);
    for (std::uint16_t slot = FIRST_WORN_EXTRA; slot <= inventory::EQUIP_LAST; ++slot)
        wear(slot, false, false);
    wear(weapon, true, false);
    wear(static_cast<std::uint16_t>(weapon + 1), true, false);
    for (const auto& [set, pieces] : setPieces)
        if (const ItemSetMap* bonuses = items->GetItemSet(set))
            mAbilities.AddSetBonuses(*bonuses, pieces);
    GrantActInfluences(mPlayer.GetCharacterIdx(), mAbilities.Actives());
}
