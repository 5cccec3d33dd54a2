// The moves of the map-change skills' items, which their skill calls while the character acts (ATTACK): a cash
// item's to a point its user chose (a map of the normal range), a map-change item's to the stage position its
// skill names (one unit of the item used up). Past the map-change gates and a point where a character may stand,
// the pass completes the move on a normal server; on a theme server the character moves at once and goes back to
// its normal channel. And the checks of the items that map-change and vehicle skills name.
#include <cmath>
#include <ctime>
#include <optional>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/ItemAbilityFields.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/player/EquipPlacement.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/ItemTimers.h"
#include "GameSrv/player/MapChangeItems.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerItemConsume.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// Both limits are themselves valid maps: CashItemMapChange accepts 1 and 22 and refuses 0 and 23.
constexpr std::uint16_t MAP_MIN = 1;
constexpr std::uint16_t MAP_MAX = 22;

// Without world services the server counts as a normal field server, so the checks below still
// have a type to go by.
std::uint32_t ServerType()
{
    const cWorldServices* game = WorldServices();
    return game != nullptr ? game->GetServerType() : _E_ST_ID_FIELD_;
}

// The stored record of the item in an open bag slot; null otherwise.
const TB_INVENTORY* HeldItem(cPlayer& player, std::uint16_t slot, std::int32_t itemId)
{
    const TB_INVENTORY* record = player.Inventory().Slot(slot);
    // The slot must be a bag index, in use and hold the id the caller named; the id is read last,
    // after the slot is known to be used. A slot whose content has changed since the request
    // therefore gives null.
    if (!player.Inventory().Caps().IsBagIndex(slot) || !::IsInventorySlotUsed(record) || record->itemId != itemId)
        return nullptr;
    return record;
}

// The stage position a map-change item names, with a map; null, logged with the formats (given the player and the
// position), otherwise.
const MapChangePosRecord* ItemMapChangePosition(std::uint32_t playerId, std::uint32_t positionIdx,
                                                const char* missing, const char* noMap)
{
    const cStageScript* stages = STAGESCRIPT;
    const MapChangePosRecord* position = stages != nullptr ? stages->FindMapChangePos(positionIdx) : nullptr;
    if (position == nullptr)
        cServerLog::WriteLog(missing, playerId, positionIdx);
    else if (position->mMapNumber == 0)
        cServerLog::WriteLog(noMap, playerId, positionIdx);
    // A position with map 0 is logged above and returned as null too, so callers need one null
    // test and can rely on a nonzero map.
    return position != nullptr && position->mMapNumber != 0 ? position : nullptr;
}

// Usable by the character, unsealed, named by the skill's request and not cooling down.
bool UsableForSkill(cPlayer& player, const TB_INVENTORY& record, const ItemAbilityRow& ability, std::uint32_t skillIdx)
{
    // Used without a null test: both callers return 0 before this point when there is no item
    // manager.
    const cItemManager* items = ITEMMANAGER;
    const auto defineIdx = static_cast<std::uint32_t>(record.itemIdx);
    // Values 1 and 2 of value41 both refuse the item. The skill named in the request must equal
    // the one in the item's ability row, so an item can't be used to pay for a different skill.
    return IsItemUsable(items->GetItemLimit(defineIdx), player.GetItemRequester(ServerType()).user) &&
           record.value41 != 1 && record.value41 != 2 && ItemUseSkill(ability) == static_cast<std::int32_t>(skillIdx) &&
           !player.ItemTimers().IsCoolTime(defineIdx, std::time(nullptr));
}
} // namespace

// Searches by the stored record's own idx, not by its define row, so two stacks of the same item
// are told apart. The last bag index, bagEnd, is included in the search.
std::optional<std::uint16_t> BagSlotOfRecord(const cPlayer& player, std::uint32_t itemRecord)
{
    const cPlayerInventory& inventory = player.Inventory();
    for (std::uint16_t slot = inventory::BAG_FIRST; slot <= inventory.Caps().bagEnd; ++slot)
        if (const TB_INVENTORY* record = inventory.Slot(slot);
            ::IsInventorySlotUsed(record) && record->idx == static_cast<std::int32_t>(itemRecord))
            return slot;
    return std::nullopt;
}

bool UseMapChangeItem(cPlayer& player, std::uint32_t itemRecord)
{
    const std::optional<std::uint16_t> slot = BagSlotOfRecord(player, itemRecord);
    // The slot serves only to prove the record is still held and to learn its define row. The unit
    // then comes from the first bag record of that row, which may be another stack than the one
    // named.
    return slot && UseItemByDefine(player, static_cast<std::uint32_t>(player.Inventory().Slot(*slot)->itemIdx));
}

// Returns the idx of the stored record, or 0 for a refusal. IsItemUseMapChange below answers with
// the item id instead, so the two results can't be exchanged.
std::int32_t CheckMapChangeItem(cPlayer& player, std::uint16_t slot, std::int32_t itemId, std::uint8_t cash,
                                std::uint32_t skillIdx)
{
    const cItemManager* items = ITEMMANAGER;
    const TB_INVENTORY* record = HeldItem(player, slot, itemId);
    if (items == nullptr || record == nullptr || player.MapChange().IsMapChange())
        return 0;
    const ItemDefineRow* define = InventoryDefine(*record);
    // A cash value of 1 asks for type 3, subtype 8; every other value asks for type 4, subtype 6.
    // The define must match both numbers, so a cash item doesn't pass as a map-change item or the
    // other way round.
    const std::pair<std::int8_t, std::int8_t> kind = cash == 1 ? std::pair<std::int8_t, std::int8_t>{3, 8}
                                                               : std::pair<std::int8_t, std::int8_t>{4, 6};
    if (define == nullptr || define->mType != kind.first || define->mSubType != kind.second)
        return 0;
    const ItemAbilityRow* ability = items->GetItemAbility(static_cast<std::uint32_t>(record->itemIdx));
    return ability != nullptr && UsableForSkill(player, *record, *ability, skillIdx) ? record->idx : 0;
}

// Accepts only type 4, subtype 7, and returns the item id it was given when the item may be used.
// Unlike CheckMapChangeItem it doesn't look at a map change already running, and it logs a missing
// define or ability row.
std::int32_t IsItemUseMapChange(cPlayer& player, std::uint16_t slot, std::int32_t itemId, std::uint32_t skillIdx)
{
    const cItemManager* items = ITEMMANAGER;
    const TB_INVENTORY* record = HeldItem(player, slot, itemId);
    if (items == nullptr || record == nullptr)
        return 0;
    const ItemDefineRow* define = InventoryDefine(*record);
    if (define == nullptr)
    {
        cServerLog::WriteLog("ERROR - cPlayer::IsItemUseMapChange:TB_ITEM_DEFINE::IDX(=%d)", record->itemIdx);
        return 0;
    }
    if (define->mType != 4 || define->mSubType != 7)
        return 0;
    const ItemAbilityRow* ability = items->GetItemAbility(static_cast<std::uint32_t>(record->itemIdx));
    if (ability == nullptr)
    {
        cServerLog::WriteLog("ERROR - cPlayer::IsItemUseMapChange:TB_ITEM_ABILITY::IDX(=%d)", define->mAbilityIdx);
        return 0;
    }
    return UsableForSkill(player, *record, *ability, skillIdx) ? itemId : 0;
}

// Tests whether the move could be made and changes nothing. It goes by IsMapChangeState, while
// ItemMapChange insists on the ATTACK state, so the gates are tested anew when the move is made.
bool cPlayerMapChange::IsItemMapChange(std::uint32_t positionIdx) const
{
    const std::uint32_t id = mPlayer.GetObjectId();
    if (mMapChange != 0)
    {
        cServerLog::WriteLog("cPlayer::IsItemMapChange[%d,%d] mMapChange == true", id, positionIdx);
        return false;
    }
    if (!IsMapChangeState())
    {
        cServerLog::WriteLog("cPlayer::IsItemMapChange[%d] IsChangeState( eOBJECT_STATE_MOVE ) == false", id);
        return false;
    }
    if (mPlayer.mTrial.IsAutoTrial())
    {
        cServerLog::WriteLog("cPlayer::IsItemMapChange[%d] IsAutoTrial() == true", id);
        return false;
    }
    const MapChangePosRecord* position =
        ItemMapChangePosition(id, positionIdx, "cPlayer::IsItemMapChange[%d] scriptPos[%d] == NULL",
                              "cPlayer::IsItemMapChange[%d] scriptPos[%d].mMapNumber == 0");
    if (position == nullptr)
        return false;
    switch (ServerType())
    {
    // This tests the position's own point. ItemMapChange tests the point after spreading, so a
    // position accepted here can still be refused there.
    case _E_ST_ID_FIELD_: return CanStandAt(position->mMapNumber, position->mX, position->mY);
    case _E_ST_ID_THEME_: return true;
    default: return false;
    }
}

// Order matters here: every gate that costs nothing comes first, then the unit is used up, then
// the character moves. A false return from a gate leaves the bag as it was.
bool cPlayerMapChange::ItemMapChange(std::uint32_t positionIdx, std::uint32_t itemRecord)
{
    const std::uint32_t id = mPlayer.GetObjectId();
    if (mMapChange != 0)
    {
        cServerLog::WriteLog("cPlayer::ItemMapChange[%d,%d] mMapChange == true", id, positionIdx);
        return false;
    }
    if (mPlayer.States().IsRequestRejection())
        return false;
    // The skill calls this while the character acts, so any state but ATTACK means the action was
    // broken off. Death is an ordinary way for that to happen and is refused without a log line.
    if (mPlayer.mExr.state != eOBJECT_STATE_ATTACK)
    {
        if (mPlayer.mExr.state != eOBJECT_STATE_DIE)
            cServerLog::WriteLog("cPlayer::ItemMapChange[%d] ChangeState( eOBJECT_STATE_MOVE ) == false[%d,%d,%d]", id,
                                 mPlayer.mExr.state, mPlayer.mExr.stopState, 0);
        return false;
    }
    if (mPlayer.mTrial.IsAutoTrial())
    {
        cServerLog::WriteLog("cPlayer::ItemMapChange[%d,%d] IsAutoTrial() == true", id, positionIdx);
        return false;
    }
    const MapChangePosRecord* position =
        ItemMapChangePosition(id, positionIdx, "cPlayer::ItemMapChange[%d] scriptPos[%d] == NULL",
                              "cPlayer::ItemMapChange[%d] scriptPos.mMapNumber[%d] == 0");
    if (position == nullptr)
        return false;
    const MapChangeTarget place{position->mMapNumber, position->mX, position->mY, position->mDirection};
    // Computed once and kept, so the point that CanStandAt tests is the same one the character is
    // moved to. A second call could give a different point.
    const MapChangeTarget target = SpreadTarget(place, position->mRange);
    // The skill names the record it was accepted with; a unit of its kind is used up. A record no longer held
    // refuses before the connection is marked for its way back.
    const bool held = BagSlotOfRecord(mPlayer, itemRecord).has_value();
    // Nothing is taken where this is defined. Each server type calls it at its own place in the
    // order, and the types that refuse never call it.
    const auto useUnit = [&] { return UseMapChangeItem(mPlayer, itemRecord); };
    const std::uint32_t serverType = ServerType();
    switch (serverType)
    {
    case _E_ST_ID_FIELD_:
        // The standing test comes first: when it fails, useUnit isn't called and a blocked point
        // costs no item.
        if (!CanStandAt(target.map, target.x, target.y) || !useUnit())
            return false;
        CompleteMapChange(target, false);
        return true;
    case _E_ST_ID_THEME_:
    {
        cWorldServices* game = WorldServices();
        // Evaluated left to right: a record no longer held stops before the return channel is
        // requested, and a refused request stops before a unit is taken.
        if (!held || game == nullptr || !game->RequestReturnChannel(mPlayer.GetConnectionKey()) || !useUnit())
            return false;
        mPlayer.Influences().InfluenceProcessPause();
        // On a theme server the character is moved here and the target recorded afterwards;
        // CompleteMapChange, which the field server uses, isn't called.
        MoveAtOnce(target);
        SetMapChangeTarget(target);
        return true;
    }
    case _E_ST_ID_TUTORIAL_:
        cServerLog::WriteLog("cPlayer::ItemMapChange[%d] NETWORK2->GetServerType(%d) == _E_ST_ID_TUTORIAL_", id,
                               serverType);
        return false;
    case _E_ST_ID_WAVE_:
        cServerLog::WriteLog("cPlayer::ItemMapChange[%d] NETWORK2->GetServerType(%d) == _E_ST_ID_WAVE_", id,
                               serverType);
        return false;
    default:
        return false;
    }
}

// Takes no unit of the item itself; itemRecord serves only to find the cool time entry released at
// the end. The point comes from the user, so map and coordinates are checked here instead of being
// looked up in the stage script.
bool cPlayerMapChange::CashItemMapChange(std::uint16_t map, float x, float y, std::uint32_t itemRecord)
{
    const std::uint32_t id = mPlayer.GetObjectId();
    if (mMapChange != 0)
    {
        cServerLog::WriteLog("cPlayer::CashItemMapChange mMapChange[%d,%d,%f,%f] == true", id, map, x, y);
        return false;
    }
    if (mPlayer.States().IsRequestRejection())
        return false;
    if (mPlayer.mExr.state != eOBJECT_STATE_ATTACK)
    {
        if (mPlayer.mExr.state != eOBJECT_STATE_DIE)
            cServerLog::WriteLog("cPlayer::CashItemMapChange[%d] GetState() != eOBJECT_STATE_ATTACK[%d,%d,%d]",
                                 mPlayer.mExr.state, mPlayer.mExr.stopState, 0, id);
        return false;
    }
    if (mPlayer.mTrial.IsAutoTrial())
    {
        cServerLog::WriteLog("cPlayer::ItemMapChange IsAutoTrial()[%d,%d,%f,%f] == true", id, map, x, y);
        return false;
    }
    // The finite test is needed on its own because a NaN makes every comparison false and would
    // slip through ordinary range tests further on.
    if (map < MAP_MIN || map > MAP_MAX || !std::isfinite(x) || !std::isfinite(y))
    {
        cServerLog::WriteLog("cPlayer::CashItemMapChange MAP_MIN > mapNumber || mapNumber < MAP_MAX[%d,%d,%f,%f]",
                               id, map, x, y);
        return false;
    }
    // The point is used exactly as given, with no spread, and the direction is 0 because the
    // request names none.
    const MapChangeTarget target{map, x, y, 0.0f};
    const std::uint32_t serverType = ServerType();
    switch (serverType)
    {
    case _E_ST_ID_FIELD_:
        if (!CanStandAt(map, x, y))
            return false;
        CompleteMapChange(target, false);
        // Leaves the switch instead of returning, so that both successful server types reach the
        // cool time release below.
        break;
    case _E_ST_ID_THEME_:
    {
        cWorldServices* game = WorldServices();
        // The return channel must be granted before anything changes; a refusal here leaves the
        // character where it stands with its influences still running.
        if (game == nullptr || !game->RequestReturnChannel(mPlayer.GetConnectionKey()))
            return false;
        mPlayer.Influences().InfluenceProcessPause();
        MoveAtOnce(target);
        SetMapChangeTarget(target);
        break;
    }
    case _E_ST_ID_TUTORIAL_:
        cServerLog::WriteLog("cPlayer::CashItemMapChange[%d] NETWORK2->GetServerType(%d) == _E_ST_ID_TUTORIAL_", id,
                               serverType);
        return false;
    case _E_ST_ID_WAVE_:
        cServerLog::WriteLog("cPlayer::CashItemMapChange[%d] NETWORK2->GetServerType(%d) == _E_ST_ID_WAVE_", id,
                               serverType);
        return false;
    default:
        return false;
    }
    // The item's cool time entry goes back to the pool once the move is taken.
    if (const std::optional<std::uint16_t> slot = BagSlotOfRecord(mPlayer, itemRecord))
        mPlayer.mItemTimers->ReleaseCoolTime(static_cast<std::uint32_t>(mPlayer.mInventory[*slot].itemIdx));
    // An item that has left the bag only skips the release. The move has already been made, so the
    // answer stays true.
    return true;
}
