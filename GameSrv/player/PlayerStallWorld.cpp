// The stall requests of a character and what the world sees of them: the owner in STOP with sub-state 6 and the
// title shown around it, the visitors in STOP with sub-state 7, the notices to the visitors and the purchase, whose
// answer is applied in StallResults.cpp.
#include <cstddef>
#include <cstring>
#include <vector>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/ItemProtocol.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
cPlayer* InWorld(std::uint32_t characterIdx)
{
    const cObjectManager* objects = OBJECTMANAGER;
    cPlayer* player = objects && characterIdx != 0 ? objects->GetPlayer(characterIdx) : nullptr;
    return player && player->IsGameIn() ? player : nullptr;
}

MsgResult Answer(std::uint8_t protocol, eStallResult code = eStallResult::Done)
{
    return {{NM_ITEM, protocol}, static_cast<std::uint32_t>(code)};
}

// An owner's entry request done: the answer with 0 to the owner, the change to the visitors.
eStallResult EntryAnswered(cPlayer& owner, eStallResult result, std::uint8_t reply, const StallChange& change)
{
    if (result != eStallResult::Done)
        return result;
    const MsgResult answer = Answer(reply);
    SendToConnection(owner.GetConnectionKey(), &answer, sizeof(answer));
    owner.SendStallVisitors(change);
    return result;
}

// The trade rule of the item tables is not read yet: a record whose item is known may be traded.
bool IsTradeable(const TB_INVENTORY* record)
{
    return record && InventoryDefine(*record) != nullptr;
}
} // namespace

bool cPlayer::CanStartStall() const
{
    if (mExr.stopState != eSTOP_BUSY && static_cast<std::int32_t>(mBusyUntil - PlayerNow()) > 0)
        return false;
    switch (mExr.state)
    {
    case eOBJECT_STATE_IDLE:
    case eOBJECT_STATE_MOVE:
    case ePLAYER_STATE_SITDOWN:
    case ePLAYER_STATE_ITEMPICK: return mExr.stopState == eSTOP_NONE;
    default: return false;
    }
}

eStallResult cPlayer::StallOpen(const char16_t* title)
{
    if (!CanStartStall())
        return eStallResult::Refused;
    if (mItemPassword.CheckItemPwdLock(0) != 0)
        return eStallResult::Locked;
    if (IsRequestRejection())
        return eStallResult::Refused;
    if (mStall->IsOpen())
        return eStallResult::Second;
    if (!ChangeState(eOBJECT_STATE_STOP))
        return eStallResult::Refused;
    SetStopState(eSTOP_STALL_OPEN);
    mStall->Open();
    mSight.SetStallTitle(title);
    const MsgResult reply = Answer(NM_ITEM_STALL_OPEN_RESULT);
    SendSelf(&reply, sizeof(reply));
    MsgObjectBoard board{{NM_ITEM, NM_ITEM_STALL_TITLE}, GetObjectId(), {}};
    std::memcpy(board.text, mSight.GetStallTitle(), sizeof(board.text));
    SendAroundExcept(&board, sizeof(board));
    return eStallResult::Done;
}

eStallResult cPlayer::StallClose()
{
    if (mExr.state == eOBJECT_STATE_DIE || mExr.stopState != eSTOP_STALL_OPEN || !mStall->IsOpen())
        return eStallResult::Refused;
    if (!ChangeState(eOBJECT_STATE_IDLE))
        return eStallResult::Refused;
    CloseStall();
    const MsgResult reply = Answer(NM_ITEM_STALL_CLOSE_RESULT);
    SendSelf(&reply, sizeof(reply));
    return eStallResult::Done;
}

void cPlayer::CloseStall()
{
    if (!mStall->IsOpen())
        return;
    for (const std::uint32_t id : mStall->Close())
    {
        cPlayer* visitor = InWorld(id);
        if (!visitor || visitor->GetState() != eOBJECT_STATE_STOP ||
            visitor->GetStopState() != eSTOP_STALL_VISIT || visitor->Stall().Visited() != GetObjectId())
            continue;
        visitor->Stall().SetVisited(0);
        if (!visitor->ChangeState(eOBJECT_STATE_IDLE))
            visitor->SetStopState(eSTOP_NONE);
        const MsgResult away = Answer(NM_ITEM_STALL_LEAVE_RESULT, eStallResult::OwnerClosed);
        visitor->SendSelf(&away, sizeof(away));
    }
    const MsgStallClosed closed{{NM_ITEM, NM_ITEM_STALL_CLOSED}, GetObjectId()};
    SendAroundExcept(&closed, sizeof(closed));
}

void cPlayer::LeaveStall()
{
    if (cPlayer* owner = InWorld(mStall->Visited()))
        owner->Stall().RemoveVisitor(GetObjectId());
    mStall->SetVisited(0);
}

eStallResult cPlayer::StallTitle(const char16_t* title)
{
    if (!mStall->IsOpen())
        return eStallResult::Refused;
    mSight.SetStallTitle(title);
    const MsgResult reply = Answer(NM_ITEM_STALL_TITLE_RESULT);
    SendSelf(&reply, sizeof(reply));
    MsgObjectBoard board{{NM_ITEM, NM_ITEM_STALL_TITLE_CHANGED}, GetObjectId(), {}};
    std::memcpy(board.text, mSight.GetStallTitle(), sizeof(board.text));
    SendAroundExcept(&board, sizeof(board));
    return eStallResult::Done;
}

void cPlayer::SendStallVisitors(const StallChange& change)
{
    if (change.protocol == 0)
        return;
    const MsgStallChange message{{NM_ITEM, change.protocol}, change.item, change.price};
    const std::span<const std::uint32_t> listed = mStall->Visitors();
    for (const std::uint32_t id : std::vector<std::uint32_t>(listed.begin(), listed.end()))
    {
        if (const cPlayer* visitor = InWorld(id))
            visitor->SendSelf(&message, sizeof(message));
        else
            mStall->RemoveVisitor(id);
    }
}

eStallResult cPlayer::StallItemAdd(std::uint16_t slot, std::uint32_t price)
{
    StallChange change;
    const eStallResult result = mStall->Put(slot, price, IsTradeable(mInventoryItems.Slot(slot)), change);
    return EntryAnswered(*this, result, NM_ITEM_STALL_ADD_RESULT, change);
}

eStallResult cPlayer::StallItemDel(std::uint16_t slot)
{
    StallChange change;
    const eStallResult result = mStall->Take(slot, change);
    return EntryAnswered(*this, result, NM_ITEM_STALL_DEL_RESULT, change);
}

eStallResult cPlayer::StallItemHold(std::uint16_t slot)
{
    StallChange change;
    const eStallResult result = mStall->Hold(slot, change);
    return EntryAnswered(*this, result, NM_ITEM_STALL_HOLD_RESULT, change);
}

eStallResult cPlayer::StallVisit(std::uint8_t objectType, std::uint32_t ownerId)
{
    // Only a player keeps a stall: any other object type would be looked up as one.
    if (objectType != eOBJECTTYPE_PLAYER || !CanStartStall() || !IsChangeState(eOBJECT_STATE_STOP, 0))
        return eStallResult::Refused;
    cPlayer* owner = ownerId != GetObjectId() ? InWorld(ownerId) : nullptr;
    if (!owner || !owner->Stall().IsOpen())
        return eStallResult::Refused;
    if (const eStallResult added = owner->Stall().AddVisitor(GetObjectId()); added != eStallResult::Done)
        return added;
    if (!ChangeState(eOBJECT_STATE_STOP))
    {
        owner->Stall().RemoveVisitor(GetObjectId());
        return eStallResult::Refused;
    }
    SetStopState(eSTOP_STALL_VISIT);
    mStall->SetVisited(ownerId);
    MsgStallContents contents{};
    contents.head = {NM_ITEM, NM_ITEM_STALL_CONTENTS};
    std::memcpy(contents.title, owner->mSight.GetStallTitle(), sizeof(contents.title));
    const std::vector<StallEntryWire> entries = owner->Stall().Contents();
    contents.count = static_cast<std::uint8_t>(entries.size());
    std::memcpy(contents.entries, entries.data(), entries.size() * sizeof(StallEntryWire));
    SendSelf(&contents, offsetof(MsgStallContents, entries) + entries.size() * sizeof(StallEntryWire));
    return eStallResult::Done;
}

eStallResult cPlayer::StallLeave()
{
    if (mExr.state != eOBJECT_STATE_STOP || mExr.stopState != eSTOP_STALL_VISIT)
        return eStallResult::Refused;
    const std::uint32_t ownerId = mStall->Visited();
    mStall->SetVisited(0);
    if (!ChangeState(eOBJECT_STATE_IDLE))
        SetStopState(eSTOP_NONE);
    cPlayer* owner = InWorld(ownerId);
    if (!owner || !owner->Stall().IsOpen() || !owner->Stall().RemoveVisitor(GetObjectId()))
        return eStallResult::Refused;
    const MsgResult reply = Answer(NM_ITEM_STALL_LEAVE_RESULT);
    SendSelf(&reply, sizeof(reply));
    return eStallResult::Done;
}

eStallResult cPlayer::StallSell(std::uint16_t slot, std::uint16_t count, cSQLPort& posts)
{
    if (mExr.state != eOBJECT_STATE_STOP || mExr.stopState != eSTOP_STALL_VISIT)
        return eStallResult::Refused;
    if (mItemPassword.CheckItemPwdLock(0) != 0)
        return eStallResult::BuyerLocked;
    cPlayer* owner = InWorld(mStall->Visited());
    if (!owner || !owner->Stall().IsOpen())
        return eStallResult::Refused;
    return mStall->Buy(static_cast<std::int32_t>(GetObjectId()), owner->Stall(),
                       static_cast<std::int32_t>(owner->GetObjectId()), slot, count, posts);
}
