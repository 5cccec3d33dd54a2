// The play steps past the walk and the talk: a purchase at a shop, a fight with the nearest monster and the pick-up
// of its drop, each bounded in time, reading every frame through the walker so that nothing passes unseen.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "GameSrv/protocol/ItemProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/protocol/QuestDutyProtocol.h"
#include "GameSrv/protocol/QuestProtocol.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "GameSrv/protocol/SkillUseProtocol.h"
#include "GameSrv/player/NpcShop.h"
#include "GameSrv/skill/SkillHit.h"
#include "GameSrv/skill/SkillRequestChecks.h"
#include "tools/worldclient/PlayBot.h"

namespace
{
constexpr float LEG = 400.0f;            // the longest leg of a walk to a place
constexpr float NPC_GAP = 60.0f;         // within the NPCs' talk reach
constexpr unsigned MAX_SALES = 10;       // sales to pay for one purchase
using Clock = std::chrono::steady_clock;
// Near enough for a normal attack with the bodies' radii, and clear of the monster's body (a walk into it is put
// back).
constexpr float MONSTER_GAP = 100.0f;
constexpr float PICK_GAP = 200.0f; // well within the pick's reach, clear of the corpse
constexpr auto FIGHT_LIMIT = std::chrono::seconds(90); // the walk to the monsters and the fight
constexpr std::uint32_t HITS_WAIT_MS = 5'000;  // an accepted use's blow lands within its motion
constexpr std::uint32_t DEATH_WAIT_MS = 3'000; // the death told after the last blow
constexpr std::uint32_t DROP_WAIT_MS = 3'000;  // a drop appears within a frame or two of the death
constexpr auto PICK_LIMIT = std::chrono::seconds(10);
constexpr std::uint32_t RETRY_MS = 100; // the last use's motion, a cool time, the blow's hold on a pick

std::string Place(const Vector2D& at)
{
    char text[32];
    std::snprintf(text, sizeof(text), "(%d, %d)", static_cast<int>(at.x), static_cast<int>(at.y));
    return text;
}

// The records that follow a shop answer (NM_NPC 8 or 10) of result 0; none for a refusal or a short answer.
std::optional<std::vector<ItemWireRecord>> ShopRecords(const ReceivedFrame& frame)
{
    const auto head = RecordAt<MsgNpcShopResult>(frame);
    if (!head || head->result != 0 || frame.payload.size() != sizeof(*head) + head->count * sizeof(ItemWireRecord))
        return std::nullopt;
    std::vector<ItemWireRecord> records(head->count);
    std::memcpy(static_cast<void*>(records.data()), frame.payload.data() + sizeof(*head),
                records.size() * sizeof(ItemWireRecord));
    return records;
}

std::uint32_t ResultOf(const ReceivedFrame& frame)
{
    const auto result = RecordAt<MsgResult>(frame);
    return result ? std::uint32_t{result->result} : 0;
}

// The hits of one use on one target from its damage message, as "12", "30!" (critical) or "miss".
std::vector<std::string> HitsOn(const ReceivedFrame& frame, const ObjectKey& target)
{
    std::vector<std::string> hits;
    const auto head = RecordAt<SkillDamageHead>(frame);
    std::size_t at = sizeof(SkillDamageHead);
    for (std::uint8_t i = 0; head && i < head->count; ++i)
    {
        const auto entry = RecordAt<SkillDamageEntry>(frame, at);
        if (!entry)
            break;
        at += sizeof(SkillDamageEntry);
        const ObjectKey key = entry->target;
        for (std::uint8_t h = 0; h < entry->hits; ++h, at += sizeof(SkillDamageHit))
        {
            const auto hit = RecordAt<SkillDamageHit>(frame, at);
            if (!hit || !(key == target))
                continue;
            if (hit->result == SKILL_HIT_NONE)
                hits.emplace_back("miss");
            else
                hits.push_back(std::to_string(hit->damage) +
                               (hit->result == SKILL_HIT_CRITICAL || hit->result == SKILL_HIT_MP_CRITICAL ? "!" : ""));
        }
    }
    return hits;
}

std::string Joined(const std::vector<std::string>& hits)
{
    std::string list;
    for (const std::string& hit : hits)
        list += (list.empty() ? "" : " ") + hit;
    return list.empty() ? std::string("none") : list;
}
} // namespace

void cPlayBot::Observe(const ReceivedFrame& frame)
{
    if (const auto event = mMonsters.Take(frame); event && event->kind == monster::eSeen::Die)
        mDied.insert(event->monsterId);
    if (IsMessage(frame.payload, NM_ITEM, NM_ITEM_GROUND_APPEAR))
        if (const auto drop = RecordAt<MsgItemAppear>(frame); drop && drop->ownerId == std::uint32_t(mCharacterIdx))
            mDrops.push_back(*drop);
    if (IsMessage(frame.payload, NM_SKILL, NM_SKILL_DAMAGE) && mPrey.type != 0)
        if (const auto head = RecordAt<SkillDamageHead>(frame))
        {
            for (std::string& hit : HitsOn(frame, mPrey))
                mHits.push_back(std::move(hit));
            mLanded.insert(head->uniqueIdx);
        }
    if (IsMessage(frame.payload, NM_ITEM, NM_ITEM_INVENTORY))
    {
        const auto head = RecordAt<MsgInventory>(frame);
        mBag.clear();
        for (std::uint32_t i = 0; head && i < head->count; ++i)
            if (const auto item = RecordAt<ItemWireRecord>(frame, sizeof(MsgInventory) + i * sizeof(ItemWireRecord)))
                mBag.push_back(*item);
    }
    if (IsMessage(frame.payload, NM_PLAYER, NM_PLAYER_MONEY))
        if (const auto notice = RecordAt<MsgMoneyNotice>(frame))
        {
            mPurse = notice->sum;
            ++mPurseNotices;
        }
    // The quest list replaces what the bot knew of its quests; a progress message updates the quests it names.
    if (IsMessage(frame.payload, NM_QUEST, NM_QUEST_LIST))
    {
        const auto head = RecordAt<MsgQuestListHead>(frame);
        mQuests.clear();
        for (std::uint32_t i = 0; head && i < head->count; ++i)
            if (const auto entry = RecordAt<QuestListEntry>(frame, sizeof(MsgQuestListHead) + i * sizeof(QuestListEntry)))
                mQuests[entry->questIdx] = {std::uint32_t{entry->slot}, std::uint64_t{entry->progress}};
    }
    if (IsMessage(frame.payload, NM_QUEST, NM_QUEST_PROGRESS))
    {
        const auto head = RecordAt<MsgQuestProgress>(frame);
        for (std::uint32_t i = 0; head && i < head->count; ++i)
            if (const auto entry =
                    RecordAt<QuestProgressEntry>(frame, sizeof(MsgQuestProgress) + i * sizeof(QuestProgressEntry)))
                mQuests[entry->questIdx] = {std::uint32_t{entry->slot}, std::uint64_t{entry->progress}};
    }
    if (mAwaited && !mAnswer && IsMessage(frame.payload, mAwaited->first, mAwaited->second))
        mAnswer = frame;
}

std::optional<ReceivedFrame> cPlayBot::Await(std::uint8_t category, std::uint8_t protocol, std::uint32_t limitMs)
{
    mAwaited.emplace(category, protocol);
    mAnswer.reset();
    mWalker->WaitUntil([this] { return mAnswer.has_value(); }, limitMs);
    mAwaited.reset();
    return std::exchange(mAnswer, std::nullopt);
}

bool cPlayBot::WalkTo(const Vector2D& point, float gap, float leg, Clock::time_point patientUntil)
{
    for (int legs = 0; legs < 1'000; ++legs)
    {
        const Vector2D at = mWalker->Position();
        const float dx = point.x - at.x, dy = point.y - at.y, left = std::hypot(dx, dy);
        if (left <= gap)
            return true;
        // Each leg ends inside the gap at the latest.
        const float length = std::min(leg, left - gap / 2.0f);
        const Vector2D to{at.x + dx / left * length, at.y + dy / left * length};
        ++mMoves;
        if (mWalker->Walk({to}))
            continue;
        // A move while the last blow's motion lasts is put back: tried again after a moment.
        if (Clock::now() >= patientUntil)
            return Fail("the move was refused at " + Place(to));
        mWalker->Pump(RETRY_MS);
    }
    return Fail("never came near " + Place(point));
}

bool cPlayBot::SellOne(std::uint32_t npcId, std::uint32_t itemId, std::uint32_t& sold)
{
    for (ItemWireRecord& item : mBag)
    {
        if (item.itemId != std::int32_t(itemId) || item.count < 1)
            continue;
        const std::uint32_t notices = mPurseNotices;
        const auto answer = Ask(MsgNpcItemSellReq{{NM_NPC, NM_NPC_ITEM_SELL_REQ}, npcId, std::uint16_t(item.slot), 1},
                                NM_NPC, NM_NPC_ITEM_SELL_RESULT);
        if (!answer)
            return Fail("no answer to the sale");
        const auto records = ShopRecords(*answer);
        if (!records)
            return Fail("the sale of item " + std::to_string(itemId) + " was refused", ResultOf(*answer));
        --item.count;
        ++sold;
        // The purse told before the next purchase is the one after this sale.
        mWalker->WaitUntil([&] { return mPurseNotices != notices; }, 5'000);
        return true;
    }
    return Fail("the purse cannot pay, and there is no item " + std::to_string(itemId) + " left to sell",
                std::uint32_t(eShopBuyResult::NoMoney));
}

bool cPlayBot::TalkTo(std::uint32_t npcId, const Vector2D& at)
{
    // Right after a fight the last blow's motion may still hold the character for a moment.
    if (!WalkTo(at, NPC_GAP, LEG, Clock::now() + std::chrono::seconds(5)))
        return false;
    const auto talk = Ask(MsgNpcTalkReq{{NM_NPC, NM_NPC_TALK_REQ}, npcId}, NM_NPC, NM_NPC_TALK_RESULT);
    const auto talked = talk ? RecordAt<MsgNpcTalkResult>(*talk) : std::nullopt;
    if (!talked)
        return Fail("no answer from NPC " + std::to_string(npcId));
    if (talked->result != NPCTALK_OK)
        return Fail("NPC " + std::to_string(npcId) + " would not talk", talked->result);
    return true;
}

bool cPlayBot::Buy(const sShopErrand& errand)
{
    if (!TalkTo(errand.npcId, errand.at))
        return false;
    std::uint32_t sold = 0;
    for (;;)
    {
        const std::uint32_t notices = mPurseNotices;
        const auto answer = Ask(MsgNpcItemBuyReq{{NM_NPC, NM_NPC_ITEM_BUY_REQ}, errand.npcId, errand.itemId,
                                                 errand.tab, 1},
                                NM_NPC, NM_NPC_ITEM_BUY_RESULT);
        if (!answer)
            return Fail("no answer to the purchase");
        if (const auto records = ShopRecords(*answer); records && !records->empty())
        {
            const ItemWireRecord bought = records->front();
            // The purse after the price, told with the purchase.
            mWalker->WaitUntil([&] { return mPurseNotices != notices; }, 5'000);
            mBot->Client().Send(MsgHead{NM_NPC, NM_NPC_CLOSE_REQ});
            mReport = "bought item " + std::to_string(bought.itemId) + " from NPC " + std::to_string(errand.npcId) +
                      " into bag slot " + std::to_string(bought.slot) + " (" + std::to_string(bought.count) +
                      " there)" +
                      (sold ? ", having sold " + std::to_string(sold) + " of item " + std::to_string(errand.sellItemId)
                            : std::string()) +
                      "; purse " + (mPurse < 0 ? std::string("not told") : std::to_string(mPurse));
            return true;
        }
        const std::uint32_t code = ResultOf(*answer);
        if (code != std::uint32_t(eShopBuyResult::NoMoney) || sold >= MAX_SALES)
            return Fail("the purchase of item " + std::to_string(errand.itemId) + " was refused", code);
        if (!SellOne(errand.npcId, errand.sellItemId, sold))
            return false;
    }
}

std::uint32_t cPlayBot::NearestMonster() const
{
    const Vector2D at = mWalker->Position();
    std::uint32_t nearest = 0;
    float best = 0.0f;
    for (const auto& [id, seen] : mMonsters.Monsters())
    {
        const float distance = std::hypot(seen.x - at.x, seen.y - at.y);
        if (nearest == 0 || distance < best)
        {
            nearest = id;
            best = distance;
        }
    }
    return nearest;
}

bool cPlayBot::Strike(const sHunt& hunt, std::uint32_t target, Clock::time_point end)
{
    const std::string skill = "skill " + std::to_string(hunt.skillIdx);
    std::uint32_t use = 0, code = SKILL_REQ_OK;
    bool closer = false;
    while (use == 0)
    {
        // The last blow killed it: the death is told right after the blow.
        if (mDied.contains(target))
            return true;
        if (Clock::now() >= end)
            return Fail("monster " + std::to_string(target) + " still stands after " +
                            std::to_string(FIGHT_LIMIT.count()) + " s; hits " + Joined(mHits),
                        code);
        const Vector2D at = mWalker->Position();
        const auto answer = Ask(MsgSkillObjectRequest{{NM_SKILL, NM_SKILL_OBJECT_REQ}, hunt.skillIdx, 0, mUses + 1,
                                                      mPrey, at.x, at.y},
                                NM_SKILL, NM_SKILL_OBJECT_ACK);
        const auto reply = answer ? RecordAt<MsgSkillRequestReply>(*answer) : std::nullopt;
        if (!reply)
            return Fail("no answer to the use of " + skill);
        code = reply->result;
        const monster::Seen* seen = mMonsters.Find(target);
        if (code == SKILL_REQ_OK)
            use = reply->uniqueIdx;
        // The last use's motion holds the character in its attack (105, 102) until it ends; a cool time runs out.
        else if (code == SKILL_REQ_STATE || code == SKILL_REQ_BUSY || code == SKILL_REQ_COOL_TIME)
            mWalker->Pump(RETRY_MS);
        else if (code == SKILL_REQ_TARGET && mWalker->WaitUntil([&] { return mDied.contains(target); }, DEATH_WAIT_MS))
            return true;
        // It stepped away since it was seen: once closer.
        else if (code == SKILL_REQ_REACH && seen && !closer)
        {
            closer = true;
            if (!WalkTo({seen->x, seen->y}, MONSTER_GAP / 2.0f, LEG, end))
                return false;
        }
        else
            return Fail("the use of " + skill + " on monster " + std::to_string(target) + " was refused; hits " +
                            Joined(mHits),
                        code);
    }
    ++mUses;
    // The use's hits come once its blow lands (a miss too).
    mWalker->WaitUntil([&] { return mLanded.contains(use); }, HITS_WAIT_MS);
    return true;
}

bool cPlayBot::Fight(const sHunt& hunt)
{
    const auto end = Clock::now() + FIGHT_LIMIT;
    // Toward the field until a monster is in sight (there, until one comes back).
    std::uint32_t target = NearestMonster();
    while (target == 0)
    {
        if (Clock::now() >= end)
            return Fail("no monster came into sight on the way to " + Place(hunt.field));
        const Vector2D at = mWalker->Position();
        const float left = std::hypot(hunt.field.x - at.x, hunt.field.y - at.y);
        if (left <= MONSTER_GAP)
            mWalker->Pump(RETRY_MS);
        else if (!WalkTo(hunt.field, std::max(MONSTER_GAP, left - LEG), LEG)) // one leg, then look again
            return false;
        target = NearestMonster();
    }
    const std::uint32_t kind = mMonsters.Find(target)->kind;
    mPrey = ObjectKey{eOBJECTTYPE_MONSTER, target};
    mHits.clear();
    mDrops.clear();
    mUses = 0;
    while (!mDied.contains(target))
    {
        const monster::Seen* seen = mMonsters.Find(target);
        if (!seen)
            return Fail("monster " + std::to_string(target) + " went out of sight; hits " + Joined(mHits));
        if (Clock::now() >= end)
            return Fail("monster " + std::to_string(target) + " was not reached in " +
                        std::to_string(FIGHT_LIMIT.count()) + " s");
        const Vector2D there{seen->x, seen->y};
        const Vector2D at = mWalker->Position();
        if (std::hypot(there.x - at.x, there.y - at.y) > 2.0f * MONSTER_GAP)
        {
            if (!WalkTo(there, MONSTER_GAP, LEG, end))
                return false;
        }
        else if (!Strike(hunt, target, end))
            return false;
    }
    mReport = "monster " + std::to_string(target) + " of kind " + std::to_string(kind) + " died after " +
              std::to_string(mUses) + (mUses == 1 ? " use" : " uses") + " of skill " +
              std::to_string(hunt.skillIdx) + "; hits " + Joined(mHits);
    return true;
}

bool cPlayBot::PickUp()
{
    if (!mWalker->WaitUntil([this] { return !mDrops.empty(); }, DROP_WAIT_MS))
    {
        mReport = "nothing dropped";
        return true;
    }
    const MsgItemAppear drop = mDrops.front();
    const auto end = Clock::now() + PICK_LIMIT;
    if (!WalkTo({drop.x, drop.y}, PICK_GAP, LEG, end))
        return false;
    // While the last blow still binds the character a pick answers 1: asked again after a moment.
    std::optional<ReceivedFrame> picked;
    for (;;)
    {
        picked = Ask(MsgItemPickReq{{NM_ITEM, NM_ITEM_PICK_REQ}, drop.objectId}, NM_ITEM, NM_ITEM_PICK_RESULT);
        if (!picked)
            return Fail("no answer to the pick");
        if (picked->payload.size() >= sizeof(MsgItemPickStarted))
            break;
        const std::uint32_t code = ResultOf(*picked);
        if (code != 1 || Clock::now() >= end)
            return Fail("the pick of ground item " + std::to_string(drop.objectId) + " was refused", code);
        mWalker->Pump(RETRY_MS);
    }
    const auto taken = Ask(MsgItemGetReq{{NM_ITEM, NM_ITEM_GET_REQ}, ITEM_GET_ALL}, NM_ITEM, NM_ITEM_GET_RESULT);
    if (!taken)
        return Fail("no answer to the take");
    const auto result = RecordAt<MsgItemGetResult>(*taken);
    if (!result || (result->result != std::uint32_t(eItemGetResult::Done) &&
                    result->result != std::uint32_t(eItemGetResult::Marked)))
        return Fail("the take was refused", ResultOf(*taken));
    std::string items;
    for (std::uint8_t i = 0; i < result->count; ++i)
        if (const auto item = RecordAt<ItemWireRecord>(*taken, sizeof(MsgItemGetResult) + i * sizeof(ItemWireRecord)))
            items += std::string(items.empty() ? "" : ", ") + "item " + std::to_string(item->itemId) +
                     " into bag slot " + std::to_string(item->slot) + " (" + std::to_string(item->count) + " there)";
    mReport = "took " + (items.empty() ? std::string("nothing stored") : items) + " from ground item " +
              std::to_string(drop.objectId);
    return true;
}
