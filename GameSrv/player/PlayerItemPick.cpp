// A character's pick of a ground item: the lock, the ITEMPICK state and its end, and the takes into the bag.
#include <cstring>
#include <utility>
#include <vector>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/player/CarryLimits.h"
#include "GameSrv/player/ItemExchange.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/Item.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/Party.h"
#include "GameSrv/world/PartyPort.h"

namespace
{
// The party item rules under which the picker hands loot over.
constexpr std::uint32_t RULE_HAND_OVER_FIRST = 5;
constexpr std::uint32_t RULE_HAND_OVER_LAST = 6;

// Picks remember an object id and look the item up each time, because the ground item may be gone
// by the next request; null then means no such item.
cItem* FindGroundItem(std::uint32_t id)
{
    const cObjectManager* objects = OBJECTMANAGER;
    return objects != nullptr ? objects->GetItem(id) : nullptr;
}

// A message head followed by content entries.
template <class Head>
std::vector<std::uint8_t> WithContents(const Head& head, const std::vector<ItemContent>& contents)
{
    // The entries follow the head directly: with 3 contents the message is the head plus three
    // ItemContent sizes.
    std::vector<std::uint8_t> message(sizeof(head) + contents.size() * sizeof(ItemContent));
    std::memcpy(message.data(), &head, sizeof(head));
    // An empty vector may give a null data pointer, which memcpy must not be handed even for zero
    // bytes.
    if (!contents.empty())
        std::memcpy(message.data() + sizeof(head), contents.data(), contents.size() * sizeof(ItemContent));
    return message;
}

// NM_ITEM 80: what is left on the ground item.
std::vector<std::uint8_t> LeftMessage(const cItem& ground)
{
    const std::vector<ItemContent> left = ground.GetContentList();
    return WithContents(MsgItemPickLeft{{NM_ITEM, NM_ITEM_PICK_LEFT}, static_cast<std::uint8_t>(left.size())}, left);
}
} // namespace

// Lets go of the old item only if this character still holds its lock, so another picker's lock
// isn't released. The pick ends even when the item has vanished, so the client is told in either
// case.
void cItemPick::EndRunningPick()
{
    if (!mPicking)
        return;
    if (cItem* previous = FindGroundItem(mPickedId); previous && previous->IsPickingBy(mPlayer))
        previous->ReleasePick();
    ItemPickEnd();
}

eItemPickResult cItemPick::ItemPickRequest(std::uint32_t itemObjectId)
{
    if (mPlayer.GetStateDie())
        return eItemPickResult::Refused;
    const std::uint8_t state = mPlayer.mExr.state;
    // ITEMPICK is among the allowed states so that a character already picking can turn to another
    // item.
    const bool pickState = state == eOBJECT_STATE_IDLE || state == eOBJECT_STATE_MOVE ||
                           state == ePLAYER_STATE_SITDOWN || state == ePLAYER_STATE_ITEMPICK ||
                           state == ePLAYER_STATE_GATHERING;
    if (mPlayer.States().IsBusy(PlayerNow()) || !pickState)
        return eItemPickResult::Refused;
    if (mPlayer.mExchange->State() != EXCHANGE_NONE)
        return eItemPickResult::Exchanging;
    // The running pick ends before the new item is looked at, so a request that is then refused
    // has still closed the old one.
    EndRunningPick();
    cItem* ground = FindGroundItem(itemObjectId);
    if (ground == nullptr)
        return eItemPickResult::Refused;
    if (const eItemPickResult refused = ground->CheckPick(mPlayer); refused != eItemPickResult::Done)
        return refused;
    Start(itemObjectId);
    // A refusal keeps the lock until a later pick, the confirmation or the item's update releases it.
    if (!mPlayer.States().ChangeState(ePLAYER_STATE_ITEMPICK))
        return eItemPickResult::Refused;
    const std::vector<ItemContent> contents = ground->GetContentList();
    const MsgItemPickStarted head{{NM_ITEM, NM_ITEM_PICK_RESULT}, 0, itemObjectId,
                                  static_cast<std::uint8_t>(contents.size())};
    const std::vector<std::uint8_t> started = WithContents(head, contents);
    mPlayer.SendSelf(started.data(), started.size());
    // Those around are told only who is picking; the list of contents goes to the picker alone.
    const MsgObjectOut shown{{NM_ITEM, NM_ITEM_PICK_SHOWN}, mPlayer.GetObjectId()};
    mPlayer.SendAroundExcept(&shown, sizeof(shown));
    return eItemPickResult::Done;
}

// The item's lock must be released before the pick is ended. If the item is gone or locked by
// someone else, the result is Refused and the pick isn't ended here.
eItemGetResult cItemPick::ItemPickConfirm()
{
    if (!IsPicking())
        return eItemGetResult::Refused;
    cItem* ground = FindGroundItem(GetPickedId());
    if (ground == nullptr || !ground->IsPickingBy(mPlayer) || !ground->ReleasePick())
        return eItemGetResult::Refused;
    ItemPickEnd();
    return eItemGetResult::Done;
}

void cItemPick::ItemPickEnd()
{
    Stop();
    // IDLE is entered only from ITEMPICK, so a character that has since died or begun something
    // else keeps its state. The two end messages go out regardless.
    if (mPlayer.mExr.state == ePLAYER_STATE_ITEMPICK && mPlayer.States().IsChangeState(eOBJECT_STATE_IDLE, 0))
        mPlayer.States().ChangeState(eOBJECT_STATE_IDLE);
    const MsgResult ended{{NM_ITEM, NM_ITEM_PICK_END}, 0};
    mPlayer.SendSelf(&ended, sizeof(ended));
    const MsgObjectOut shown{{NM_ITEM, NM_ITEM_PICK_END_SHOWN}, mPlayer.GetObjectId()};
    mPlayer.SendAroundExcept(&shown, sizeof(shown));
}

eItemGetResult cItemPick::ItemGet(std::uint32_t itemId, cSQLPort& posts)
{
    // A nonzero mPending refuses the take, so a second one can't start while the first is still
    // open.
    if (mPending != 0 || mPlayer.GetStateDie() || !IsPicking())
        return eItemGetResult::Refused;
    cItem* ground = FindGroundItem(GetPickedId());
    if (ground == nullptr || !ground->IsPickingBy(mPlayer) || ground->GetContentCount() == 0)
        return eItemGetResult::Refused;
    if (Take(static_cast<std::int32_t>(mPlayer.GetCharacterIdx()), *ground, itemId, posts) != eItemGetResult::Done)
        return eItemGetResult::Refused;
    // Built after the take, so the client sees what remains and not the list it picked from.
    const std::vector<std::uint8_t> left = LeftMessage(*ground);
    mPlayer.SendSelf(left.data(), left.size());
    return eItemGetResult::Done;
}

// The picker holds the lock while the receiver's bag takes the item, so both characters are
// checked. The answers tell the picker which condition failed, and nothing is changed until
// Receive is called.
eItemGiveResult cItemPick::ItemGetPartyGive(std::uint32_t receiverIdx, std::uint32_t itemId, cSQLPort& posts)
{
    using R = eItemGiveResult;
    if (mPlayer.GetStateDie() || !IsPicking())
        return R::Refused;
    const cPartyPort* parties = PARTYPORT;
    const cParty* party =
        parties != nullptr ? parties->FindParty(parties->PartyOf(mPlayer.GetCharacterIdx())) : nullptr;
    if (party == nullptr)
        return R::Refused;
    // Rules 5 and 6 both pass; 4 and 7 are answered with Rule.
    if (party->GetItemRule() < RULE_HAND_OVER_FIRST || party->GetItemRule() > RULE_HAND_OVER_LAST)
        return R::Rule;
    const cObjectManager* objects = OBJECTMANAGER;
    cPlayer* receiver = objects != nullptr ? objects->GetPlayer(receiverIdx) : nullptr;
    if (receiver == nullptr)
        return R::NoReceiver;
    // The receiver must have no inventory request open, since the item is about to change that
    // character's bag.
    if (receiver->GetStateDie() || receiver->mInventoryRequests != 0)
        return R::Refused;
    if (receiver->GetMapIndex() != mPlayer.GetMapIndex())
        return R::OtherMap;
    if (!party->IsMember(receiverIdx))
        return R::NotMember;
    cItem* ground = FindGroundItem(GetPickedId());
    if (ground == nullptr)
        return R::Refused;
    if (!ground->IsPickingBy(mPlayer))
        return R::NotLocked;
    // Being in the party isn't enough: the ground item must also count the receiver among its
    // owners. Both failures give the same answer.
    if (!ground->IsPartyOwner(*receiver))
        return R::NotMember;
    const ItemContent* entry = ground->FindContent(itemId);
    const cItemManager* items = ITEMMANAGER;
    const ItemDefineRow* define = items != nullptr ? items->FindItemDefine(itemId) : nullptr;
    if (entry == nullptr || entry->count == 0 || itemId == 0 || define == nullptr)
        return R::Refused;
    // Possession and weight are tested for the entry's full count, because Receive is given all of
    // it: an entry of 3 must fit as 3, with no partial hand-over.
    if (cPossessionLimits(receiver->Inventory()).IsOver(*define, entry->count))
        return R::OverLimit;
    if (cCarryWeight(*receiver).Overweighs(*define, entry->count))
        return R::Overweight;
    // Runs on the receiver's own cItemPick, with the picker's index first and the receiver's
    // second. Any failure in it is reported as NoRoom.
    if (receiver->ItemPick().Receive(static_cast<std::int32_t>(mPlayer.GetCharacterIdx()),
                                     static_cast<std::int32_t>(receiverIdx), *ground, itemId, entry->count,
                                     posts) != eItemGetResult::Done)
        return R::NoRoom;
    const std::vector<std::uint8_t> left = LeftMessage(*ground);
    mPlayer.SendSelf(left.data(), left.size());
    return R::Done;
}

// Puts gathered loot into a new ground item that the character is already picking. The gathered
// list is emptied first, whatever give says, so one gathering can't be handed out twice. An entry
// may be split: of 10 units, if AddContent takes 6, the next turn offers the remaining 4.
void cItemPick::ItemPickStart(std::uint8_t give)
{
    const std::vector<ItemContent> gathered = std::exchange(mGathered, {});
    cItemManager* items = ITEMMANAGER;
    cObjectManager* objects = OBJECTMANAGER;
    if (give != 1 || items == nullptr || objects == nullptr)
        return;
    EndRunningPick();
    // The callback reports ids already in use by a ground item, so the generator can avoid them.
    const std::uint32_t id =
        items->GenerateItemObjectIdx([objects](std::uint32_t idx) { return objects->GetItem(idx) != nullptr; });
    cItem* ground = objects->AddItem(id, &mPlayer, 1);
    if (ground == nullptr)
        return;
    ground->SetOwner(mPlayer.GetCharacterIdx());
    // What no entry of the item takes any more is dropped.
    for (const ItemContent& entry : gathered)
        for (std::uint16_t left = entry.count, stored = 0; left > 0; left = static_cast<std::uint16_t>(left - stored))
            if ((stored = ground->AddContent(entry.itemId, left)) == 0)
                break;
    ground->CheckPick(mPlayer);
    // Tested before Start, so a character who can't enter ITEMPICK has no pick begun, and the item
    // just made is removed again with its contents.
    if (!mPlayer.States().IsChangeState(ePLAYER_STATE_ITEMPICK, 0))
    {
        objects->RemoveItem(id);
        return;
    }
    Start(id);
    mPlayer.States().ChangeState(ePLAYER_STATE_ITEMPICK);
    const std::vector<ItemContent> contents = ground->GetContentList();
    const MsgItemGathered head{{NM_ITEM, NM_ITEM_GATHERED}, 0, 0, static_cast<std::uint8_t>(contents.size())};
    const std::vector<std::uint8_t> message = WithContents(head, contents);
    mPlayer.SendSelf(message.data(), message.size());
}
