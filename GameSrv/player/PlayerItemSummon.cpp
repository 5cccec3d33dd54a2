// Summoning items: the warehouse, the mailbox or the consignment agent opened where the character stands. A
// consuming item opens its service once the database took its unit; a lasting one (sub-type 9) opens any of them
// at once and stays. The character then holds sub-state 17 with the service it summoned, and only that service's
// requests accept it without an NPC.
#include "GameSrv/data/ItemKinds.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/ItemSummonRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerTypes.h"
#include "GameSrv/protocol/ItemUseProtocol.h"

namespace
{
constexpr std::int8_t SUMMON_LASTING = 9;

std::uint32_t Code(eItemSummonResult result)
{
    return static_cast<std::uint32_t>(result);
}

// The sub-type of the item that opens the service and goes with one use.
std::int8_t ConsumingSubType(eSummonedService service)
{
    switch (service)
    {
    case eSummonedService::Warehouse: return 8;
    case eSummonedService::Mailbox: return 7;
    case eSummonedService::Consignment: return 6;
    default: return -1;
    }
}

// A list that comes with its first page, behind the used item.
template <std::uint32_t Code>
bool PostFirstPage(cSQLPort& posts, std::int32_t characterIdx, const TB_INVENTORY& used)
{
    SQLRecord<Code> record{};
    record.characterIdx = characterIdx;
    record.item = used;
    record.page = 1;
    return posts.Post<Code>(record);
}

// A summoning item's unit taken, posted with the record as it is after; the mailbox and the consignment agent come
// with their first page.
bool PostSummon(cSQLPort& posts, std::int32_t characterIdx, eSummonedService service, const TB_INVENTORY& used)
{
    switch (service)
    {
    case eSummonedService::Warehouse:
        return posts.Post<SQL_GAME_PROCESS_ITEM_SUMMON_WAREHOUSE>(sItemSummonWarehouseRecord{characterIdx, used});
    case eSummonedService::Mailbox: return PostFirstPage<SQL_GAME_PROCESS_ITEM_SUMMON_POST>(posts, characterIdx, used);
    case eSummonedService::Consignment:
        return PostFirstPage<SQL_GAME_PROCESS_ITEM_SUMMON_AGENT>(posts, characterIdx, used);
    default: return false;
    }
}
} // namespace

std::uint32_t cPlayerItemUse::ItemSummon(eSummonedService service, std::uint16_t slot, cSQLPort& posts)
{
    if (mPlayer.mInventoryRequests != 0 || mPlayer.Attack().GetDuelIdx() != 0 || mPlayer.GetStateDie() ||
        mPlayer.mExr.stopState == eSTOP_SUMMON_PAPER)
        return Code(eItemSummonResult::Refused);
    if (mPlayer.mItemPassword.CheckItemPwdLock(0) != 0)
        return Code(eItemSummonResult::Locked);
    const TB_INVENTORY* record = mPlayer.mInventoryItems.Slot(slot);
    if (!mPlayer.mInventoryItems.Caps().IsBagIndex(slot) || !::IsInventorySlotUsed(record) || record->useMark != 0 ||
        mPlayer.mItems.IsPending(slot))
        return Code(eItemSummonResult::Refused);
    const ItemDefineRow* define = InventoryDefine(*record);
    if (define == nullptr || define->mType != ITEM_INVENTORY)
        return Code(eItemSummonResult::Refused);
    if (IsSealed(*record))
        return Code(eItemSummonResult::Sealed);
    if (mPlayer.mExr.stopState != eSTOP_BUSY && mPlayer.States().IsBusy(PlayerNow()))
        return Code(eItemSummonResult::Refused);
    const std::uint8_t state = mPlayer.mExr.state;
    if (state != eOBJECT_STATE_IDLE && state != eOBJECT_STATE_MOVE && state != ePLAYER_STATE_SITDOWN &&
        state != ePLAYER_STATE_ITEMPICK)
        return Code(eItemSummonResult::Refused);

    if (define->mSubType == ConsumingSubType(service))
    {
        if (!TakeUsedUnit(slot, [&](const TB_INVENTORY& used) {
                return PostSummon(posts, static_cast<std::int32_t>(mPlayer.GetCharacterIdx()), service, used);
            }))
            return Code(eItemSummonResult::Refused);
        return Code(eItemSummonResult::Done);
    }
    if (define->mSubType != SUMMON_LASTING)
        return Code(eItemSummonResult::Refused);
    // A lasting item opens the service at once: its list asked for (the warehouse needs none; the mailbox opens
    // whether its list went or not).
    bool opened = false;
    switch (service)
    {
    case eSummonedService::Warehouse: opened = true; break;
    case eSummonedService::Mailbox:
        mPlayer.PostOpen(posts);
        opened = true;
        break;
    case eSummonedService::Consignment: opened = mPlayer.ItemAgentOpen(posts, 1); break;
    default: break;
    }
    if (!opened)
        return Code(eItemSummonResult::Refused);
    // The lasting item holds the service even when the character could not stop.
    if (!EnterSummonedService(service))
        mPlayer.States().SetSummonedService(service);
    return Code(eItemSummonResult::Kept);
}

bool cPlayerItemUse::EnterSummonedService(eSummonedService service)
{
    if (!mPlayer.States().IsChangeState(eOBJECT_STATE_STOP, 0) || !mPlayer.States().ChangeState(eOBJECT_STATE_STOP))
        return false;
    mPlayer.States().SetSummonedService(service);
    return true;
}

PlayerResult cPlayerItemUse::CbItemSummon(eSummonedService service, const TB_INVENTORY& stored,
                                          std::uint32_t requestResult, ItemWireRecord& wire, bool& answered,
                                          bool& opened)
{
    const char* text = service == eSummonedService::Warehouse ? "SUMMON WAREHOUSE"
                       : service == eSummonedService::Mailbox ? "SUMMON POST"
                                                              : "SUMMON AGENT";
    opened = false;
    if (PlayerResult fault = ApplyUse(stored, requestResult, text, answered); fault || !answered)
        return fault;
    CopyInventoryRecord(&wire, &mUsedItem);
    opened = EnterSummonedService(service);
    if (opened)
    {
        const MsgHead head = service == eSummonedService::Warehouse ? MsgHead{NM_ITEM, NM_ITEM_SUMMON_WAREHOUSE_SEEN}
                             : service == eSummonedService::Mailbox  ? MsgHead{NM_TRADE, NM_TRADE_SUMMON_POST_SEEN}
                                                                     : MsgHead{NM_TRADE, NM_TRADE_SUMMON_AGENT_SEEN};
        const MsgItemSummonSeen seen{head, mPlayer.GetObjectId()};
        mPlayer.SendAroundExcept(&seen, sizeof(seen));
    }
    return std::nullopt;
}
