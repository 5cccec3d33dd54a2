// The consignment agent through the real programs: a character at the agent of map 1 consigns a potion stack and
// pays the fee; another finds it on the market by the seller's name and buys it. The price leaves the buyer's
// purse, the stack reaches the buyer's mailbox and the price the seller's, in memory and in the database; the buyer
// takes the stack into his bag at the postman.
#include <cstring>
#include <string>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/ChatProtocol.h"
#include "GameSrv/protocol/ConsignProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "tools/worldclient/PreGameBot.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
// One stack is followed from the seller's bag through the market and the mail into the buyer's
// bag, with money checked along the way. Each step feeds the next: the inventory index read at the
// start identifies the mailed item, and the agentIdx of the seller's entry must match the offer
// that is bought. Replies are awaited before the database is queried, so the order of the steps
// matters.
constexpr std::uint32_t AGENT = 1007;   // Mira, map 1
constexpr std::uint32_t POSTMAN = 1006; // Pip, map 1
// Both characters are placed here and never walk, so this one spot has to serve for the agent and
// the postman alike.
constexpr float BETWEEN_X = 6000.0f;
constexpr float BETWEEN_Y = 5600.0f;
constexpr std::int32_t RED_POTION = 20001; // the starting stack of five in slot 35

class ConsignRun : public WorldProgramsRun
{
protected:
    ConsignRun()
    {
        mChannel = 19;
        mAccountLevels = {{"a", 3}, {"b", 3}};
    }

    // Both characters enter on Channel(0) and start at the same spot. The callback holds money by
    // reference, so it may only run while this call lasts.
    InWorld Enter(const std::string& suffix, const std::u16string& name, std::uint32_t money)
    {
        return EnteredWorld(suffix, name, Channel(0), [&](std::int32_t character) {
            PlaceCharacter(character, 1, BETWEEN_X, BETWEEN_Y);
            SetMoney(character, money);
        });
    }

    // Talking to an NPC opens its window.
    static bool Talk(cWorldClient& client, std::uint32_t npc)
    {
        // False covers a failed send, a missing or unreadable answer and a non-zero result, so
        // callers need just one assertion.
        if (!client.Send(MsgNpcTalkReq{{NM_NPC, NM_NPC_TALK_REQ}, npc}))
            return false;
        const auto talk = chat::AwaitFrame(client, NM_NPC, NM_NPC_TALK_RESULT);
        const auto reply = talk ? RecordAt<MsgNpcTalkResult>(*talk, 0) : std::nullopt;
        return reply && reply->result == 0;
    }

    // A missing or unreadable notice gives -1, which matches none of the sums expected here, so
    // the comparison fails without reading an empty optional.
    static long long Purse(const std::optional<ReceivedFrame>& frame)
    {
        const auto notice = frame ? RecordAt<MsgMoneyNotice>(*frame, 0) : std::nullopt;
        return notice ? static_cast<long long>(notice->sum) : -1;
    }
};
} // namespace

TEST_F(ConsignRun, AConsignedStackIsBoughtByAnotherAndTheStackAndPriceTravelByMail)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    const std::u16string sellerName = TaggedName(u"Sv");
    InWorld a = Enter("a", sellerName, 5'000);
    ASSERT_TRUE(a.bot) << World(0).Console();
    InWorld b = Enter("b", TaggedName(u"Bu"), 2'000);
    ASSERT_TRUE(b.bot) << World(0).Console();
    cWorldClient& seller = a.bot->Client();
    cWorldClient& buyer = b.bot->Client();
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    const std::string from = std::to_string(a.characterIdx);
    const std::string to = std::to_string(b.characterIdx);
    // Kept as text because it runs twice: now it must find the stack, and after consigning it must
    // give -1, the sign that no row is left in slot 35.
    const std::string potions = "SELECT inventory_idx FROM TB_INVENTORY WHERE slot = 35 AND place = 0 AND "
                                "character_idx = " + from;
    const std::int64_t stack = QueryNumber(gameDb, potions);
    ASSERT_GT(stack, 0);

    // The seller opens the agent (his empty list) and consigns the stack for 24 hours at 100 each.
    ASSERT_TRUE(Talk(seller, AGENT)) << World(0).Console();
    ASSERT_TRUE(seller.Send(MsgItemAgentOpenReq{{NM_NPC, NM_NPC_ITEM_AGENT_OPEN_REQ}, AGENT}));
    const auto opened = chat::AwaitFrame(seller, NM_NPC, NM_NPC_ITEM_AGENT_LIST);
    // A payload of just the list header means no entries, so the entry that appears after the add
    // can only be the new one.
    ASSERT_TRUE(opened && opened->payload.size() == sizeof(MsgItemAgentOwnerList)) << World(0).Console();
    MsgItemAgentAddReq add{};
    add.head = {NM_NPC, NM_NPC_ITEM_AGENT_ADD_REQ};
    add.page = 1;
    add.hours = 24;
    add.slot = 35;
    add.count = 5;
    add.unitPrice = 100;
    add.npcId = AGENT;
    ASSERT_TRUE(seller.Send(add));
    const auto added = chat::AwaitFrame(seller, NM_NPC, NM_NPC_ITEM_AGENT_ADD_RESULT);
    ASSERT_TRUE(added) << World(0).Console();
    // Header plus exactly one entry: this also makes sure the entry read at that offset lies
    // within the payload.
    ASSERT_EQ(added->payload.size(), sizeof(MsgItemAgentOwnerList) + sizeof(MsgItemAgentOwnerEntry))
        << World(0).Console();
    const auto mine = RecordAt<MsgItemAgentOwnerEntry>(*added, sizeof(MsgItemAgentOwnerList));
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->item.itemId, RED_POTION);
    EXPECT_EQ(mine->item.count, 5);
    EXPECT_EQ(mine->unitPrice, 100u);
    // The fee takes 500 from the seller's 5,000. The same 4,500 is then expected in the
    // character's database row.
    EXPECT_EQ(Purse(chat::AwaitFrame(seller, NM_PLAYER, NM_PLAYER_MONEY)), 4'500);
    EXPECT_EQ(QueryNumber(gameDb, potions), -1);
    EXPECT_EQ(QueryNumber(gameDb, "SELECT money FROM TB_CHARACTER WHERE character_idx = " + from), 4'500);

    // The buyer finds it by the seller's name and buys it.
    ASSERT_TRUE(Talk(buyer, AGENT)) << World(0).Console();
    MsgItemAgentAllReq search{};
    search.head = {NM_NPC, NM_NPC_ITEM_AGENT_ALL_REQ};
    search.page = 1;
    // The copy writes no terminator. The braces above zeroed the field, so a name shorter than it
    // still ends properly.
    std::copy(sellerName.begin(), sellerName.end(), search.search.name);
    ASSERT_TRUE(buyer.Send(search));
    const auto market = chat::AwaitFrame(buyer, NM_NPC, NM_NPC_ITEM_AGENT_MARKET);
    ASSERT_TRUE(market && market->payload.size() == sizeof(MsgItemAgentMarketList) + sizeof(MsgItemAgentMarketEntry))
        << World(0).Console();
    const auto offer = RecordAt<MsgItemAgentMarketEntry>(*market, sizeof(MsgItemAgentMarketList));
    ASSERT_TRUE(offer);
    // The market must show the very entry the seller was given, since this index is what the
    // purchase names.
    EXPECT_EQ(offer->agentIdx, mine->agentIdx);
    EXPECT_EQ(offer->item.count, 5);

    MsgItemAgentGetReq get{};
    get.head = {NM_NPC, NM_NPC_ITEM_AGENT_GET_REQ};
    get.agentIdx = offer->agentIdx;
    get.npcId = AGENT;
    get.slot = 50;
    get.page = 1;
    // The purchase carries the search again because its answer is a market page for it. With the
    // only stack sold, that page is expected to be a bare header.
    std::copy(sellerName.begin(), sellerName.end(), get.search.name);
    ASSERT_TRUE(buyer.Send(get));
    // Five potions at 100 each cost 500, so 2,000 falls to 1,500.
    EXPECT_EQ(Purse(chat::AwaitFrame(buyer, NM_PLAYER, NM_PLAYER_MONEY)), 1'500) << World(0).Console();
    const auto bought = chat::AwaitFrame(buyer, NM_NPC, NM_NPC_ITEM_AGENT_GET_RESULT);
    ASSERT_TRUE(bought && bought->payload.size() == sizeof(MsgItemAgentMarketList)) << World(0).Console();
    EXPECT_TRUE(chat::AwaitFrame(buyer, NM_CHAT, NM_CHAT_POST_ARRIVAL));
    EXPECT_TRUE(chat::AwaitFrame(seller, NM_CHAT, NM_CHAT_POST_ARRIVAL));
    EXPECT_EQ(QueryNumber(gameDb, "SELECT money FROM TB_CHARACTER WHERE character_idx = " + to), 1'500);
    // The seller's mail holds the full 500 the buyer paid, with nothing held back from the price.
    EXPECT_EQ(QueryNumber(gameDb, "SELECT money FROM TB_POST WHERE receiver_idx = " + from + " AND money > 0"), 500);
    // Matching item1 to the index read at the start shows that the same item travels, not merely
    // another stack of the same kind.
    EXPECT_EQ(QueryNumber(gameDb, "SELECT COUNT(*) FROM TB_POST WHERE receiver_idx = " + to + " AND item1 = " +
                                      std::to_string(stack)),
              1);

    // At the postman the buyer takes the stack into his bag.
    ASSERT_TRUE(buyer.Send(MsgHead{NM_NPC, NM_NPC_CLOSE_REQ}));
    ASSERT_TRUE(Talk(buyer, POSTMAN)) << World(0).Console();
    // No separate request is made for the list: it is awaited straight after the talk with the
    // postman.
    const auto list = chat::AwaitFrame(buyer, NM_CHAT, NM_CHAT_POST_LIST);
    ASSERT_TRUE(list) << World(0).Console();
    const auto head = RecordAt<MsgPostList>(*list, 0);
    ASSERT_TRUE(head && head->count >= 1);
    std::uint32_t mailIdx = 0;
    // Entries lie back to back behind the header. Each is copied out because its place in the byte
    // buffer need not be aligned for the record. An index of 0 stands for not found.
    for (std::uint32_t i = 0; i < head->count; ++i)
    {
        MsgPostEntry entry;
        std::memcpy(&entry, list->payload.data() + sizeof(MsgPostList) + i * sizeof(entry), sizeof(entry));
        if (entry.attachments[0].itemId == RED_POTION)
            mailIdx = entry.mailIdx;
    }
    ASSERT_NE(mailIdx, 0u);
    // The first attachment is directed to bag slot 50, where the last query looks for it.
    ASSERT_TRUE(buyer.Send(MsgPostDownloadReq{{NM_CHAT, NM_CHAT_POST_DOWNLOAD_REQ}, mailIdx, POSTMAN, {50, 0, 0}, 0}));
    const auto taken = chat::AwaitFrame(buyer, NM_CHAT, NM_CHAT_POST_DOWNLOAD_RESULT);
    const auto result = taken ? RecordAt<MsgPostDownloadResult>(*taken, 0) : std::nullopt;
    ASSERT_TRUE(result) << World(0).Console();
    EXPECT_EQ(result->result, 0u);
    ASSERT_EQ(result->count, 1);
    // Reading 5 from slot 50 shows that the whole stack arrived undivided and was stored, beyond
    // what the reply alone says.
    EXPECT_EQ(QueryNumber(gameDb, "SELECT item_count FROM TB_INVENTORY WHERE slot = 50 AND place = 0 AND item_id = " +
                                      std::to_string(RED_POTION) + " AND character_idx = " + to),
              5);
}
