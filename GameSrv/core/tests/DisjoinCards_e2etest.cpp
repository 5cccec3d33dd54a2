// Disjoining and cards through the real programs and the database. A character at the blacksmith of map 1 disjoins
// a blade for its fee: after the wait the fee and the blade are gone in one transaction and the results wait; a new
// disjoin is refused until they are taken, one kind and then the rest, into new stacks of the bag. A disjoin whose
// wait a dropped connection cuts short moves nothing; results left untaken at logout are kept in the cash box.
// Another character puts a card into a blade, opens a third position with a slot tool, places a card that its
// position does not take with a placement tool and fills the opened position; each change is the database's rows,
// shown as stored.
#include <cstring>
#include <string>
#include <vector>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/ItemCardProtocol.h"
#include "GameSrv/protocol/ItemDisjoinProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "tools/worldclient/PreGameBot.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
constexpr std::uint32_t BLACKSMITH = 1002; // Borg, map 1: store, disjoin
constexpr float NEAR_X = 6200.0f;
constexpr float NEAR_Y = 6300.0f;
constexpr std::int32_t RUNED_BLADE = 7201;   // disjoined for 100: Iron Ore 2 + 2, Iron Ingot 1
constexpr std::int32_t IRON_ORE = 30002;
constexpr std::int32_t IRON_INGOT = 30006;
constexpr std::int32_t FANG_CARD = 7211;     // sub-type 3: positions of kind 1 and 3
constexpr std::int32_t SHELL_CARD = 7212;    // sub-type 5: kind 3 only
constexpr std::int32_t SOCKET_CHISEL = 7221; // opens a position of an item of level 1 to 30
constexpr std::int32_t BINDING_GLUE = 7223;  // places a card freely

class DisjoinCardsRun : public WorldProgramsRun
{
protected:
    DisjoinCardsRun()
    {
        mChannel = 28;
        mAccountLevels = {{"a", 3}};
    }

    // A stack of the item in the character's bag slot before it is chosen.
    static void Give(std::int32_t character, std::int32_t itemId, std::int16_t slot, std::int16_t count)
    {
        cTestConnection gameDb{"NYRA_GAMEDB"};
        ASSERT_TRUE(gameDb.Connected());
        Execute(gameDb, "INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count) "
                        "SELECT " + std::to_string(character) + ", 0, MIN(idx), " + std::to_string(itemId) + ", " +
                            std::to_string(slot) + ", " + std::to_string(count) +
                            " FROM TB_ITEM_DEFINE WHERE c11 = " + std::to_string(itemId));
    }

    InWorld Enter(const std::u16string& name, const std::function<void(std::int32_t)>& items)
    {
        return EnteredWorld("a", name, mChannel, [&](std::int32_t character) {
            PlaceCharacter(character, 1, NEAR_X, NEAR_Y);
            SetMoney(character, 1'000);
            items(character);
        });
    }

    static std::optional<std::uint32_t> Code(cWorldClient& client, std::uint8_t category, std::uint8_t protocol)
    {
        const auto frame = chat::AwaitFrame(client, category, protocol);
        const auto reply = frame ? RecordAt<MsgResult>(*frame, 0) : std::nullopt;
        if (!reply)
            return std::nullopt;
        const std::uint32_t code = reply->result; // copied out of the packed record
        return code;
    }

    // The `count` records of type Item after a head of type Head, or none when the frame's length disagrees.
    template <class Head, class Item>
    static std::optional<std::vector<Item>> Listed(const std::optional<ReceivedFrame>& frame)
    {
        const auto head = frame ? RecordAt<Head>(*frame, 0) : std::nullopt;
        if (!head || frame->payload.size() != sizeof(Head) + head->count * sizeof(Item))
            return std::nullopt;
        std::vector<Item> items(head->count);
        if (!items.empty())
            std::memcpy(items.data(), frame->payload.data() + sizeof(Head), items.size() * sizeof(Item));
        return items;
    }

    static long long Number(const std::string& query)
    {
        cTestConnection gameDb{"NYRA_GAMEDB"};
        return QueryNumber(gameDb, query);
    }
    static std::string Bag(std::int32_t character)
    {
        return " FROM TB_INVENTORY WHERE place = 0 AND character_idx = " + std::to_string(character);
    }
};
} // namespace

TEST_F(DisjoinCardsRun, ADisjoinPaysItsFeeAndItsResultsWaitUntilTakenAndADroppedWaitMovesNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld in = Enter(TaggedName(u"Dj"), [](std::int32_t character) {
        Give(character, RUNED_BLADE, 40, 1);
        Give(character, RUNED_BLADE, 41, 1);
    });
    ASSERT_TRUE(in.bot) << World(0).Console();
    cWorldClient& client = in.bot->Client();
    const std::string bag = Bag(in.characterIdx);
    const std::string money = "SELECT money FROM TB_CHARACTER WHERE character_idx = " + std::to_string(in.characterIdx);

    ASSERT_TRUE(client.Send(MsgNpcTalkReq{{NM_NPC, NM_NPC_TALK_REQ}, BLACKSMITH}));
    ASSERT_EQ(Code(client, NM_NPC, NM_NPC_TALK_RESULT), 0u) << World(0).Console();
    ASSERT_TRUE(client.Send(MsgDisjoinStartReq{{NM_ITEMEXT, NM_ITEMEXT_DISJOINT_START_REQ}, BLACKSMITH, 40}));
    ASSERT_EQ(Code(client, NM_ITEMEXT, NM_ITEMEXT_DISJOINT_START_RESULT), 0u) << World(0).Console();

    // After the wait: the blade's last unit went, and two pairs drew ore, merged into one entry, and one ingot.
    const auto ended = chat::AwaitFrame(client, NM_ITEMEXT, NM_ITEMEXT_DISJOINT_END);
    const auto results = Listed<MsgDisjoinEnd, DisjoinEntry>(ended);
    ASSERT_TRUE(results) << World(0).Console();
    const auto end = RecordAt<MsgDisjoinEnd>(*ended, 0);
    EXPECT_EQ(end->result, 0u);
    EXPECT_EQ(end->item.itemId, RUNED_BLADE);
    EXPECT_EQ(end->item.count, 0);
    ASSERT_EQ(results->size(), 2u);
    EXPECT_EQ((*results)[0].itemId, static_cast<std::uint32_t>(IRON_ORE));
    EXPECT_EQ((*results)[0].count, 4);
    EXPECT_EQ((*results)[1].itemId, static_cast<std::uint32_t>(IRON_INGOT));
    EXPECT_EQ((*results)[1].count, 1);
    EXPECT_EQ(Number(money), 900);
    EXPECT_EQ(Number("SELECT COUNT(*)" + bag + " AND slot = 40"), 0);

    // Results waiting are never replaced by another disjoin's.
    ASSERT_TRUE(client.Send(MsgDisjoinStartReq{{NM_ITEMEXT, NM_ITEMEXT_DISJOINT_START_REQ}, BLACKSMITH, 41}));
    EXPECT_EQ(Code(client, NM_ITEMEXT, NM_ITEMEXT_DISJOINT_START_RESULT),
              static_cast<std::uint32_t>(eDisjoinStartResult::Pending));

    // The ingot first: the ore is left in the list, the ingot stored as a new stack.
    ASSERT_TRUE(client.Send(MsgDisjoinGetReq{{NM_ITEMEXT, NM_ITEMEXT_DISJOINT_GET_REQ}, IRON_INGOT, BLACKSMITH}));
    const auto left = Listed<MsgDisjoinList, DisjoinEntry>(chat::AwaitFrame(client, NM_ITEMEXT, NM_ITEMEXT_DISJOINT_LIST));
    ASSERT_TRUE(left && left->size() == 1) << World(0).Console();
    EXPECT_EQ(left->front().itemId, static_cast<std::uint32_t>(IRON_ORE));
    const auto ingot = Listed<MsgDisjoinGot, ItemWireRecord>(
        chat::AwaitFrame(client, NM_ITEMEXT, NM_ITEMEXT_DISJOINT_GET_RESULT));
    ASSERT_TRUE(ingot && ingot->size() == 1) << World(0).Console();
    EXPECT_EQ(ingot->front().itemId, IRON_INGOT);
    EXPECT_EQ(Number("SELECT item_count" + bag + " AND item_id = " + std::to_string(IRON_INGOT) + " AND slot = " +
                     std::to_string(ingot->front().slot)),
              1);

    // Then everything left.
    ASSERT_TRUE(client.Send(MsgDisjoinGetReq{{NM_ITEMEXT, NM_ITEMEXT_DISJOINT_GET_REQ}, DISJOINT_GET_ALL, BLACKSMITH}));
    const auto none = Listed<MsgDisjoinList, DisjoinEntry>(chat::AwaitFrame(client, NM_ITEMEXT, NM_ITEMEXT_DISJOINT_LIST));
    ASSERT_TRUE(none && none->empty()) << World(0).Console();
    const auto ore = Listed<MsgDisjoinGot, ItemWireRecord>(
        chat::AwaitFrame(client, NM_ITEMEXT, NM_ITEMEXT_DISJOINT_GET_RESULT));
    ASSERT_TRUE(ore && ore->size() == 1) << World(0).Console();
    EXPECT_EQ(ore->front().count, 4);
    EXPECT_EQ(Number("SELECT SUM(item_count)" + bag + " AND item_id = " + std::to_string(IRON_ORE)), 4);
    ASSERT_TRUE(client.Send(MsgDisjoinGetReq{{NM_ITEMEXT, NM_ITEMEXT_DISJOINT_GET_REQ}, DISJOINT_GET_ALL, BLACKSMITH}));
    EXPECT_EQ(Code(client, NM_ITEMEXT, NM_ITEMEXT_DISJOINT_GET_RESULT),
              static_cast<std::uint32_t>(eDisjoinGetResult::Refused))
        << "nothing waits";

    // A cancelled wait, then a wait the dropped connection cuts short: the second blade and the purse stay.
    ASSERT_TRUE(client.Send(MsgDisjoinStartReq{{NM_ITEMEXT, NM_ITEMEXT_DISJOINT_START_REQ}, BLACKSMITH, 41}));
    ASSERT_EQ(Code(client, NM_ITEMEXT, NM_ITEMEXT_DISJOINT_START_RESULT), 0u) << World(0).Console();
    ASSERT_TRUE(client.Send(MsgHead{NM_ITEMEXT, NM_ITEMEXT_DISJOINT_CANCEL_REQ}));
    EXPECT_EQ(Code(client, NM_ITEMEXT, NM_ITEMEXT_DISJOINT_CANCEL_RESULT), 0u);
    ASSERT_TRUE(client.Send(MsgDisjoinStartReq{{NM_ITEMEXT, NM_ITEMEXT_DISJOINT_START_REQ}, BLACKSMITH, 41}));
    ASSERT_EQ(Code(client, NM_ITEMEXT, NM_ITEMEXT_DISJOINT_START_RESULT), 0u) << World(0).Console();
    client.Frames().Disconnect();
    InWorld again = ReEntered("a", in.characterIdx);
    ASSERT_TRUE(again.bot) << World(0).Console();
    EXPECT_EQ(Number(money), 900);
    EXPECT_EQ(Number("SELECT item_count" + bag + " AND slot = 41 AND item_id = " + std::to_string(RUNED_BLADE)), 1);
    EXPECT_EQ(Number("SELECT SUM(item_count)" + bag + " AND item_id IN (" + std::to_string(IRON_ORE) + ", " +
                     std::to_string(IRON_INGOT) + ")"),
              5);
}

class LeftResultsRun : public DisjoinCardsRun
{
protected:
    LeftResultsRun() { mChannel = 16; }
};

TEST_F(LeftResultsRun, ResultsStillWaitingAtLogoutAreKeptInTheCashBox)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld in = Enter(TaggedName(u"Dk"), [](std::int32_t character) { Give(character, RUNED_BLADE, 40, 1); });
    ASSERT_TRUE(in.bot) << World(0).Console();
    cWorldClient& client = in.bot->Client();
    ASSERT_TRUE(client.Send(MsgNpcTalkReq{{NM_NPC, NM_NPC_TALK_REQ}, BLACKSMITH}));
    ASSERT_EQ(Code(client, NM_NPC, NM_NPC_TALK_RESULT), 0u) << World(0).Console();
    ASSERT_TRUE(client.Send(MsgDisjoinStartReq{{NM_ITEMEXT, NM_ITEMEXT_DISJOINT_START_REQ}, BLACKSMITH, 40}));
    ASSERT_EQ(Code(client, NM_ITEMEXT, NM_ITEMEXT_DISJOINT_START_RESULT), 0u) << World(0).Console();
    const auto results = Listed<MsgDisjoinEnd, DisjoinEntry>(chat::AwaitFrame(client, NM_ITEMEXT, NM_ITEMEXT_DISJOINT_END));
    ASSERT_TRUE(results && results->size() == 2) << World(0).Console();

    // Gone without taking them: the next entry finds them in the cash box, none in the bag.
    client.Frames().Disconnect();
    InWorld again = ReEntered("a", in.characterIdx);
    ASSERT_TRUE(again.bot) << World(0).Console();
    const std::string box =
        " FROM TB_INVENTORY WHERE place = 3 AND value44 = 0 AND character_idx = " + std::to_string(in.characterIdx);
    EXPECT_EQ(Number("SELECT SUM(item_count)" + box + " AND item_id = " + std::to_string(IRON_ORE)), 4)
        << World(0).Console();
    EXPECT_EQ(Number("SELECT SUM(item_count)" + box + " AND item_id = " + std::to_string(IRON_INGOT)), 1);
    EXPECT_EQ(Number("SELECT COUNT(*)" + Bag(in.characterIdx) + " AND item_id IN (" + std::to_string(IRON_ORE) + ", " +
                     std::to_string(IRON_INGOT) + ")"),
              0);
}

class CardsRun : public DisjoinCardsRun
{
protected:
    CardsRun() { mChannel = 32; }
};

TEST_F(CardsRun, CardsGoIntoTheirPositionsAPositionIsOpenedAndACardIsPlacedFreely)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld in = Enter(TaggedName(u"Cd"), [](std::int32_t character) {
        Give(character, RUNED_BLADE, 40, 1);
        Give(character, FANG_CARD, 41, 2);
        Give(character, SOCKET_CHISEL, 42, 1);
        Give(character, BINDING_GLUE, 43, 1);
        Give(character, SHELL_CARD, 44, 1);
    });
    ASSERT_TRUE(in.bot) << World(0).Console();
    cWorldClient& client = in.bot->Client();
    const std::string bag = Bag(in.characterIdx);
    const auto word = [&](int position) {
        return Number("SELECT slot_value" + std::to_string(position + 1) + bag + " AND slot = 40");
    };
    const auto count = [&](int slot) { return Number("SELECT item_count" + bag + " AND slot = " + std::to_string(slot)); };

    // A fang card into position 1 (kind 1): the blade carries it, one card is left.
    ASSERT_TRUE(client.Send(MsgPutCardReq{{NM_ITEM, NM_ITEM_PUT_CARD_REQ}, 40, 1, 41}));
    auto rows = Listed<MsgCardRecords, ItemWireRecord>(chat::AwaitFrame(client, NM_ITEM, NM_ITEM_PUT_CARD_RESULT));
    ASSERT_TRUE(rows && rows->size() == 2) << World(0).Console();
    EXPECT_EQ((*rows)[0].slotValues[1], FANG_CARD);
    EXPECT_EQ((*rows)[1].count, 1);
    EXPECT_EQ(word(1), FANG_CARD);
    EXPECT_EQ(count(41), 1);

    // Position 2 (kind 2) does not take a fang card; position 6 does not exist.
    ASSERT_TRUE(client.Send(MsgPutCardReq{{NM_ITEM, NM_ITEM_PUT_CARD_REQ}, 40, 2, 41}));
    EXPECT_EQ(Code(client, NM_ITEM, NM_ITEM_PUT_CARD_RESULT), static_cast<std::uint32_t>(ePutCardResult::Refused));
    ASSERT_TRUE(client.Send(MsgPutCardReq{{NM_ITEM, NM_ITEM_PUT_CARD_REQ}, 40, 6, 41}));
    EXPECT_EQ(Code(client, NM_ITEM, NM_ITEM_PUT_CARD_RESULT), static_cast<std::uint32_t>(ePutCardResult::Refused));

    // The chisel opens position 3 (the row has kinds at 1 and 2) and is used up.
    ASSERT_TRUE(client.Send(MsgAddCardSlotReq{{NM_ITEMEXT, NM_ITEMEXT_ADD_CARDSLOT_REQ}, 42, 40}));
    rows = Listed<MsgCardRecords, ItemWireRecord>(chat::AwaitFrame(client, NM_ITEMEXT, NM_ITEMEXT_ADD_CARDSLOT_RESULT));
    ASSERT_TRUE(rows && rows->size() == 2) << World(0).Console();
    EXPECT_EQ((*rows)[0].slotValues[3], CARD_POSITION_OPEN);
    EXPECT_EQ((*rows)[1].count, 0);
    EXPECT_EQ(word(3), CARD_POSITION_OPEN);
    EXPECT_EQ(count(42), -1);

    // A shell card does not fit position 1 (kind 1): the glue places it there all the same, replacing the fang card.
    ASSERT_TRUE(client.Send(MsgFreePutCardReq{{NM_ITEMEXT, NM_ITEMEXT_FREE_PUT_CARD_REQ}, 43, 40, 44, 1}));
    rows = Listed<MsgCardRecords, ItemWireRecord>(chat::AwaitFrame(client, NM_ITEMEXT, NM_ITEMEXT_FREE_PUT_CARD_RESULT));
    ASSERT_TRUE(rows && rows->size() == 3) << World(0).Console();
    EXPECT_EQ((*rows)[0].slotValues[1], SHELL_CARD);
    EXPECT_EQ(word(1), SHELL_CARD);
    EXPECT_EQ(count(43), -1);
    EXPECT_EQ(count(44), -1);

    // The opened position takes the last fang card.
    ASSERT_TRUE(client.Send(MsgPutCardReq{{NM_ITEM, NM_ITEM_PUT_CARD_REQ}, 40, 3, 41}));
    rows = Listed<MsgCardRecords, ItemWireRecord>(chat::AwaitFrame(client, NM_ITEM, NM_ITEM_PUT_CARD_RESULT));
    ASSERT_TRUE(rows && rows->size() == 2) << World(0).Console();
    EXPECT_EQ(word(3), FANG_CARD);
    EXPECT_EQ(count(41), -1);
    EXPECT_EQ(Number("SELECT COUNT(*)" + bag + " AND slot BETWEEN 40 AND 44"), 1) << "the blade alone is left";
}
