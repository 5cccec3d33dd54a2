// Money and the shop through the real programs: a character talks to the warehouse keeper of map 1, deposits and
// withdraws (two withdrawals sent back to back move the money once), is refused above the transfer limit, and finds
// the same sums after logging in again; another buys three potions from the general goods NPC and sells one back,
// and its purse and bag match the database, also after a new login; a third buys part of a stack from a second's
// stall, and a stall sale while the seller logs out moves money and potions whole or not at all.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/data/ObjectKey.h"
#include "GameSrv/protocol/ItemProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/protocol/StallProtocol.h"
#include "tools/worldclient/PreGameBot.h"
#include "tools/worldclient/TalkKit.h"
#include "common/tests/WaitUntil.h"

namespace
{
constexpr std::uint32_t WAREHOUSE_KEEPER = 1003; // Hilda, map 1
constexpr float KEEPER_X = 5700.0f;
constexpr float KEEPER_Y = 5800.0f;
constexpr std::uint32_t SHOPKEEPER = 1001; // Lina, general goods, map 1
constexpr float SHOP_X = 5800.0f;
constexpr float SHOP_Y = 6200.0f;
constexpr std::uint32_t RED_POTION = 20001; // 10 a unit at tab 0, sold back for 2

class TradeRun : public WorldProgramsRun
{
protected:
    TradeRun()
    {
        mChannel = 37;
        mAccountLevels = {{"a", 3}, {"b", 3}, {"c", 3}};
    }

    // A new character of account `suffix` with `money` in its purse, standing at (x, y) on map 1.
    InWorld Enter(const std::string& suffix, const std::u16string& name, std::uint32_t money, float x, float y)
    {
        return EnteredWorld(suffix, TaggedName(name), mChannel, [&](std::int32_t character) {
            PlaceCharacter(character, 1, x, y);
            cTestConnection gameDb{"NYRA_GAMEDB"};
            ASSERT_TRUE(gameDb.Connected());
            Execute(gameDb, "UPDATE TB_CHARACTER SET money = " + std::to_string(money) +
                                " WHERE character_idx = " + std::to_string(character));
        });
    }

    // The next money notice of that protocol: {sum, amount}; {-1, 0} when none came.
    static std::pair<long long, std::int32_t> Notice(cWorldClient& client, std::uint8_t protocol)
    {
        const auto frame = chat::AwaitFrame(client, NM_PLAYER, protocol);
        const auto notice = frame ? RecordAt<MsgMoneyNotice>(*frame, 0) : std::nullopt;
        if (!notice)
            return {-1, 0};
        const long long sum = notice->sum; // copied out of the packed record
        const std::int32_t amount = notice->amount;
        return {sum, amount};
    }

    static std::optional<std::uint32_t> Result(cWorldClient& client, std::uint8_t category, std::uint8_t protocol)
    {
        const auto frame = chat::AwaitFrame(client, category, protocol);
        const auto reply = frame ? RecordAt<MsgResult>(*frame, 0) : std::nullopt;
        if (!reply)
            return std::nullopt;
        const std::uint32_t code = reply->result;
        return code;
    }

    static bool Talk(cWorldClient& client, std::uint32_t npc)
    {
        if (!client.Send(MsgNpcTalkReq{{NM_NPC, NM_NPC_TALK_REQ}, npc}))
            return false;
        const auto frame = chat::AwaitFrame(client, NM_NPC, NM_NPC_TALK_RESULT);
        const auto reply = frame ? RecordAt<MsgNpcTalkResult>(*frame, 0) : std::nullopt;
        return reply && reply->result == 0;
    }

    // The stored purse and warehouse money of a character.
    static std::pair<long long, long long> Stored(cTestConnection& db, std::int32_t character)
    {
        const std::string where = " FROM TB_CHARACTER WHERE character_idx = " + std::to_string(character);
        return {QueryNumber(db, "SELECT money" + where), QueryNumber(db, "SELECT deposit_money" + where)};
    }
};
} // namespace

TEST_F(TradeRun, WarehouseMoneyMovesOnceAndStaysAfterALogin)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld in = Enter("a", u"Tw", 5'000, KEEPER_X + 20.0f, KEEPER_Y);
    ASSERT_TRUE(in.bot) << world.Console();
    cWorldClient& client = in.bot->Client();
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());

    // Away from a warehouse nothing moves.
    ASSERT_TRUE(client.Send(MsgNpcMoneyReq{{NM_NPC, NM_NPC_DEPOSIT_REQ}, WAREHOUSE_KEEPER, 100}));
    EXPECT_EQ(Result(client, NM_NPC, NM_NPC_DEPOSIT_RESULT), 1u);

    ASSERT_TRUE(Talk(client, WAREHOUSE_KEEPER)) << world.Console();
    ASSERT_TRUE(client.Send(MsgNpcMoneyReq{{NM_NPC, NM_NPC_DEPOSIT_REQ}, WAREHOUSE_KEEPER, 2'000}));
    EXPECT_EQ(Notice(client, NM_PLAYER_MONEY), (std::pair<long long, std::int32_t>{3'000, -2'000}));
    EXPECT_EQ(Notice(client, NM_PLAYER_WAREHOUSE_MONEY), (std::pair<long long, std::int32_t>{2'000, 2'000}));
    EXPECT_EQ(Result(client, NM_NPC, NM_NPC_DEPOSIT_RESULT), 0u);

    // Two withdrawals back to back: the second is refused, while the first is on its way (1) or once it found 500
    // left (4). The first's answer may come after the second's refusal.
    ASSERT_TRUE(client.Send(MsgNpcMoneyReq{{NM_NPC, NM_NPC_WITHDRAW_REQ}, WAREHOUSE_KEEPER, 1'500}));
    ASSERT_TRUE(client.Send(MsgNpcMoneyReq{{NM_NPC, NM_NPC_WITHDRAW_REQ}, WAREHOUSE_KEEPER, 1'500}));
    std::multiset<std::uint32_t> codes;
    for (int i = 0; i < 2; ++i)
        codes.insert(Result(client, NM_NPC, NM_NPC_WITHDRAW_RESULT).value_or(99));
    EXPECT_EQ(codes.count(0), 1u);
    EXPECT_TRUE(codes.count(1) + codes.count(4) == 1u) << *codes.rbegin();
    ASSERT_TRUE(client.Send(MsgNpcMoneyReq{{NM_NPC, NM_NPC_DEPOSIT_REQ}, WAREHOUSE_KEEPER, 1'000'000'001}));
    EXPECT_EQ(Result(client, NM_NPC, NM_NPC_DEPOSIT_RESULT), 4u);
    EXPECT_TRUE(WaitUntil([&] { return Stored(gameDb, in.characterIdx) == std::pair<long long, long long>{4'500, 500}; }))
        << Stored(gameDb, in.characterIdx).first << " " << Stored(gameDb, in.characterIdx).second;

    // After a new login the sums are those stored: the rest of the warehouse comes back to the purse.
    client.Frames().Disconnect();
    const std::string saved = "SELECT 1 FROM TB_SHORTCUT WHERE character_idx = " + std::to_string(in.characterIdx);
    ASSERT_TRUE(WaitUntil([&] { return QueryRows(gameDb, saved) == 1; })) << world.Console();
    InWorld again = ReEntered("a", in.characterIdx);
    ASSERT_TRUE(again.bot) << world.Console();
    cWorldClient& back = again.bot->Client();
    ASSERT_TRUE(Talk(back, WAREHOUSE_KEEPER)) << world.Console();
    ASSERT_TRUE(back.Send(MsgNpcMoneyReq{{NM_NPC, NM_NPC_WITHDRAW_REQ}, WAREHOUSE_KEEPER, 500}));
    EXPECT_EQ(Notice(back, NM_PLAYER_MONEY), (std::pair<long long, std::int32_t>{5'000, 500}));
    EXPECT_EQ(Notice(back, NM_PLAYER_WAREHOUSE_MONEY), (std::pair<long long, std::int32_t>{0, -500}));
    EXPECT_EQ(Result(back, NM_NPC, NM_NPC_WITHDRAW_RESULT), 0u);
    EXPECT_TRUE(WaitUntil([&] { return Stored(gameDb, in.characterIdx) == std::pair<long long, long long>{5'000, 0}; }));
}

namespace
{
// Its own channel: the tests of one file run at once.
class ShopRun : public TradeRun
{
protected:
    ShopRun() { mChannel = 38; }

    // The records of a shop answer (NM_NPC 8 or 10) once stored, or none.
    static std::optional<std::vector<ItemWireRecord>> Stored(cWorldClient& client, std::uint8_t protocol)
    {
        const auto frame = chat::AwaitFrame(client, NM_NPC, protocol);
        const auto head = frame ? RecordAt<MsgNpcShopResult>(*frame, 0) : std::nullopt;
        if (!head || head->result != 0 ||
            frame->payload.size() != sizeof(MsgNpcShopResult) + head->count * sizeof(ItemWireRecord))
            return std::nullopt;
        std::vector<ItemWireRecord> records(head->count);
        std::memcpy(records.data(), frame->payload.data() + sizeof(MsgNpcShopResult),
                    records.size() * sizeof(ItemWireRecord));
        return records;
    }
};
} // namespace

TEST_F(ShopRun, ABotBuysThreePotionsSellsOneBackAndTheDatabaseAgrees)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld in = Enter("b", u"Ts", 1'000, SHOP_X + 20.0f, SHOP_Y);
    ASSERT_TRUE(in.bot) << world.Console();
    cWorldClient& client = in.bot->Client();
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    ASSERT_TRUE(Talk(client, SHOPKEEPER)) << world.Console();

    // Not on that tab, then three potions onto the five the character starts with (slot 35).
    ASSERT_TRUE(client.Send(MsgNpcItemBuyReq{{NM_NPC, NM_NPC_ITEM_BUY_REQ}, SHOPKEEPER, RED_POTION, 1, 3}));
    EXPECT_EQ(Result(client, NM_NPC, NM_NPC_ITEM_BUY_RESULT), 6u);
    ASSERT_TRUE(client.Send(MsgNpcItemBuyReq{{NM_NPC, NM_NPC_ITEM_BUY_REQ}, SHOPKEEPER, RED_POTION, 0, 3}));
    const auto bought = Stored(client, NM_NPC_ITEM_BUY_RESULT);
    ASSERT_TRUE(bought && bought->size() == 1) << world.Console();
    EXPECT_EQ((*bought)[0].slot, 35);
    EXPECT_EQ((*bought)[0].count, 8);
    EXPECT_EQ(Notice(client, NM_PLAYER_MONEY), (std::pair<long long, std::int32_t>{970, -30}));

    ASSERT_TRUE(client.Send(MsgNpcItemSellReq{{NM_NPC, NM_NPC_ITEM_SELL_REQ}, SHOPKEEPER, 35, 1}));
    const auto sold = Stored(client, NM_NPC_ITEM_SELL_RESULT);
    ASSERT_TRUE(sold && sold->size() == 1) << world.Console();
    EXPECT_EQ((*sold)[0].count, 7);
    EXPECT_EQ(Notice(client, NM_PLAYER_MONEY), (std::pair<long long, std::int32_t>{972, 2}));

    const std::string id = std::to_string(in.characterIdx);
    const std::string potions = "SELECT item_count FROM TB_INVENTORY WHERE slot = 35 AND character_idx = " + id;
    EXPECT_EQ(QueryNumber(gameDb, potions), 7);
    EXPECT_EQ(QueryNumber(gameDb, "SELECT money FROM TB_CHARACTER WHERE character_idx = " + id), 972);

    // After a new login the bag shows the seven potions, and the purse is the stored one.
    client.Frames().Disconnect();
    const std::string saved = "SELECT 1 FROM TB_SHORTCUT WHERE character_idx = " + id;
    ASSERT_TRUE(WaitUntil([&] { return QueryRows(gameDb, saved) == 1; })) << world.Console();
    InWorld again = ReEntered("b", in.characterIdx);
    ASSERT_TRUE(again.bot) << world.Console();
    cWorldClient& back = again.bot->Client();
    const auto bag = chat::AwaitFrame(back, NM_ITEM, NM_ITEM_INVENTORY);
    ASSERT_TRUE(bag);
    const auto head = RecordAt<MsgInventory>(*bag, 0);
    ASSERT_TRUE(head && bag->payload.size() == sizeof(MsgInventory) + head->count * sizeof(ItemWireRecord));
    std::vector<ItemWireRecord> items(head->count);
    std::memcpy(items.data(), bag->payload.data() + sizeof(MsgInventory), items.size() * sizeof(ItemWireRecord));
    bool found = false;
    for (const ItemWireRecord& item : items)
        if (item.slot == 35)
        {
            found = true;
            EXPECT_EQ(item.count, 7);
            EXPECT_EQ(item.itemId, static_cast<std::int32_t>(RED_POTION));
        }
    EXPECT_TRUE(found);
    ASSERT_TRUE(Talk(back, SHOPKEEPER)) << world.Console();
    ASSERT_TRUE(back.Send(MsgNpcItemSellReq{{NM_NPC, NM_NPC_ITEM_SELL_REQ}, SHOPKEEPER, 35, 7}));
    const auto rest = Stored(back, NM_NPC_ITEM_SELL_RESULT);
    ASSERT_TRUE(rest && rest->size() == 1) << world.Console();
    EXPECT_EQ((*rest)[0].count, 0) << "the whole stack went";
    EXPECT_EQ(Notice(back, NM_PLAYER_MONEY), (std::pair<long long, std::int32_t>{986, 14}));
    EXPECT_EQ(QueryNumber(gameDb, potions), -1);
}

namespace
{
// Stalls, on channels of their own: a seller at the general goods NPC lists its five starting potions (slot 35) at
// 10 a unit and a second character visits and buys.
class StallRun : public TradeRun
{
protected:
    StallRun() { mChannel = 7; }

    // The seller (account a) and the buyer (account b) in the world by the general goods NPC, 1,000 in each purse.
    void EnterBoth(const std::u16string& sellerName, const std::u16string& buyerName)
    {
        ASSERT_NO_FATAL_FAILURE(StartWorlds());
        ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
        sellerIn = Enter("a", sellerName, 1'000, SHOP_X + 20.0f, SHOP_Y);
        ASSERT_TRUE(sellerIn.bot) << world.Console();
        buyerIn = Enter("b", buyerName, 1'000, SHOP_X + 40.0f, SHOP_Y);
        ASSERT_TRUE(buyerIn.bot) << world.Console();
        ASSERT_TRUE(gameDb.Connected());
    }

    // The seller's stall open with its potions on sale and the buyer visiting it; false with a message otherwise.
    ::testing::AssertionResult OpenAndVisit(cWorldClient& seller, cWorldClient& buyer, std::int32_t sellerIdx)
    {
        MsgStallTitleReq open{{NM_ITEM, NM_ITEM_STALL_OPEN_REQ}, {}};
        const std::u16string title = u"Potions";
        std::copy(title.begin(), title.end(), open.title);
        if (!seller.Send(open) || Result(seller, NM_ITEM, NM_ITEM_STALL_OPEN_RESULT) != 0u)
            return ::testing::AssertionFailure() << "open " << world.Console();
        if (!seller.Send(MsgStallAddReq{{NM_ITEM, NM_ITEM_STALL_ADD_REQ}, 35, 10}) ||
            Result(seller, NM_ITEM, NM_ITEM_STALL_ADD_RESULT) != 0u)
            return ::testing::AssertionFailure() << "put on sale";
        const auto owner = static_cast<std::uint32_t>(sellerIdx);
        if (!buyer.Send(MsgStallVisitReq{{NM_ITEM, NM_ITEM_STALL_VISIT_REQ}, eOBJECTTYPE_PLAYER, owner}))
            return ::testing::AssertionFailure() << "visit not sent";
        const auto frame = chat::AwaitFrame(buyer, NM_ITEM, NM_ITEM_STALL_CONTENTS);
        if (!frame || frame->payload.size() != offsetof(MsgStallContents, entries) + sizeof(StallEntryWire))
            return ::testing::AssertionFailure() << "no contents of one entry";
        StallEntryWire entry{};
        std::memcpy(&entry, frame->payload.data() + offsetof(MsgStallContents, entries), sizeof(entry));
        const std::uint32_t state = entry.state, price = entry.price;
        const std::int32_t count = entry.item.count;
        if (state != STALL_ENTRY_ON_SALE || count != 5 || price != 10)
            return ::testing::AssertionFailure() << "entry " << count << " x " << price;
        return ::testing::AssertionSuccess();
    }

    InWorld sellerIn;
    InWorld buyerIn;
    cTestConnection gameDb{"NYRA_GAMEDB"};
};

class StallLogoutRun : public StallRun
{
protected:
    StallLogoutRun() { mChannel = 9; }
};
} // namespace

TEST_F(StallRun, ABotBuysPartOfAStackFromASecondsStallAndTheDatabaseAgrees)
{
    ASSERT_NO_FATAL_FAILURE(EnterBoth(u"Ta", u"Tb"));
    cWorldClient& seller = sellerIn.bot->Client();
    cWorldClient& buyer = buyerIn.bot->Client();

    // Only a player keeps a stall.
    const auto owner = static_cast<std::uint32_t>(sellerIn.characterIdx);
    ASSERT_TRUE(buyer.Send(MsgStallVisitReq{{NM_ITEM, NM_ITEM_STALL_VISIT_REQ}, eOBJECTTYPE_NPC, owner}));
    EXPECT_EQ(Result(buyer, NM_ITEM, NM_ITEM_STALL_CONTENTS), 1u);
    ASSERT_TRUE(OpenAndVisit(seller, buyer, sellerIn.characterIdx));

    // No units is refused; then two of the five.
    ASSERT_TRUE(buyer.Send(MsgStallBuyReq{{NM_ITEM, NM_ITEM_STALL_BUY_REQ}, 35, 0}));
    EXPECT_EQ(Result(buyer, NM_ITEM, NM_ITEM_STALL_BUY_RESULT), 1u);
    // In the order they are sent: the seller's side of the answer first, then the buyer's.
    ASSERT_TRUE(buyer.Send(MsgStallBuyReq{{NM_ITEM, NM_ITEM_STALL_BUY_REQ}, 35, 2}));
    const auto left = chat::AwaitFrame(buyer, NM_ITEM, NM_ITEM_STALL_ON_SALE);
    const auto change = left ? RecordAt<MsgStallChange>(*left, 0) : std::nullopt;
    ASSERT_TRUE(change) << world.Console();
    const MsgStallChange changed = *change; // copied out of the packed records before comparing
    EXPECT_EQ(std::int32_t{changed.item.count}, 3) << "the entry stays with the units left";
    EXPECT_EQ(Notice(buyer, NM_PLAYER_MONEY), (std::pair<long long, std::int32_t>{980, -20}));
    const auto boughtFrame = chat::AwaitFrame(buyer, NM_ITEM, NM_ITEM_STALL_BUY_RESULT);
    const auto bought = boughtFrame ? RecordAt<MsgStallBought>(*boughtFrame, 0) : std::nullopt;
    ASSERT_TRUE(bought);
    const std::uint32_t boughtResult = bought->result;
    const std::int32_t boughtCount = bought->item.count, boughtItem = bought->item.itemId;
    const std::int32_t boughtSlot = bought->item.slot;
    EXPECT_EQ(boughtResult, 0u);
    EXPECT_EQ(boughtCount, 2);
    EXPECT_EQ(boughtItem, static_cast<std::int32_t>(RED_POTION));

    EXPECT_EQ(Notice(seller, NM_PLAYER_MONEY), (std::pair<long long, std::int32_t>{1'020, 20}));
    const auto soldFrame = chat::AwaitFrame(seller, NM_ITEM, NM_ITEM_STALL_SOLD);
    const auto sold = soldFrame ? RecordAt<MsgStallSold>(*soldFrame, 0) : std::nullopt;
    ASSERT_TRUE(sold);
    const std::int32_t soldLeft = sold->item.count;
    EXPECT_EQ(soldLeft, 3);

    const std::string s = std::to_string(sellerIn.characterIdx), b = std::to_string(buyerIn.characterIdx);
    EXPECT_EQ(QueryNumber(gameDb, "SELECT item_count FROM TB_INVENTORY WHERE slot = 35 AND character_idx = " + s), 3);
    EXPECT_EQ(QueryNumber(gameDb, "SELECT money FROM TB_CHARACTER WHERE character_idx = " + s), 1'020);
    EXPECT_EQ(QueryNumber(gameDb, "SELECT money FROM TB_CHARACTER WHERE character_idx = " + b), 980);
    EXPECT_EQ(QueryNumber(gameDb, "SELECT item_count FROM TB_INVENTORY WHERE item_id = " + std::to_string(RED_POTION) +
                                 " AND slot = " + std::to_string(boughtSlot) + " AND character_idx = " + b),
              2);

    // The buyer leaves; the seller closes.
    ASSERT_TRUE(buyer.Send(MsgHead{NM_ITEM, NM_ITEM_STALL_LEAVE_REQ}));
    EXPECT_EQ(Result(buyer, NM_ITEM, NM_ITEM_STALL_LEAVE_RESULT), 0u);
    ASSERT_TRUE(seller.Send(MsgHead{NM_ITEM, NM_ITEM_STALL_CLOSE_REQ}));
    EXPECT_EQ(Result(seller, NM_ITEM, NM_ITEM_STALL_CLOSE_RESULT), 0u);
}

TEST_F(StallLogoutRun, ASaleWhileTheSellerLogsOutNeitherCreatesNorDestroysMoneyOrItems)
{
    ASSERT_NO_FATAL_FAILURE(EnterBoth(u"Tc", u"Td"));
    cWorldClient& seller = sellerIn.bot->Client();
    cWorldClient& buyer = buyerIn.bot->Client();
    const std::string both =
        " WHERE character_idx IN (" + std::to_string(sellerIn.characterIdx) + ", " +
        std::to_string(buyerIn.characterIdx) + ")";
    const std::string money = "SELECT SUM(money) FROM TB_CHARACTER" + both;
    const std::string potions =
        "SELECT SUM(item_count) FROM TB_INVENTORY" + both + " AND item_id = " + std::to_string(RED_POTION);
    const long long moneyBefore = QueryNumber(gameDb, money), potionsBefore = QueryNumber(gameDb, potions);
    ASSERT_EQ(moneyBefore, 2'000);
    ASSERT_EQ(potionsBefore, 10);
    ASSERT_TRUE(OpenAndVisit(seller, buyer, sellerIn.characterIdx));

    // The whole stack bought as the seller's connection goes.
    ASSERT_TRUE(buyer.Send(MsgStallBuyReq{{NM_ITEM, NM_ITEM_STALL_BUY_REQ}, 35, 5}));
    seller.Frames().Disconnect();
    ASSERT_TRUE(chat::AwaitFrame(buyer, NM_ITEM, NM_ITEM_STALL_BUY_RESULT)) << world.Console();
    const std::string saved = "SELECT 1 FROM TB_SHORTCUT WHERE character_idx = " + std::to_string(sellerIn.characterIdx);
    ASSERT_TRUE(WaitUntil([&] { return QueryRows(gameDb, saved) == 1; })) << world.Console();
    EXPECT_EQ(QueryNumber(gameDb, money), moneyBefore);
    EXPECT_EQ(QueryNumber(gameDb, potions), potionsBefore);

    // The seller finds in a new login what the database holds.
    InWorld again = ReEntered("a", sellerIn.characterIdx);
    ASSERT_TRUE(again.bot) << world.Console();
    EXPECT_EQ(QueryNumber(gameDb, money), moneyBefore);
    EXPECT_EQ(QueryNumber(gameDb, potions), potionsBefore);
}
