// The play steps past the walk and the talk: a purchase at a shop, bounded in time, reading every frame through the
// walker so that nothing passes unseen.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "GameSrv/protocol/ItemProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/player/NpcShop.h"
#include "tools/worldclient/PlayBot.h"

namespace
{
constexpr float LEG = 400.0f;            // the longest leg of a walk to a place
constexpr float NPC_GAP = 60.0f;         // within the NPCs' talk reach
constexpr unsigned MAX_SALES = 10;       // sales to pay for one purchase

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
} // namespace

void cPlayBot::Observe(const ReceivedFrame& frame)
{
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

template <class Record>
std::optional<ReceivedFrame> cPlayBot::Ask(const Record& request, std::uint8_t category, std::uint8_t protocol,
                                           std::uint32_t limitMs)
{
    if (!mBot->Client().Send(request))
        return std::nullopt;
    return Await(category, protocol, limitMs);
}

bool cPlayBot::WalkTo(const Vector2D& point, float gap, float leg)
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
        if (!mWalker->Walk({to}))
            return Fail("the move was refused at " + Place(to));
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

bool cPlayBot::Buy(const sShopErrand& errand)
{
    if (!WalkTo(errand.at, NPC_GAP, LEG))
        return false;
    const auto talk = Ask(MsgNpcTalkReq{{NM_NPC, NM_NPC_TALK_REQ}, errand.npcId}, NM_NPC, NM_NPC_TALK_RESULT);
    const auto talked = talk ? RecordAt<MsgNpcTalkResult>(*talk) : std::nullopt;
    if (!talked)
        return Fail("no answer from NPC " + std::to_string(errand.npcId));
    if (talked->result != NPCTALK_OK)
        return Fail("NPC " + std::to_string(errand.npcId) + " would not talk", talked->result);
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
