/*
 * Runs a heap of loot from Init, which resets its rights, lock and contents so that a reused
 * object carries nothing over, to the Update call that answers it is to go. Rights and lifetime
 * are stored as end times on the world's accumulated clock; Update clears a right's flag once its
 * end has passed, and the owner and party checks read the flag, not the time. CheckPick takes the
 * pick lock, and ReleasePick or Update gives it back. In the contents an item id of 0 marks a free
 * slot.
 */
#include "GameSrv/world/Item.h"

#include <algorithm>
#include <cstring>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/world/ObjectState.h"
#include "GameSrv/world/PlayerPort.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/WorldSend.h"
#include "GameSrv/world/monster/AIRange.h"

namespace
{
constexpr std::uint32_t PARTY_OWNER_MS = 30000;
// A theme room's party loot stays its party's own for longer.
constexpr std::uint32_t THEME_PARTY_OWNER_MS = 180000;

const ItemDefineRow* DefineOf(std::uint32_t itemId)
{
    const cItemManager* items = ITEMMANAGER;
    return items != nullptr ? items->FindItemDefine(itemId) : nullptr;
}

// The milliseconds from `clock` to `end`, 0 when the right is off.
std::uint32_t TimeLeft(bool on, std::uint32_t end, std::uint32_t clock)
{
    return on ? end - clock : 0;
}
} // namespace

std::uint32_t cItem::Clock() const
{
    const cWorldServices* game = WorldServices();
    return game != nullptr ? game->GetAccumTime() : 0;
}

bool cItem::Init(std::uint32_t id, cBaseObject* source, std::uint8_t offGrid)
{
    SetObjectId(id);
    mOffGrid = offGrid;
    mSourceKey = {};
    // Without a source the map and position are left untouched, so the caller has to set them.
    if (source != nullptr)
    {
        SetMapIndex(source->GetMapIndex());
        SetPosition(source->GetX(), source->GetY());
        mSourceKey = source->GetObjectKey();
    }
    mPickerKey = {};
    mPickLock = mOwnerRight = mPartyRight = false;
    mPartyFlag = 0;
    const cWorldServices* game = WorldServices();
    const std::uint32_t clock = Clock();
    // The world's values are taken as finished end times, while the fallbacks add a duration to
    // the clock. The 0 of an off-grid item lies before any clock, so Update would answer false for
    // it once it is not locked.
    mDeleteTime = offGrid == 1 ? 0 : (game != nullptr ? game->GetItemDeleteTime() : clock + ITEM_DELETE_MS);
    mOwnerRightEnd = game != nullptr ? game->GetItemOwnerTime() : clock + ITEM_OWNER_MS;
    mPartyRightEnd = game != nullptr ? game->GetItemPartyTime() : clock + ITEM_PARTY_MS;
    mOwnerId = 0;
    mPartyCount = 0;
    mPartyIds.fill(0);
    mContentCount = 0;
    mContents.fill({});
    return true;
}

// Leaves the end of the right alone: Init sets it and AddPartyOwner may move it.
bool cItem::SetOwner(std::uint32_t characterIdx)
{
    if (mOwnerId != 0)
        return false;
    mOwnerRight = true;
    mOwnerId = characterIdx;
    return true;
}

bool cItem::AddPartyOwner(std::uint32_t characterIdx, std::uint8_t partyFlag)
{
    if (mPartyCount >= ITEM_PARTY_MAX)
        return false;
    mPartyRight = true;
    mPartyIds[mPartyCount++] = characterIdx;
    // The flag belongs to the whole heap, so the last member added decides it.
    mPartyFlag = partyFlag;
    const cWorldServices* game = WorldServices();
    const bool theme = game != nullptr && game->GetServerType() == _E_ST_ID_THEME_;
    // This moves the end of the owner's right: at clock 1000 to 31000, or to 181000 for a flagged
    // party on a theme server. The party right keeps the end Init gave it.
    mOwnerRightEnd = Clock() + (partyFlag != 0 && theme ? THEME_PARTY_OWNER_MS : PARTY_OWNER_MS);
    return true;
}

// Everyone passes once the right has lapsed or when no owner was named.
bool cItem::IsOwner(const cBaseObject& player) const
{
    return !mOwnerRight || mOwnerId == 0 || mOwnerId == player.GetObjectId();
}

bool cItem::IsPartyOwner(const cBaseObject& player) const
{
    return IsPartyOwner(player.GetObjectId());
}

// An empty list or a lapsed right lets everyone pass; otherwise only the filled part of the array
// is searched.
bool cItem::IsPartyOwner(std::uint32_t characterIdx) const
{
    if (!mPartyRight || mPartyCount == 0)
        return true;
    return std::find(mPartyIds.begin(), mPartyIds.begin() + mPartyCount, characterIdx) !=
           mPartyIds.begin() + mPartyCount;
}

std::uint16_t cItem::AddContent(std::uint32_t itemId, std::uint16_t count)
{
    const ItemDefineRow* define = DefineOf(itemId);
    if (mContentCount >= ITEM_CONTENT_MAX || define == nullptr || itemId == 0 || count == 0)
        return 0;
    // With a stack limit of 20 a count of 50 stores 20; a limit below 1 counts as 1. The surplus
    // is not kept, so the caller must compare the answer with what it asked for.
    const auto stored = static_cast<std::uint16_t>(
        std::min<std::int32_t>(count, std::max<std::int32_t>(define->mStackLimit, 1)));
    // Takes the first free slot without merging, so the same item can fill several entries.
    for (ItemContent& entry : mContents)
        if (entry.itemId == 0)
        {
            entry = {itemId, stored};
            ++mContentCount;
            return stored;
        }
    return 0;
}

// One entry must cover the whole count: taking 5 from entries of 3 and 4 changes nothing, and the
// caller is not told.
void cItem::RemoveContent(std::uint32_t itemId, std::uint16_t count)
{
    if (mContentCount == 0)
        return;
    for (ItemContent& entry : mContents)
        if (entry.itemId == itemId && itemId != 0 && entry.count >= count)
        {
            entry.count = static_cast<std::uint16_t>(entry.count - count);
            if (entry.count == 0)
            {
                // The slot becomes a gap that AddContent can fill again; later entries do not move
                // up.
                entry = {};
                --mContentCount;
            }
            return;
        }
}

const ItemContent* cItem::FindContent(std::uint32_t itemId) const
{
    for (const ItemContent& entry : mContents)
        if (entry.itemId == itemId)
            return &entry;
    return nullptr;
}

std::vector<ItemContent> cItem::GetContentList() const
{
    std::vector<ItemContent> list;
    for (const ItemContent& entry : mContents)
        if (entry.itemId != 0 && list.size() < mContentCount)
            list.push_back(entry);
    return list;
}

std::uint8_t cItem::GetContentGrade() const
{
    std::uint8_t grade = 0;
    for (std::uint32_t i = 0; i < mContentCount && i < ITEM_CONTENT_MAX; ++i)
        if (const ItemDefineRow* define = DefineOf(mContents[i].itemId))
            grade = std::max(grade, static_cast<std::uint8_t>(define->mAnnounceClass));
    return grade;
}

// The picker's key stays behind when the lock is released, so it counts only while the lock is
// set.
bool cItem::IsPickingBy(const cBaseObject& player) const
{
    return mPickLock && mPickerKey == player.GetObjectKey();
}

bool cItem::InReach(cBaseObject& player)
{
    return player.GetMapIndex() == GetMapIndex() &&
           Within2D(&player, this, GetContactDistance(&player, this, ITEM_PICK_RANGE));
}

// The checks run in a fixed order and the first that fails is the answer; the lock is set only
// after all have passed.
eItemPickResult cItem::CheckPick(cBaseObject& player)
{
    if (mPickLock)
        return eItemPickResult::Picking;
    if (!IsOwner(player))
        return eItemPickResult::NotOwner;
    // A nonzero party flag lets players outside the list through here; the owner check above still
    // applies.
    if (mPartyFlag == 0 && !IsPartyOwner(player))
        return eItemPickResult::NotParty;
    if (!InReach(player))
        return eItemPickResult::TooFar;
    mPickerKey = player.GetObjectKey();
    mPickLock = true;
    return eItemPickResult::Done;
}

bool cItem::ReleasePick()
{
    if (!mPickLock)
        return false;
    mPickLock = false;
    return true;
}

bool cItem::Update(std::uint32_t, std::uint32_t clock)
{
    // A locked heap stays whatever the clock says: rights and lifetime are looked at only in a
    // call that finds it unlocked.
    if (mPickLock)
    {
        cObjectManager* objects = OBJECTMANAGER;
        cBaseObject* picker = objects != nullptr ? objects->GetObject(eOBJECTTYPE_PLAYER, mPickerKey.id) : nullptr;
        cPlayerPort* players = PLAYERPORT;
        if (picker != nullptr && players != nullptr && InReach(*picker) &&
            players->State(*picker) == ePLAYER_STATE_ITEMPICK)
            return true;
        // The lock is off before the player is told, so the heap is already free during
        // ItemPickEnd. Even an expired heap then stays until a later call.
        mPickLock = false;
        if (picker != nullptr && players != nullptr)
            players->ItemPickEnd(*picker);
        return true;
    }
    // A right still holds at its exact end time and lapses after it, while the lifetime below is
    // over at its exact end.
    if (mOwnerRight && mOwnerRightEnd < clock)
    {
        mOwnerRight = false;
        mOwnerRightEnd = 0;
    }
    if (mPartyRight && mPartyRightEnd < clock)
    {
        mPartyRight = false;
        mPartyRightEnd = 0;
    }
    return mContentCount != 0 && clock < mDeleteTime;
}

// The rights go out as milliseconds left, not as end times, so the receiver does not need the
// server's clock.
std::vector<std::uint8_t> cItem::BuildAppear(std::uint8_t protocol) const
{
    const std::uint32_t clock = Clock();
    std::vector<std::uint8_t> message(ItemAppearLength(mPartyCount), 0);
    const MsgItemAppear head{{NM_ITEM, protocol},
                             mOwnerId,
                             TimeLeft(mOwnerRight, mOwnerRightEnd, clock),
                             GetContentGrade(),
                             GetObjectId(),
                             GetX(),
                             GetY(),
                             TimeLeft(mPartyRight, mPartyRightEnd, clock),
                             mPartyCount};
    std::memcpy(message.data(), &head, sizeof(head));
    // Only the listed ids follow the head, 4 bytes each: 3 members add 12 bytes. ItemAppearLength
    // must leave room for both copies.
    std::memcpy(message.data() + sizeof(head), mPartyIds.data(), 4u * mPartyCount);
    return message;
}

void cItem::SendAppearTo(const cBaseObject& viewer, bool)
{
    const std::vector<std::uint8_t> message = BuildAppear(NM_ITEM_GROUND_SIGHT);
    SendToPlayer(viewer, message.data(), message.size());
}

void cItem::SendDisappearTo(const cBaseObject& viewer)
{
    SendObjectOut(*this, NM_ITEM, NM_ITEM_GROUND_OUT, viewer);
}
