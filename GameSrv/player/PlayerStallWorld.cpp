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
// Gives the player with this id if he is in the game, else null. Id 0 stands for nobody, so a
// cleared visit can be passed in unchecked. Stalls keep ids and not pointers, so callers look a
// player up anew and must expect null.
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
    // A refusal sends nothing from here; the code goes back to the caller, and the visitors hear
    // only of changes that were made.
    if (result != eStallResult::Done)
        return result;
    const MsgResult answer = Answer(reply);
    SendToConnection(owner.GetConnectionKey(), &answer, sizeof(answer));
    owner.Trade().SendStallVisitors(change);
    return result;
}

} // namespace

// Shared by opening and visiting a stall. The character must be idle, moving, seated or picking up
// an item, with no stop sub-state set.
bool cPlayerTrade::CanStartStall() const
{
    if (mPlayer.mExr.stopState != eSTOP_BUSY && mPlayer.States().IsBusy(PlayerNow()))
        return false;
    switch (mPlayer.mExr.state)
    {
    case eOBJECT_STATE_IDLE:
    case eOBJECT_STATE_MOVE:
    case ePLAYER_STATE_SITDOWN:
    case ePLAYER_STATE_ITEMPICK: return mPlayer.mExr.stopState == eSTOP_NONE;
    default: return false;
    }
}

// The refusals come before the first change, and the stall opens only after STOP was entered, a
// step that also cancels a running item exchange.
eStallResult cPlayerTrade::StallOpen(const char16_t* title)
{
    if (!CanStartStall())
        return eStallResult::Refused;
    if (mPlayer.mItemPassword.CheckItemPwdLock(0) != 0)
        return eStallResult::Locked;
    if (mPlayer.States().IsRequestRejection())
        return eStallResult::Refused;
    if (mPlayer.mStall->IsOpen())
        return eStallResult::Second;
    if (!mPlayer.States().ChangeState(eOBJECT_STATE_STOP))
        return eStallResult::Refused;
    // ChangeState does not choose a sub-state, so it is set right after. LeaveState and
    // EnterBusyState know by it that there is a stall to close.
    mPlayer.States().SetStopState(eSTOP_STALL_OPEN);
    mPlayer.mStall->Open();
    mPlayer.mSight.SetStallTitle(title);
    const MsgResult reply = Answer(NM_ITEM_STALL_OPEN_RESULT);
    mPlayer.SendSelf(&reply, sizeof(reply));
    MsgObjectBoard board{{NM_ITEM, NM_ITEM_STALL_TITLE}, mPlayer.GetObjectId(), {}};
    // The text is read back from mSight and not from the argument, so those around see the title
    // as it was stored.
    std::memcpy(board.text, mPlayer.mSight.GetStallTitle(), sizeof(board.text));
    mPlayer.SendAroundExcept(&board, sizeof(board));
    return eStallResult::Done;
}

eStallResult cPlayerTrade::StallClose()
{
    if (mPlayer.mExr.state == eOBJECT_STATE_DIE || mPlayer.mExr.stopState != eSTOP_STALL_OPEN || !mPlayer.mStall->IsOpen())
        return eStallResult::Refused;
    // Going to IDLE does not close the stall, as LeaveState does that only for death or a push;
    // hence the explicit CloseStall afterwards.
    if (!mPlayer.States().ChangeState(eOBJECT_STATE_IDLE))
        return eStallResult::Refused;
    CloseStall();
    const MsgResult reply = Answer(NM_ITEM_STALL_CLOSE_RESULT);
    mPlayer.SendSelf(&reply, sizeof(reply));
    return eStallResult::Done;
}

// Also called by LeaveState and EnterBusyState, so an already closed stall is simply left alone.
// The owner's own state is not changed here; that is the caller's part.
void cPlayerTrade::CloseStall()
{
    if (!mPlayer.mStall->IsOpen())
        return;
    // Close has already emptied the list and returned a copy, so nothing done to a visitor in the
    // loop can disturb the walk.
    for (const std::uint32_t id : mPlayer.mStall->Close())
    {
        cPlayer* visitor = InWorld(id);
        // A listed player may have moved on since. Only one still stopped as a visitor of this
        // very stall is sent away.
        if (!visitor || visitor->States().GetState() != eOBJECT_STATE_STOP ||
            visitor->States().GetStopState() != eSTOP_STALL_VISIT || visitor->Stall().Visited() != mPlayer.GetObjectId())
            continue;
        visitor->Stall().SetVisited(0);
        // If IDLE is refused, at least the sub-state goes, so he is no longer taken for a visitor.
        if (!visitor->States().ChangeState(eOBJECT_STATE_IDLE))
            visitor->States().SetStopState(eSTOP_NONE);
        const MsgResult away = Answer(NM_ITEM_STALL_LEAVE_RESULT, eStallResult::OwnerClosed);
        visitor->SendSelf(&away, sizeof(away));
    }
    const MsgStallClosed closed{{NM_ITEM, NM_ITEM_STALL_CLOSED}, mPlayer.GetObjectId()};
    mPlayer.SendAroundExcept(&closed, sizeof(closed));
}

// The visitor's side when the state machine ends the visit, by death, a push or a busy stop. It
// sends no reply and changes no state, since the caller is already doing so; StallLeave serves the
// player's own request.
void cPlayerTrade::LeaveStall()
{
    if (cPlayer* owner = InWorld(mPlayer.mStall->Visited()))
        owner->Stall().RemoveVisitor(mPlayer.GetObjectId());
    mPlayer.mStall->SetVisited(0);
}

eStallResult cPlayerTrade::StallTitle(const char16_t* title)
{
    if (!mPlayer.mStall->IsOpen())
        return eStallResult::Refused;
    mPlayer.mSight.SetStallTitle(title);
    const MsgResult reply = Answer(NM_ITEM_STALL_TITLE_RESULT);
    mPlayer.SendSelf(&reply, sizeof(reply));
    MsgObjectBoard board{{NM_ITEM, NM_ITEM_STALL_TITLE_CHANGED}, mPlayer.GetObjectId(), {}};
    std::memcpy(board.text, mPlayer.mSight.GetStallTitle(), sizeof(board.text));
    mPlayer.SendAroundExcept(&board, sizeof(board));
    return eStallResult::Done;
}

void cPlayerTrade::SendStallVisitors(const StallChange& change)
{
    if (change.protocol == 0)
        return;
    const MsgStallChange message{{NM_ITEM, change.protocol}, change.item, change.price};
    const std::span<const std::uint32_t> listed = mPlayer.mStall->Visitors();
    // The ids are copied because RemoveVisitor rearranges the list: dropping 7 from 7, 8, 9 moves
    // 9 to the front, and a walk over the list itself would miss it.
    for (const std::uint32_t id : std::vector<std::uint32_t>(listed.begin(), listed.end()))
    {
        if (const cPlayer* visitor = InWorld(id))
            visitor->SendSelf(&message, sizeof(message));
        else
            mPlayer.mStall->RemoveVisitor(id);
    }
}

eStallResult cPlayerTrade::StallItemAdd(std::uint16_t slot, std::uint32_t price)
{
    StallChange change;
    // Whether the item may be traded is judged here and handed to Put as a flag; a missing record
    // counts as not tradeable.
    const TB_INVENTORY* record = mPlayer.mInventoryItems.Slot(slot);
    const eStallResult result =
        mPlayer.mStall->Put(slot, price, record != nullptr && IsInventoryTradeable(*record), change);
    return EntryAnswered(mPlayer, result, NM_ITEM_STALL_ADD_RESULT, change);
}

eStallResult cPlayerTrade::StallItemDel(std::uint16_t slot)
{
    StallChange change;
    // Take fills `change` only when Done. After a refusal its protocol is still 0, for which
    // SendStallVisitors sends nothing.
    const eStallResult result = mPlayer.mStall->Take(slot, change);
    return EntryAnswered(mPlayer, result, NM_ITEM_STALL_DEL_RESULT, change);
}

eStallResult cPlayerTrade::StallItemHold(std::uint16_t slot)
{
    StallChange change;
    const eStallResult result = mPlayer.mStall->Hold(slot, change);
    return EntryAnswered(mPlayer, result, NM_ITEM_STALL_HOLD_RESULT, change);
}

eStallResult cPlayerTrade::StallVisit(std::uint8_t objectType, std::uint32_t ownerId)
{
    // Only a player keeps a stall: any other object type would be looked up as one.
    if (objectType != eOBJECTTYPE_PLAYER || !CanStartStall() || !mPlayer.States().IsChangeState(eOBJECT_STATE_STOP, 0))
        return eStallResult::Refused;
    // The character's own id gives no owner, so nobody can visit his own stall.
    cPlayer* owner = ownerId != mPlayer.GetObjectId() ? InWorld(ownerId) : nullptr;
    if (!owner || !owner->Stall().IsOpen())
        return eStallResult::Refused;
    // The place is taken before the state changes, so a full stall refuses a visitor who is still
    // free to move. If the change then fails, the place is given back.
    if (const eStallResult added = owner->Stall().AddVisitor(mPlayer.GetObjectId()); added != eStallResult::Done)
        return added;
    if (!mPlayer.States().ChangeState(eOBJECT_STATE_STOP))
    {
        owner->Stall().RemoveVisitor(mPlayer.GetObjectId());
        return eStallResult::Refused;
    }
    mPlayer.States().SetStopState(eSTOP_STALL_VISIT);
    mPlayer.mStall->SetVisited(ownerId);
    MsgStallContents contents{};
    contents.head = {NM_ITEM, NM_ITEM_STALL_CONTENTS};
    std::memcpy(contents.title, owner->mSight.GetStallTitle(), sizeof(contents.title));
    const std::vector<StallEntryWire> entries = owner->Stall().Contents();
    contents.count = static_cast<std::uint8_t>(entries.size());
    std::memcpy(contents.entries, entries.data(), entries.size() * sizeof(StallEntryWire));
    // Only the used entries are sent: with 3 the message ends after the third, with none it ends
    // where the entries would begin.
    mPlayer.SendSelf(&contents, offsetof(MsgStallContents, entries) + entries.size() * sizeof(StallEntryWire));
    return eStallResult::Done;
}

eStallResult cPlayerTrade::StallLeave()
{
    if (mPlayer.mExr.state != eOBJECT_STATE_STOP || mPlayer.mExr.stopState != eSTOP_STALL_VISIT)
        return eStallResult::Refused;
    // Read before it is cleared. The visitor is set free before the owner is looked up, so he gets
    // away even if the owner has left or closed; in that case the result is Refused and no leave
    // reply is sent.
    const std::uint32_t ownerId = mPlayer.mStall->Visited();
    mPlayer.mStall->SetVisited(0);
    if (!mPlayer.States().ChangeState(eOBJECT_STATE_IDLE))
        mPlayer.States().SetStopState(eSTOP_NONE);
    cPlayer* owner = InWorld(ownerId);
    if (!owner || !owner->Stall().IsOpen() || !owner->Stall().RemoveVisitor(mPlayer.GetObjectId()))
        return eStallResult::Refused;
    const MsgResult reply = Answer(NM_ITEM_STALL_LEAVE_RESULT);
    mPlayer.SendSelf(&reply, sizeof(reply));
    return eStallResult::Done;
}

// The character here is the buyer. The seller is the owner he is visiting, taken from his own
// stall data and not from the request, and the item and money checks are left to Buy.
eStallResult cPlayerTrade::StallSell(std::uint16_t slot, std::uint16_t count, cSQLPort& posts)
{
    if (mPlayer.mExr.state != eOBJECT_STATE_STOP || mPlayer.mExr.stopState != eSTOP_STALL_VISIT)
        return eStallResult::Refused;
    if (mPlayer.mItemPassword.CheckItemPwdLock(0) != 0)
        return eStallResult::BuyerLocked;
    cPlayer* owner = InWorld(mPlayer.mStall->Visited());
    if (!owner || !owner->Stall().IsOpen())
        return eStallResult::Refused;
    // Done means only that the request was posted; units and money are settled when its answer
    // arrives.
    return mPlayer.mStall->Buy(static_cast<std::int32_t>(mPlayer.GetObjectId()), owner->Stall(),
                       static_cast<std::int32_t>(owner->GetObjectId()), slot, count, posts);
}
