/*
 * Runs one character's gathering from the first test to the payout. Start lets Check walk through
 * the refusals and switch the player to the gathering state, then records the point on the
 * character and the character on the point. Cancel and End both leave that state and clear the
 * recorded point, so whichever comes first makes the other do nothing. A winning End goes on to
 * TakeYield, which pays money, quest items, rolled items and the point's influence. The rolls
 * share one draw helper and walk cumulative weights.
 */
#include "GameSrv/player/PlayerGathering.h"

#include <algorithm>
#include <map>
#include <set>

#include "GameSrv/data/DropScript.h"
#include "GameSrv/data/GatheringScript.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/player/ItemExchange.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/QuestDuties.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/world/Gathering.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/ObjectConditions.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/ObjectState.h"
#include "GameSrv/world/PVPManager.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
// Item and money draws are per million, chances of money in percent.
constexpr std::uint32_t MILLION = 1000000;

// Scales the next random number to a per-million draw. Without a random table the draw is 0, which
// lands on the first candidate of a weight walk and passes any percent test of 1 or more.
std::uint32_t MillionDraw()
{
    cRandomTable* random = RANDOMTABLE;
    return static_cast<std::uint32_t>((random != nullptr ? random->Next() : 0.0) * MILLION);
}

std::uint32_t ServerKind()
{
    const cWorldServices* game = WorldServices();
    return game != nullptr ? game->GetServerType() : 0;
}

// The items drawn by one yield: item -> units.
using GatheredItems = std::map<std::uint32_t, std::uint32_t>;

// One item of a group by its weights; each item at most once per roll record (`picked`).
void SelectItem(const DropItemList& list, std::set<std::uint32_t>& picked, GatheredItems& items)
{
    // The weights are summed until the sum reaches the draw. With weights 300,000 and 200,000, a
    // draw of 250,000 takes the first item and 400,000 the second, while 600,000 is past the total
    // of 500,000 and yields nothing.
    const std::uint32_t draw = MillionDraw();
    std::int64_t sum = 0;
    for (const DropItem& item : list.mItems)
    {
        sum += item.mWeight;
        if (sum < draw)
            continue;
        // An entry with item 0 is a weighted blank: landing on it ends the roll with nothing.
        if (item.mItemIdx == 0)
            return;
        if (item.mItemCount == 0)
            return void(cServerLog::WriteLog("cDrop::DropGatherItemSelect pItem->mItemCount[%d,%d,%d] == 0",
                                             list.mGroupIdx, item.mItemIdx, 0));
        const auto itemIdx = static_cast<std::uint32_t>(item.mItemIdx);
        // A repeat within the same record adds no units, and the roll is spent all the same.
        if (picked.insert(itemIdx).second)
            items[itemIdx] += item.mItemCount;
        return;
    }
}
// The point's roll records: each rolls once, or its extra rolls of A or B (the draw is taken modulo their sum, so
// one of them applies unless it lands on the sum itself); each roll picks a group by weight and an item of it.
GatheredItems RollItems(std::int32_t gatheringIdx)
{
    GatheredItems items;
    const DropScript* drops = DROPSCRIPT;
    const std::vector<DropClass>* classes = drops != nullptr ? drops->GetGatheringClasses(gatheringIdx) : nullptr;
    if (classes == nullptr)
    {
        cServerLog::WriteLog("cDrop::DropGatherClass pClass[%d] == NULL", gatheringIdx);
        return items;
    }
    for (const DropClass& record : *classes)
    {
        std::uint32_t rolls = 1;
        // Summed in 64 bits so that two large chances cannot wrap.
        const std::uint64_t chances = std::uint64_t{record.mChanceA} + record.mChanceB;
        if (chances != 0)
        {
            // The draw becomes 1 to `chances`. With A at 30 and B at 20, 1 to 30 gives A's extra
            // rolls, 31 to 49 gives B's, and 50 leaves the single roll. Two extra rolls make three
            // in all.
            const std::uint64_t draw = MillionDraw() % chances + 1;
            if (draw <= record.mChanceA)
                rolls = record.mExtraRollsA + 1u;
            else if (draw < chances)
                rolls = record.mExtraRollsB + 1u;
        }
        // Declared outside the roll loop so that it spans all rolls of this record. Another record
        // starts with an empty set, so the same item can add up across records in `items`.
        std::set<std::uint32_t> picked;
        for (std::uint32_t roll = 0; roll < rolls; ++roll)
        {
            const std::uint32_t draw = MillionDraw();
            std::int64_t sum = 0;
            for (const DropItemGroup& group : record.mGroups)
            {
                sum += group.mWeight;
                if (sum < draw)
                    continue;
                const DropItemList* list = drops->GetGatheringItemList(group.mGroupIdx);
                if (list == nullptr)
                {
                    cServerLog::WriteLog("cDrop::DropGatherClass pItemList[%d,%d] == NULL", gatheringIdx,
                                         group.mGroupIdx);
                    // The sum already reaches the draw, so the walk falls through to the next
                    // group that has an item list.
                    continue;
                }
                SelectItem(*list, picked, items);
                break;
            }
        }
    }
    return items;
}
} // namespace

// Check has already put the player in the gathering state when it returns Done, so both
// registrations must follow without another way out. Check also refuses a point without a kind
// record, which is why GetGatheringInfo is used here without a test.
eGatheringResult cPlayerGathering::Start(cGathering& point, std::uint32_t clock)
{
    const eGatheringResult result = Check(point);
    if (result != eGatheringResult::Done)
        return result;
    // Cancel finds the point again by this object id, and End compares it to ignore a point the
    // player is not gathering at.
    mPlayer.Character().SetGatheringIdx(point.GetObjectId());
    point.AddGatherer(mPlayer.GetCharacterIdx(), clock + point.GetGatheringInfo()->mGatheringTime);
    return eGatheringResult::Done;
}

// Returns the first refusal in the order of the tests, so a player who fails several hears of the
// earliest. The state change comes last because a refusal after it would leave him gathering at no
// point.
eGatheringResult cPlayerGathering::Check(const cGathering& point)
{
    mPlayer.Movement().SaveLastPosition();
    const std::uint32_t characterIdx = mPlayer.GetCharacterIdx();
    const GatheringRecord* kind = point.GetGatheringInfo();
    if (kind == nullptr)
    {
        cServerLog::WriteLog("cGathering::AddGatherPlayer pInfo == NULL %d,%d,%d", ServerKind(), characterIdx,
                             point.GetGatheringIdx());
        return eGatheringResult::Refused;
    }
    // The squared distance is compared with GetReach() directly, without a root: offsets of 3 and
    // 4 make 25, which a reach of 25 still admits.
    const float dx = mPlayer.GetX() - point.GetX(), dy = mPlayer.GetY() - point.GetY();
    if (mPlayer.GetMapIndex() != point.GetMapIndex() || dx * dx + dy * dy > point.GetReach())
        return eGatheringResult::Distance;
    // A death match's flag or hoist serves only those its rules let gather it.
    if (const cPVPManager* pvp = PVPMANAGER; pvp != nullptr && !pvp->CanGather(point, mPlayer))
        return eGatheringResult::Refused;
    if (mPlayer.GetConditionState(CONDITION_SLEEP) != 0)
    {
        cServerLog::WriteLog("cGathering::AddGatherPlayer eODDITYTYPE_SLEEP %d,%d,%d", ServerKind(), characterIdx,
                             point.GetGatheringIdx());
        return eGatheringResult::Refused;
    }
    if (mPlayer.GetConditionState(CONDITION_STUN) != 0)
    {
        cServerLog::WriteLog("cGathering::AddGatherPlayer eODDITYTYPE_STUN %d,%d,%d", ServerKind(), characterIdx,
                             point.GetGatheringIdx());
        return eGatheringResult::Refused;
    }
    // Here and in the tests below, a requirement of 0 means the kind does not ask for it.
    if (kind->mRequiredInfluence != 0 && !mPlayer.Influences().IsInfluenceHave(kind->mRequiredInfluence))
        return eGatheringResult::Influence;
    if (mPlayer.GetLevel() < kind->mLowestLevel)
        return eGatheringResult::Level;
    if (kind->mRequiredItem != 0 && !mPlayer.Inventory().HaveItem(kind->mRequiredItem))
        return eGatheringResult::Item;
    // A quest's point serves only those whose quest still wants its items.
    if (kind->mCompletionId != 0 && cQuestDuties(mPlayer).IsCompleteGathering(kind->mCompletionId))
        return eGatheringResult::Completed;
    if (kind->mMakeSkillKind != 0)
    {
        // Two answers come back so that lacking the skill and having it at too low a level give
        // different refusals.
        bool levelMet = false;
        if (!HasMakeSkill(kind->mMakeSkillKind, kind->mMakeSkillLevel, levelMet))
            return eGatheringResult::MakeSkill;
        if (!levelMet)
            return eGatheringResult::MakeSkillLevel;
    }
    if (mPlayer.Exchange().State() != EXCHANGE_NONE)
        return eGatheringResult::Exchange;
    if (!mPlayer.States().ChangeState(ePLAYER_STATE_GATHERING))
    {
        cServerLog::WriteLog("cGathering::AddGatherPlayer pPlayer->ChangeState %d,%d,%d,%d,%d", ServerKind(),
                             characterIdx, point.GetGatheringIdx(), mPlayer.States().GetState(),
                             mPlayer.States().GetStopState());
        return eGatheringResult::Refused;
    }
    return eGatheringResult::Done;
}

// Looks through all slots, since a kind may fill more than one: with levels 3 and 7 held and 5
// wanted, the second slot meets it. `levelMet` is only ever raised here, so the caller must pass
// it in as false.
bool cPlayerGathering::HasMakeSkill(std::uint8_t kind, std::uint16_t level, bool& levelMet) const
{
    bool held = false;
    for (const MakeSkillSlot& slot : mPlayer.Character().GetProgress().makeSkill)
        if (slot.kind == kind)
        {
            held = true;
            levelMet = levelMet || slot.level >= level;
        }
    return held;
}

// The state change is the last part of the condition, so it is tried only once the point exists
// and the player is gathering. If it is refused, the player stays registered and nothing is sent.
void cPlayerGathering::Cancel()
{
    const cObjectManager* objects = OBJECTMANAGER;
    cGathering* point = objects != nullptr ? objects->GetGathering(mPlayer.Character().GetGatheringIdx()) : nullptr;
    if (point == nullptr || mPlayer.States().GetState() != ePLAYER_STATE_GATHERING ||
        !mPlayer.States().ChangeState(eOBJECT_STATE_IDLE))
        return;
    mPlayer.Character().SetGatheringIdx(0);
    const MsgHead cancelled{NM_GATHERING, NM_GATHERING_CANCELLED};
    SendToPlayer(mPlayer, &cancelled, sizeof(cancelled));
    point->StopGatherer(mPlayer.GetCharacterIdx());
}

// Returns false, with nothing changed, when the player is no longer gathering at this very point.
// Leaving the state and clearing the index also make a second call for the same point return
// false, so the yield cannot be paid twice.
bool cPlayerGathering::End(const cGathering& point, bool won)
{
    if (mPlayer.States().GetState() != ePLAYER_STATE_GATHERING ||
        mPlayer.Character().GetGatheringIdx() != point.GetObjectId() ||
        !mPlayer.States().ChangeState(eOBJECT_STATE_IDLE))
        return false;
    mPlayer.Character().SetGatheringIdx(0);
    const MsgGatheringEnd ended{{NM_GATHERING, won ? NM_GATHERING_WON : NM_GATHERING_LOST}, point.GetObjectId(),
                                mPlayer.GetCharacterIdx()};
    SendToPlayersAround(mPlayer, false, &ended, sizeof(ended));
    // A loser is released and the end is shown around him, but he takes no yield.
    if (!won)
        return true;
    TakeYield(point);
    if (cPVPManager* pvp = PVPMANAGER)
        pvp->ChangeGatheringState(point, mPlayer);
    return true;
}

// Money and quest items are settled first and do not depend on the item rolls. The rolled items
// are gathered by ItemPick across all pushes and started as one pick at the end.
void cPlayerGathering::TakeYield(const cGathering& point)
{
    PayMoney(point);
    TakeQuestItems(point);
    const GatheredItems items = RollItems(static_cast<std::int32_t>(point.GetGatheringIdx()));
    if (const std::uint32_t influence = point.GetApplySkillIndex(); influence != 0)
        if (cInfluencePort* influences = INFLUENCEPORT)
            influences->AddInfluence(&mPlayer, influence);
    // Each push is cut at the stack limit: the rest is pushed again until the whole count is listed.
    bool pushed = false;
    for (const auto& [itemIdx, count] : items)
        for (std::uint32_t listed = 0; listed < count;)
        {
            // Capped because a push takes a 16-bit count: 70,000 units ask for 65,535 first, and
            // for the remaining 4,465 if all of those were taken.
            const auto rest = static_cast<std::uint16_t>(std::min<std::uint32_t>(count - listed, UINT16_MAX));
            const std::uint16_t got = mPlayer.ItemPick().ItemGetAutoPush(itemIdx, rest);
            // A push that takes nothing would repeat forever, so the rest of this item is given up
            // and the next item is tried.
            if (got == 0)
            {
                cServerLog::WriteLog("cDrop::GatherDrop item(%d,%d)->ItemGetAutoPush cnt == 0", itemIdx, count);
                break;
            }
            pushed = true;
            listed += got;
        }
    mPlayer.ItemPick().ItemPickStart(pushed ? 1 : 0);
}

void cPlayerGathering::TakeQuestItems(const cGathering& point)
{
    const DropScript* drops = DROPSCRIPT;
    // The source hands the quest code its lookup by quest and its percent roll. The roll is 1 to
    // 100, so a rate of 0 fails every time and a rate of 100 passes every time. The lambdas
    // capture by reference, so `source` must not outlive this call.
    const QuestDropSource source{
        [&](std::uint32_t questIdx) {
            return drops != nullptr ? drops->GetGatheringQuestDrop(point.GetGatheringIdx(), questIdx) : nullptr;
        },
        [](std::uint32_t rate) { return MillionDraw() % 100 + 1 <= rate; }, "GatherDropQType questDefine[%d] == NULL",
        "Drop::GatherDropQType ItemGetQuest[%d] ERROR"};
    cGamePort posts = cGamePort::ForMember(WorldServices(), mPlayer.GetConnectionKey());
    cQuestDuties(mPlayer).TakeQuestDrops(source, posts);
}

void cPlayerGathering::PayMoney(const cGathering& point)
{
    const DropScript* drops = DROPSCRIPT;
    const DropMoney* money =
        drops != nullptr ? drops->GetGatheringMoney(static_cast<std::int32_t>(point.GetGatheringIdx())) : nullptr;
    if (money == nullptr)
        return;
    // Widened before subtracting so that the difference of two extreme amounts cannot overflow.
    std::int64_t gap = std::int64_t{money->mMaxMoney} - money->mMinMoney;
    if (gap < 0 || gap > MILLION)
    {
        cServerLog::WriteLog("cDrop::GatherDropValue moneyGap[%d,%d] > RANDOM_MAX", point.GetGatheringIdx(),
                             static_cast<int>(gap));
        gap = MILLION;
    }
    // The roll is 1 to 100: a chance of 30 pays on 1 to 30, and a chance of 0 does not pay.
    if (static_cast<std::int64_t>(MillionDraw() % 100 + 1) > money->mChance)
        return;
    // The draw is reduced to 0 up to gap - 1 and added to the minimum: 100 and 150 give a gap of
    // 50 and pay 100 to 149. Equal bounds give a gap of 0, which takes the fixed minimum and
    // avoids a modulo by zero.
    const std::int64_t amount = gap < 1 ? money->mMinMoney : money->mMinMoney + MillionDraw() % gap;
    mPlayer.AddMoney(point.GetObjectKey(), amount, true);
}
