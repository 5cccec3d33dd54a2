// The guild storage across two channels: A founds a guild and B joins; B moves to the other channel and puts a
// pair of boots and money into the storage there; A, who has the storage open on the first channel, hears of both,
// and takes the boots and part of the money out. The database agrees with what both were told.
#include <chrono>
#include <string>
#include <thread>

#include "GameSrv/core/tests/GuildRunKit.h"
#include "GameSrv/protocol/GuildStorageProtocol.h"
#include "tools/worldclient/MapChangeKit.h"

namespace
{
// The warehouse keeper, who also keeps the guild storage, and a point in reach of it and the guild NPC.
constexpr std::uint32_t STORAGE_NPC = 1003;
constexpr float BETWEEN_X = 6050.0f;
constexpr float BETWEEN_Y = 5750.0f;
constexpr std::int32_t SWIFT_BOOTS = 11201;
constexpr std::uint16_t BAG_SLOT = 40;
constexpr std::uint16_t STORAGE_SLOT = 458;

class GuildStorageRun : public GuildRun
{
protected:
    GuildStorageRun()
    {
        mChannel = 27;
        mOtherChannels = {28};
        mAccountLevels = {{"a", 3}, {"b", 3}};
    }

    static std::int64_t Scalar(const std::string& query)
    {
        cTestConnection gameDb{"NYRA_GAMEDB"};
        EXPECT_TRUE(gameDb.Connected());
        return QueryNumber(gameDb, query);
    }
    static void Exec(const std::string& statement)
    {
        cTestConnection gameDb{"NYRA_GAMEDB"};
        ASSERT_TRUE(gameDb.Connected());
        Execute(gameDb, statement);
    }
    // Both stand in reach of the two NPCs; the founder has the level and money a guild costs, the member boots and
    // money.
    static void Founder(std::int32_t character)
    {
        PlaceCharacter(character, 1, BETWEEN_X, BETWEEN_Y);
        CanFound(character);
    }
    static void Member(std::int32_t character)
    {
        PlaceCharacter(character, 1, BETWEEN_X, BETWEEN_Y);
        Exec("UPDATE TB_CHARACTER SET money = 30000 WHERE character_idx = " + std::to_string(character));
        Exec("INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count) SELECT " +
             std::to_string(character) + ", 0, MIN(idx), " + std::to_string(SWIFT_BOOTS) + ", " +
             std::to_string(BAG_SLOT) + ", 1 FROM TB_ITEM_DEFINE WHERE c11 = " + std::to_string(SWIFT_BOOTS));
    }
    static bool Move2(InWorld& in, std::uint16_t from, std::uint16_t to)
    {
        return Client(in).Send(MsgGuildMove2Req{{NM_NPC, NM_NPC_GUILD_MOVE2_REQ}, STORAGE_NPC, from, to, 1});
    }
    // The storage's list: its money and its records.
    static std::optional<std::pair<std::uint32_t, std::vector<ItemWireRecord>>> OpenStorage(InWorld& in)
    {
        if (!Client(in).Send(MsgGuildSelectReq{{NM_NPC, NM_NPC_GUILD_SELECT_REQ}, STORAGE_NPC, 1}))
            return std::nullopt;
        const auto frame = chat::AwaitFrame(Client(in), NM_NPC, NM_NPC_GUILD_SELECT_RESULT);
        if (!frame || frame->payload.size() < sizeof(MsgGuildSelectResult))
        {
            ADD_FAILURE() << "no storage list: "
                          << (frame ? "refused " + std::to_string(frame->payload.size() >= sizeof(MsgResult)
                                                                      ? frame->payload[2]
                                                                      : -1)
                                    : Client(in).LastError());
            return std::nullopt;
        }
        MsgGuildSelectResult head;
        std::memcpy(&head, frame->payload.data(), sizeof(head));
        std::vector<ItemWireRecord> items(head.count);
        if (frame->payload.size() != sizeof(head) + items.size() * sizeof(ItemWireRecord))
            return std::nullopt;
        if (!items.empty())
            std::memcpy(items.data(), frame->payload.data() + sizeof(head), items.size() * sizeof(ItemWireRecord));
        if (!chat::AwaitFrame(Client(in), NM_NPC, NM_NPC_GUILD_LOG_LIST))
        {
            ADD_FAILURE() << "no guild log: " << Client(in).LastError();
            return std::nullopt;
        }
        const std::uint32_t money = head.guildMoney;
        return std::make_pair(money, items);
    }

    // The mover changes to `channel` once that channel takes players (a closed one answers 4, and the waiting bot
    // keeps its connection alive meanwhile).
    void ChangeChannelWhenOpen(InWorld& mover, std::uint32_t channel, InWorld& waiting)
    {
        constexpr std::uint32_t CHANNEL_CLOSED = 4;
        std::optional<MsgServerMove> move;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!move && std::chrono::steady_clock::now() < until)
        {
            std::uint32_t refusal = 0;
            move = mapchange::ChangeChannel(*mover.bot, channel, &refusal);
            if (move)
                break;
            ASSERT_EQ(refusal, CHANNEL_CLOSED) << mover.bot->LastError();
            ASSERT_TRUE(Client(waiting).KeepAlive()) << Client(waiting).LastError();
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        ASSERT_TRUE(move) << "channel " << channel << " was never offered";
        mover.bot = std::make_unique<cPreGameBot>(mScramble, mover.bot->LoginIdx(), mover.bot->MemberIdx());
        const auto in = mapchange::FollowMove(*mover.bot, *move);
        ASSERT_TRUE(in) << mover.bot->LastError();
        ASSERT_EQ(in->channelNo, channel);
    }

    InWorld a, b;
};
} // namespace

TEST_F(GuildStorageRun, AnItemAndMoneyPutInOnOneChannelAreTakenOutOnTheOther)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    a = EnteredWorld("a", TaggedName(u"Sa"), Channel(0), Founder);
    ASSERT_TRUE(a.bot);
    const std::u16string nameB = TaggedName(u"Sb");
    b = EnteredWorld("b", nameB, Channel(0), Member);
    ASSERT_TRUE(b.bot);
    const std::string A = std::to_string(a.characterIdx);
    const std::string B = std::to_string(b.characterIdx);
    const std::int64_t boots = Scalar("SELECT inventory_idx FROM TB_INVENTORY WHERE character_idx = " + B +
                                      " AND slot = " + std::to_string(BAG_SLOT));

    // A founds the guild and B joins.
    ASSERT_TRUE(Found(a, NewGuildName(u'S')));
    const auto joined = Joined(a, b, nameB);
    ASSERT_TRUE(joined);
    const std::string guild = std::to_string(*joined);

    // A opens the storage: empty.
    ASSERT_TRUE(Client(a).Send(MsgHead{NM_NPC, NM_NPC_CLOSE_REQ}));
    ASSERT_NO_FATAL_FAILURE(TalkTo(a, STORAGE_NPC));
    const auto empty = OpenStorage(a);
    ASSERT_TRUE(empty) << WorldLog(0);
    EXPECT_EQ(empty->first, 0u);
    EXPECT_TRUE(empty->second.empty());

    // B moves to the second channel and puts the boots and 20,000 in there.
    ASSERT_NO_FATAL_FAILURE(ChangeChannelWhenOpen(b, Channel(1), a));
    ASSERT_NO_FATAL_FAILURE(TalkTo(b, STORAGE_NPC));
    ASSERT_TRUE(OpenStorage(b)) << Client(b).LastError();
    ASSERT_TRUE(Move2(b, BAG_SLOT, STORAGE_SLOT));
    const auto putIn = AwaitRecord<MsgGuildMove2Result>(b, NM_NPC, NM_NPC_GUILD_MOVE2_RESULT);
    ASSERT_TRUE(putIn) << Client(b).LastError();
    ASSERT_EQ(putIn->result, 0u);
    EXPECT_EQ(putIn->item.slot, STORAGE_SLOT);
    EXPECT_EQ(putIn->item.itemId, SWIFT_BOOTS);
    ASSERT_TRUE(Client(b).Send(MsgGuildMoneyReq{{NM_NPC, NM_NPC_GUILD_DEPOSIT_REQ}, STORAGE_NPC, 20000}));
    const auto paidIn = AwaitRecord<MsgGuildMoneyResult>(b, NM_NPC, NM_NPC_GUILD_DEPOSIT_RESULT);
    ASSERT_TRUE(paidIn) << Client(b).LastError();
    EXPECT_EQ(paidIn->result, 0u);
    EXPECT_EQ(paidIn->amount, 20000);
    EXPECT_EQ(paidIn->guildMoney, 20000u);
    // A member of grade 6 may not take items out (the storage lets grade 1 only).
    ASSERT_TRUE(Move2(b, STORAGE_SLOT, BAG_SLOT));
    const auto refused = AwaitRecord<MsgResult>(b, NM_NPC, NM_NPC_GUILD_MOVE2_RESULT);
    ASSERT_TRUE(refused) << Client(b).LastError();
    EXPECT_EQ(refused->result, 6u);

    // A, with the storage open on the first channel, hears of both through the link.
    const auto heard = AwaitRecord<MsgGuildMove2Notice>(a, NM_NPC, NM_NPC_GUILD_MOVE2_NOTICE);
    ASSERT_TRUE(heard) << Client(a).LastError();
    EXPECT_EQ(heard->direction, 0);
    EXPECT_EQ(heard->item.idx, boots);
    const auto money = AwaitRecord<MsgGuildStorageMoney>(a, NM_GUILD, NM_GUILD_STORAGE_MONEY);
    ASSERT_TRUE(money) << Client(a).LastError();
    EXPECT_EQ(money->guildMoney, 20000u);

    // A, the master, takes the boots and 5,000 out.
    ASSERT_TRUE(Move2(a, STORAGE_SLOT, BAG_SLOT));
    const auto takenOut = AwaitRecord<MsgGuildMove2Result>(a, NM_NPC, NM_NPC_GUILD_MOVE2_RESULT);
    ASSERT_TRUE(takenOut) << Client(a).LastError();
    ASSERT_EQ(takenOut->result, 0u);
    EXPECT_EQ(takenOut->item.slot, BAG_SLOT);
    ASSERT_TRUE(Client(a).Send(MsgGuildMoneyReq{{NM_NPC, NM_NPC_GUILD_WITHDRAW_REQ}, STORAGE_NPC, 5000}));
    const auto paidOut = AwaitRecord<MsgGuildMoneyResult>(a, NM_NPC, NM_NPC_GUILD_WITHDRAW_RESULT);
    ASSERT_TRUE(paidOut) << Client(a).LastError();
    EXPECT_EQ(paidOut->result, 0u);
    EXPECT_EQ(paidOut->amount, -5000);
    EXPECT_EQ(paidOut->guildMoney, 15000u);

    // The database agrees: the boots are A's, the sums moved once, and the log has the four moves.
    EXPECT_EQ(Scalar("SELECT character_idx FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(boots)),
              a.characterIdx);
    EXPECT_EQ(Scalar("SELECT slot FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(boots)), BAG_SLOT);
    EXPECT_EQ(Scalar("SELECT money FROM TB_GUILD WHERE guild_idx = " + guild), 15000);
    EXPECT_EQ(Scalar("SELECT money FROM TB_CHARACTER WHERE character_idx = " + B), 10000);
    EXPECT_EQ(Scalar("SELECT money FROM TB_CHARACTER WHERE character_idx = " + A), 50000 - 10000 + 5000);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TB_GUILD_LOG WHERE guild_idx = " + guild), 4);
}
