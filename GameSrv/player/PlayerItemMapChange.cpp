// A cash item's move to a point its user chose: the map-change gates, a map of the normal range, a point where a
// character may stand; on a normal server the pass completes it, on a theme server the character moves at once
// and goes back to its normal channel. The item's skill calls it while the character acts (ATTACK). And the checks
// of the items that map-change and vehicle skills name.
#include <cmath>
#include <ctime>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/data/ItemAbilityFields.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/player/EquipPlacement.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/ItemTimers.h"
#include "GameSrv/player/MapChangeItems.h"
#include "GameSrv/player/Player.h"

namespace
{
constexpr std::uint16_t MAP_MIN = 1;
constexpr std::uint16_t MAP_MAX = 22;

std::uint32_t ServerType()
{
    const cGameProcess* game = NETWORK2;
    return game != nullptr ? game->GetServerType() : _E_ST_ID_FIELD_;
}

// The stored record of the item in an open bag slot; null otherwise.
const TB_INVENTORY* HeldItem(cPlayer& player, std::uint16_t slot, std::int32_t itemId)
{
    const TB_INVENTORY* record = player.Inventory().Slot(slot);
    if (!player.Inventory().Caps().IsBagIndex(slot) || !::IsInventorySlotUsed(record) || record->itemId != itemId)
        return nullptr;
    return record;
}

// Usable by the character, unsealed, named by the skill's request and not cooling down.
bool UsableForSkill(cPlayer& player, const TB_INVENTORY& record, const ItemAbilityRow& ability, std::uint32_t skillIdx)
{
    const cItemManager* items = ITEMMANAGER;
    const auto defineIdx = static_cast<std::uint32_t>(record.itemIdx);
    return IsItemUsable(items->GetItemLimit(defineIdx), player.GetItemRequester(ServerType()).user) &&
           record.value41 != 1 && record.value41 != 2 && ItemUseSkill(ability) == static_cast<std::int32_t>(skillIdx) &&
           !player.ItemTimers().IsCoolTime(defineIdx, std::time(nullptr));
}
} // namespace

std::int32_t CheckMapChangeItem(cPlayer& player, std::uint16_t slot, std::int32_t itemId, std::uint8_t cash,
                                std::uint32_t skillIdx)
{
    const cItemManager* items = ITEMMANAGER;
    const TB_INVENTORY* record = HeldItem(player, slot, itemId);
    if (items == nullptr || record == nullptr || player.IsMapChange())
        return 0;
    const ItemDefineRow* define = InventoryDefine(*record);
    const std::pair<std::int8_t, std::int8_t> kind = cash == 1 ? std::pair<std::int8_t, std::int8_t>{3, 8}
                                                               : std::pair<std::int8_t, std::int8_t>{4, 6};
    if (define == nullptr || define->mType != kind.first || define->mSubType != kind.second)
        return 0;
    const ItemAbilityRow* ability = items->GetItemAbility(static_cast<std::uint32_t>(record->itemIdx));
    return ability != nullptr && UsableForSkill(player, *record, *ability, skillIdx) ? record->idx : 0;
}

std::int32_t IsItemUseMapChange(cPlayer& player, std::uint16_t slot, std::int32_t itemId, std::uint32_t skillIdx)
{
    const cItemManager* items = ITEMMANAGER;
    const TB_INVENTORY* record = HeldItem(player, slot, itemId);
    if (items == nullptr || record == nullptr)
        return 0;
    const ItemDefineRow* define = InventoryDefine(*record);
    if (define == nullptr)
    {
        cGameProcess::WriteLog("ERROR - cPlayer::IsItemUseMapChange:TB_ITEM_DEFINE::IDX(=%d)", record->itemIdx);
        return 0;
    }
    if (define->mType != 4 || define->mSubType != 7)
        return 0;
    const ItemAbilityRow* ability = items->GetItemAbility(static_cast<std::uint32_t>(record->itemIdx));
    if (ability == nullptr)
    {
        cGameProcess::WriteLog("ERROR - cPlayer::IsItemUseMapChange:TB_ITEM_ABILITY::IDX(=%d)", define->mAbilityIdx);
        return 0;
    }
    return UsableForSkill(player, *record, *ability, skillIdx) ? itemId : 0;
}

bool cPlayer::CashItemMapChange(std::uint16_t map, float x, float y, std::uint32_t itemRecord)
{
    const std::uint32_t id = GetObjectId();
    if (mMapChange != 0)
    {
        cGameProcess::WriteLog("cPlayer::CashItemMapChange mMapChange[%d,%d,%f,%f] == true", id, map, x, y);
        return false;
    }
    if (IsRequestRejection())
        return false;
    if (mExr.state != eOBJECT_STATE_ATTACK)
    {
        if (mExr.state != eOBJECT_STATE_DIE)
            cGameProcess::WriteLog("cPlayer::CashItemMapChange[%d] GetState() != eOBJECT_STATE_ATTACK[%d,%d,%d]",
                                   mExr.state, mExr.stopState, 0, id);
        return false;
    }
    if (mTrial.IsAutoTrial())
    {
        cGameProcess::WriteLog("cPlayer::ItemMapChange IsAutoTrial()[%d,%d,%f,%f] == true", id, map, x, y);
        return false;
    }
    if (map < MAP_MIN || map > MAP_MAX || !std::isfinite(x) || !std::isfinite(y))
    {
        cGameProcess::WriteLog("cPlayer::CashItemMapChange MAP_MIN > mapNumber || mapNumber < MAP_MAX[%d,%d,%f,%f]",
                               id, map, x, y);
        return false;
    }
    const MapChangeTarget target{map, x, y, 0.0f};
    const std::uint32_t serverType = ServerType();
    switch (serverType)
    {
    case _E_ST_ID_FIELD_:
        if (!CanStandAt(map, x, y))
            return false;
        CompleteMapChange(target, false);
        break;
    case _E_ST_ID_THEME_:
    {
        cGameProcess* game = NETWORK2;
        if (game == nullptr || !game->RequestReturnChannel(GetConnectionKey()))
            return false;
        InfluenceProcessPause();
        MoveAtOnce(target);
        SetMapChangeTarget(target);
        break;
    }
    case _E_ST_ID_TUTORIAL_:
        cGameProcess::WriteLog("cPlayer::CashItemMapChange[%d] NETWORK2->GetServerType(%d) == _E_ST_ID_TUTORIAL_", id,
                               serverType);
        return false;
    case _E_ST_ID_WAVE_:
        cGameProcess::WriteLog("cPlayer::CashItemMapChange[%d] NETWORK2->GetServerType(%d) == _E_ST_ID_WAVE_", id,
                               serverType);
        return false;
    default:
        return false;
    }
    // The item's cool time entry goes back to the pool once the move is taken.
    const InventoryCaps caps = mInventoryItems.Caps();
    for (std::uint16_t slot = inventory::BAG_FIRST; slot <= caps.bagEnd; ++slot)
        if (mInventory[slot].idx == static_cast<std::int32_t>(itemRecord) && IsInventorySlotUsed(slot))
        {
            mItemTimers->ReleaseCoolTime(static_cast<std::uint32_t>(mInventory[slot].itemIdx));
            break;
        }
    return true;
}
