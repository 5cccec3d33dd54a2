// The mailbox through the real programs on two channels: a character at the postman of map 1 mails a potion stack
// and money to a character playing on the other channel, who hears of the mail, opens the mailbox at the postman
// there and downloads both: the stack is in his bag and the money in his purse, the database agrees and the log
// collector stores the mail's record. A deposit sent back to back with a mail that carries the same money, in
// either order, never lets both go: the character's money stays whole in the database.
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/ChatProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "common/tests/WaitUntil.h"
#include "tools/worldclient/PreGameBot.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
constexpr std::uint32_t POSTMAN = 1006; // Pip, map 1
constexpr float POSTMAN_X = 6100.0f;
constexpr float POSTMAN_Y = 5600.0f;
constexpr std::int32_t RED_POTION = 20001; // the starting stack of five in slot 35

class MailRun : public WorldProgramsRun
{
protected:
    MailRun()
    {
        mChannel = 35;
        mOtherChannels = {36};
        mAccountLevels = {{"a", 3}, {"b", 3}};
    }

    InWorld Enter(const std::string& suffix, const std::u16string& name, std::size_t channel, std::uint32_t money)
    {
        return EnteredWorld(suffix, name, Channel(channel), [&](std::int32_t character) {
            PlaceCharacter(character, 1, POSTMAN_X + 20.0f, POSTMAN_Y);
            SetMoney(character, money);
        });
    }

    // Talking to the postman opens the mailbox: its first page.
    static std::optional<ReceivedFrame> OpenMailbox(cWorldClient& client)
    {
        if (!client.Send(MsgNpcTalkReq{{NM_NPC, NM_NPC_TALK_REQ}, POSTMAN}))
            return std::nullopt;
        const auto talk = chat::AwaitFrame(client, NM_NPC, NM_NPC_TALK_RESULT);
        const auto reply = talk ? RecordAt<MsgNpcTalkResult>(*talk, 0) : std::nullopt;
        if (!reply || reply->result != 0)
            return std::nullopt;
        return chat::AwaitFrame(client, NM_CHAT, NM_CHAT_POST_LIST);
    }

    static long long Purse(const std::optional<ReceivedFrame>& frame)
    {
        const auto notice = frame ? RecordAt<MsgMoneyNotice>(*frame, 0) : std::nullopt;
        return notice ? static_cast<long long>(notice->sum) : -1;
    }
};
} // namespace

TEST_F(MailRun, AnItemAndMoneyMailedToTheOtherChannelArriveInTheReceiversBagAndPurse)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    const std::u16string receiverName = TaggedName(u"Mr");
    InWorld a = Enter("a", TaggedName(u"Ms"), 0, 5'000);
    ASSERT_TRUE(a.bot) << World(0).Console();
    InWorld b = Enter("b", receiverName, 1, 10);
    ASSERT_TRUE(b.bot) << World(1).Console();
    cWorldClient& sender = a.bot->Client();
    cWorldClient& receiver = b.bot->Client();
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    const std::string potions = "SELECT inventory_idx FROM TB_INVENTORY WHERE slot = 35 AND character_idx = " +
                                std::to_string(a.characterIdx);
    ASSERT_EQ(QueryRows(gameDb, potions), 1);

    ASSERT_TRUE(OpenMailbox(sender)) << World(0).Console();
    MsgPostWriteReq mail{};
    mail.head = {NM_CHAT, NM_CHAT_POST_WRITE_REQ};
    std::copy(receiverName.begin(), receiverName.end(), mail.name);
    mail.title[0] = u'P';
    mail.count = 1;
    mail.slots[0] = 35;
    mail.money = 1'000;
    mail.npcId = POSTMAN;
    ASSERT_TRUE(sender.Send(mail));
    const auto written = chat::AwaitFrame(sender, NM_CHAT, NM_CHAT_POST_WRITE_RESULT);
    const auto code = written ? RecordAt<MsgResult>(*written, 0) : std::nullopt;
    ASSERT_TRUE(code) << World(0).Console();
    EXPECT_EQ(code->result, 0u);
    // The money, then the postage of one item (400).
    EXPECT_EQ(Purse(chat::AwaitFrame(sender, NM_PLAYER, NM_PLAYER_MONEY)), 4'000);
    EXPECT_EQ(Purse(chat::AwaitFrame(sender, NM_PLAYER, NM_PLAYER_MONEY)), 3'600);

    // The other channel tells the receiver; at its postman the mail lists the stack and the money.
    ASSERT_TRUE(chat::AwaitFrame(receiver, NM_CHAT, NM_CHAT_POST_ARRIVAL)) << World(1).Console();
    const auto list = OpenMailbox(receiver);
    ASSERT_TRUE(list) << World(1).Console();
    const auto head = RecordAt<MsgPostList>(*list, 0);
    // Newest first: the mail, then the welcome every new character gets (a message without a title).
    ASSERT_TRUE(head && head->count == 2 &&
                list->payload.size() == sizeof(MsgPostList) + 2 * sizeof(MsgPostEntry));
    MsgPostEntry entry;
    std::memcpy(&entry, list->payload.data() + sizeof(MsgPostList) + sizeof(entry), sizeof(entry));
    EXPECT_EQ(entry.kind, 1);
    EXPECT_EQ(entry.value20, 1u);
    std::memcpy(&entry, list->payload.data() + sizeof(MsgPostList), sizeof(entry));
    EXPECT_EQ(entry.attachments[0].itemId, RED_POTION);
    EXPECT_EQ(entry.attachments[0].count, 5);
    EXPECT_EQ(entry.money, 1'000u);

    MsgPostDownloadReq download{{NM_CHAT, NM_CHAT_POST_DOWNLOAD_REQ}, entry.mailIdx, POSTMAN, {50, 0, 0}, 1};
    ASSERT_TRUE(receiver.Send(download));
    const auto taken = chat::AwaitFrame(receiver, NM_CHAT, NM_CHAT_POST_DOWNLOAD_RESULT);
    const auto result = taken ? RecordAt<MsgPostDownloadResult>(*taken, 0) : std::nullopt;
    ASSERT_TRUE(result) << World(1).Console();
    EXPECT_EQ(result->result, 0u);
    EXPECT_EQ(result->money, 1);
    ASSERT_EQ(result->count, 1);
    const auto item = RecordAt<ItemWireRecord>(*taken, sizeof(MsgPostDownloadResult));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->slot, 50);
    EXPECT_EQ(item->itemId, RED_POTION);
    EXPECT_EQ(Purse(chat::AwaitFrame(receiver, NM_PLAYER, NM_PLAYER_MONEY)), 1'010);

    const std::string to = std::to_string(b.characterIdx);
    const std::string from = std::to_string(a.characterIdx);
    EXPECT_EQ(QueryRows(gameDb, "SELECT 1 FROM TB_INVENTORY WHERE slot = 50 AND item_count = 5 AND item_id = " +
                                    std::to_string(RED_POTION) + " AND character_idx = " + to),
              1);
    EXPECT_EQ(QueryRows(gameDb, potions), 0);
    EXPECT_EQ(QueryRows(gameDb, "SELECT 1 FROM TB_CHARACTER WHERE money = 1010 AND character_idx = " + to), 1);
    EXPECT_EQ(QueryRows(gameDb, "SELECT 1 FROM TB_CHARACTER WHERE money = 3600 AND character_idx = " + from), 1);
    EXPECT_TRUE(WaitUntil([&] {
        const auto rows = mLogDb.Query("SELECT COUNT(*) FROM TB_POST_EVENT WHERE value1 = " +
                                       std::to_string(entry.mailIdx) + " AND value2 = " + to);
        return !rows.empty() && rows[0][0] == "1";
    })) << World(1).Console();
}

namespace
{
constexpr std::uint32_t WAREHOUSE_KEEPER = 1003; // Hilda, map 1, 447 from the postman: both in reach between them
constexpr float BETWEEN_X = 5900.0f;
constexpr float BETWEEN_Y = 5700.0f;

class MailDepositRun : public MailRun
{
protected:
    MailDepositRun()
    {
        mChannel = 31;
        mOtherChannels = {32};
        mAccountLevels = {{"a", 3}, {"b", 3}, {"c", 3}};
    }

    static bool Talk(cWorldClient& client, std::uint32_t npc)
    {
        return client.Send(MsgNpcTalkReq{{NM_NPC, NM_NPC_TALK_REQ}, npc});
    }
    // The mail's and the deposit's answers, in whichever order they come.
    static std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>> Answers(cWorldClient& client)
    {
        std::optional<std::uint32_t> mailed, stored;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((!mailed || !stored) && std::chrono::steady_clock::now() < end)
        {
            const auto frame = client.Read();
            if (!frame)
                break;
            const auto reply = RecordAt<MsgResult>(*frame, 0);
            if (!reply || frame->payload.size() != sizeof(MsgResult))
                continue;
            const std::uint32_t code = reply->result; // copied out of the packed record
            if (reply->head.category == NM_CHAT && reply->head.protocol == NM_CHAT_POST_WRITE_RESULT)
                mailed = code;
            else if (reply->head.category == NM_NPC && reply->head.protocol == NM_NPC_DEPOSIT_RESULT)
                stored = code;
        }
        return {mailed, stored};
    }
};
} // namespace

TEST_F(MailDepositRun, ADepositWhileAMailWithTheSameMoneyIsPendingCreatesNoMoney)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    const std::u16string receiverName = TaggedName(u"Dr");
    InWorld b = Enter("b", receiverName, 1, 10);
    ASSERT_TRUE(b.bot) << World(1).Console();
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    // The whole purse goes either way: 4,900 and the postage by mail, or 5,000 into the warehouse.
    for (const bool mailFirst : {true, false})
    {
        SCOPED_TRACE(mailFirst ? "the mail first" : "the deposit first");
        InWorld a = EnteredWorld(mailFirst ? "a" : "c", TaggedName(mailFirst ? u"Dm" : u"Dd"), Channel(0),
                                 [&](std::int32_t character) {
                                     PlaceCharacter(character, 1, BETWEEN_X, BETWEEN_Y);
                                     SetMoney(character, 5'000);
                                 });
        ASSERT_TRUE(a.bot) << World(0).Console();
        cWorldClient& sender = a.bot->Client();
        const std::string me = std::to_string(a.characterIdx);
        // The character's money: purse, warehouse, what his mails carry and the postage they cost.
        const auto total = [&] {
            return QueryNumber(gameDb, "SELECT money + deposit_money FROM TB_CHARACTER WHERE character_idx = " + me) +
                   QueryNumber(gameDb, "SELECT IFNULL(SUM(money + 100), 0) FROM TB_POST WHERE sender_idx = " + me);
        };
        ASSERT_EQ(total(), 5'000);

        MsgPostWriteReq mail{};
        mail.head = {NM_CHAT, NM_CHAT_POST_WRITE_REQ};
        std::copy(receiverName.begin(), receiverName.end(), mail.name);
        mail.money = 4'900;
        mail.npcId = POSTMAN;
        const MsgNpcMoneyReq deposit{{NM_NPC, NM_NPC_DEPOSIT_REQ}, WAREHOUSE_KEEPER, 5'000};
        if (mailFirst)
        {
            ASSERT_TRUE(OpenMailbox(sender)) << World(0).Console();
            ASSERT_TRUE(sender.Send(mail) && Talk(sender, WAREHOUSE_KEEPER) && sender.Send(deposit));
        }
        else
        {
            ASSERT_TRUE(Talk(sender, WAREHOUSE_KEEPER) && chat::AwaitFrame(sender, NM_NPC, NM_NPC_TALK_RESULT));
            ASSERT_TRUE(sender.Send(deposit) && Talk(sender, POSTMAN) && sender.Send(mail));
        }
        const auto [mailed, stored] = Answers(sender);
        ASSERT_TRUE(mailed && stored) << World(0).Console();
        EXPECT_NE(*mailed == 0, *stored == 0) << "one of the two takes the purse";
        // A deposit is answered before its purse and warehouse rows are written.
        EXPECT_TRUE(WaitUntil([&] { return total() == 5'000; })) << total();
    }
}
