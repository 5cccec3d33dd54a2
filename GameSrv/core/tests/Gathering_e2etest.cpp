// Gathering through the real programs: two bots gather at one herb patch; the first to start takes it (money and
// the herb, stored once in the database, for him alone), the other fails, and the patch comes back after its
// group's delay, where a gatherer's cancel is shown to the other.
#include <map>
#include <optional>
#include <utility>
#include <string>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/GatheringProtocol.h"
#include "GameSrv/protocol/ItemPickProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "common/tests/WaitUntil.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
// The sample herb patch (5,000 ms) yields one herb and 10 to 30 money.
constexpr std::uint32_t HERB = 1;
constexpr std::int32_t HERB_ITEM = 30001;
constexpr std::int64_t LEAST_MONEY = 10, MOST_MONEY = 30;
constexpr float POINT_X = 13500.0f, POINT_Y = 13500.0f;

class GatheringRun : public WorldProgramsRun
{
protected:
    GatheringRun()
    {
        mChannel = 30;
        mAccountLevels = {{"a", 3}, {"b", 3}};
        // Map 1's first group: the one patch, placed a second after the start and a second after it is used up.
        mContentFiles["gatheringregen1_0.txt"] = "1\t1000\t0\n{\n\t1\t13500\t13500\t0\t1\n}\n";
    }

    InWorld Enter(const std::string& suffix, const std::u16string& name, float y)
    {
        return EnteredWorld(suffix, TaggedName(name), mChannel,
                            [&](std::int32_t character) { PlaceCharacter(character, 1, POINT_X, y); });
    }

    // The patch as it is placed (NM_GATHERING 0) or comes into sight (10): its object id.
    static std::optional<std::uint32_t> PatchInSight(cWorldClient& client)
    {
        for (;;)
        {
            const auto frame = client.Read();
            if (!frame)
                return std::nullopt;
            const auto appear = RecordAt<MsgGatheringAppear>(*frame, 0);
            if (appear && appear->head.category == NM_GATHERING &&
                (appear->head.protocol == NM_GATHERING_APPEAR || appear->head.protocol == NM_GATHERING_SIGHT) &&
                appear->gatheringIdx == HERB && appear->x == POINT_X && appear->y == POINT_Y)
                return std::uint32_t{appear->objectId};
        }
    }

    static std::optional<std::uint32_t> Started(cWorldClient& client, std::uint32_t pointId)
    {
        if (!client.Send(MsgGatheringStartReq{{NM_GATHERING, NM_GATHERING_START_REQ}, pointId}))
            return std::nullopt;
        const auto frame = chat::AwaitFrame(client, NM_GATHERING, NM_GATHERING_START_RESULT);
        const auto reply = frame ? RecordAt<MsgResult>(*frame, 0) : std::nullopt;
        if (!reply)
            return std::nullopt;
        const std::uint32_t code = reply->result;
        return code;
    }

    // The frames read up to the first of (category, protocol), the last of each kind kept; false when it did not
    // come.
    static bool Until(cWorldClient& client, std::uint8_t category, std::uint8_t protocol,
                      std::map<std::pair<std::uint8_t, std::uint8_t>, ReceivedFrame>& frames)
    {
        for (;;)
        {
            auto frame = client.Read();
            if (!frame)
                return false;
            if (frame->payload.size() < 2)
                continue;
            const std::pair<std::uint8_t, std::uint8_t> kind{static_cast<std::uint8_t>(frame->payload[0]),
                                                             static_cast<std::uint8_t>(frame->payload[1])};
            frames[kind] = std::move(*frame);
            if (kind == std::pair{category, protocol})
                return true;
        }
    }
    template <class Kind>
    static std::optional<Kind> Seen(const std::map<std::pair<std::uint8_t, std::uint8_t>, ReceivedFrame>& frames,
                                        std::uint8_t category, std::uint8_t protocol)
    {
        const auto found = frames.find({category, protocol});
        return found != frames.end() ? RecordAt<Kind>(found->second, 0) : std::nullopt;
    }

    static std::string HerbRows(std::int32_t character, const char* what)
    {
        return std::string("SELECT ") + what + " FROM TB_INVENTORY WHERE character_idx = " +
               std::to_string(character) + " AND item_id = " + std::to_string(HERB_ITEM);
    }
};
} // namespace

TEST_F(GatheringRun, TheFirstGathererTakesThePatchWhichComesBack)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld first = Enter("a", u"Ga", POINT_Y + 100.0f);
    ASSERT_TRUE(first.bot) << world.Console();
    InWorld second = Enter("b", u"Gb", POINT_Y - 100.0f);
    ASSERT_TRUE(second.bot) << world.Console();
    cWorldClient& a = first.bot->Client();
    cWorldClient& b = second.bot->Client();
    const auto idxA = static_cast<std::uint32_t>(first.characterIdx);
    const auto idxB = static_cast<std::uint32_t>(second.characterIdx);
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    const std::string moneyA = "SELECT money FROM TB_CHARACTER WHERE character_idx = " + std::to_string(idxA);
    const long long moneyBefore = QueryNumber(gameDb, moneyA);

    const auto patch = PatchInSight(a);
    ASSERT_TRUE(patch) << a.LastError() << world.Console();
    ASSERT_EQ(PatchInSight(b), patch);

    // The first starts, the other sees him at it and starts after him.
    ASSERT_EQ(Started(a, *patch), 0u) << world.Console();
    const auto seen = chat::AwaitFrame(b, NM_GATHERING, NM_GATHERING_STARTED);
    ASSERT_TRUE(seen) << world.Console();
    EXPECT_EQ(std::uint32_t{RecordAt<MsgGatheringStarted>(*seen, 0)->characterIdx}, idxA);
    EXPECT_EQ(std::uint32_t{RecordAt<MsgGatheringStarted>(*seen, 0)->objectId}, *patch);
    ASSERT_EQ(Started(b, *patch), 0u) << world.Console();

    // The first is done first: he wins, the other fails, both see the patch go.
    std::map<std::pair<std::uint8_t, std::uint8_t>, ReceivedFrame> framesA, framesB;
    ASSERT_TRUE(Until(a, NM_GATHERING, NM_GATHERING_REMOVE, framesA)) << world.Console();
    ASSERT_TRUE(Until(b, NM_GATHERING, NM_GATHERING_REMOVE, framesB)) << world.Console();
    for (auto* frames : {&framesA, &framesB})
    {
        const auto won = Seen<MsgGatheringEnd>(*frames, NM_GATHERING, NM_GATHERING_WON);
        ASSERT_TRUE(won);
        EXPECT_EQ(std::uint32_t{won->characterIdx}, idxA);
        const auto lost = Seen<MsgGatheringEnd>(*frames, NM_GATHERING, NM_GATHERING_LOST);
        ASSERT_TRUE(lost);
        EXPECT_EQ(std::uint32_t{lost->characterIdx}, idxB);
        const auto gone = Seen<MsgGatheringId>(*frames, NM_GATHERING, NM_GATHERING_REMOVE);
        ASSERT_TRUE(gone);
        EXPECT_EQ(std::uint32_t{gone->objectId}, *patch);
    }
    EXPECT_FALSE(framesB.contains({NM_ITEM, NM_ITEM_GATHERED})) << "the loser gets no loot";

    // His yield: the money, and the herb as loot he picks at once and takes into the bag.
    if (!framesA.contains({NM_PLAYER, NM_PLAYER_MONEY}))
    {
        ASSERT_TRUE(Until(a, NM_PLAYER, NM_PLAYER_MONEY, framesA)) << world.Console();
    }
    const std::int32_t amount = Seen<MsgMoneyNotice>(framesA, NM_PLAYER, NM_PLAYER_MONEY)->amount;
    EXPECT_GE(amount, LEAST_MONEY);
    EXPECT_LE(amount, MOST_MONEY);
    if (!framesA.contains({NM_ITEM, NM_ITEM_GATHERED}))
    {
        ASSERT_TRUE(Until(a, NM_ITEM, NM_ITEM_GATHERED, framesA)) << world.Console();
    }
    const ReceivedFrame& loot = framesA.at({NM_ITEM, NM_ITEM_GATHERED});
    ASSERT_EQ(int{RecordAt<MsgItemGathered>(loot, 0)->count}, 1);
    const auto herb = RecordAt<ItemContent>(loot, sizeof(MsgItemGathered));
    ASSERT_TRUE(herb);
    EXPECT_EQ(std::uint32_t{herb->itemId}, static_cast<std::uint32_t>(HERB_ITEM));
    EXPECT_EQ(int{herb->count}, 1);
    ASSERT_TRUE(a.Send(MsgItemGetReq{{NM_ITEM, NM_ITEM_GET_REQ}, ITEM_GET_ALL}));
    const auto taken = chat::AwaitFrame(a, NM_ITEM, NM_ITEM_GET_RESULT);
    ASSERT_TRUE(taken) << world.Console();
    EXPECT_EQ(std::uint32_t{RecordAt<MsgItemGetResult>(*taken, 0)->result}, 0u);

    // Stored once, for him alone; his money too.
    EXPECT_TRUE(logtest::WaitUntil([&] { return QueryNumber(gameDb, moneyA) == moneyBefore + amount; }))
        << world.Console();
    EXPECT_EQ(QueryNumber(gameDb, HerbRows(first.characterIdx, "COUNT(*)")), 1);
    EXPECT_EQ(QueryNumber(gameDb, HerbRows(first.characterIdx, "SUM(item_count)")), 1);
    EXPECT_EQ(QueryNumber(gameDb, HerbRows(second.characterIdx, "COUNT(*)")), 0);

    // The patch comes back after its group's second; a gatherer's cancel is told to him and shown to the other.
    const auto again = PatchInSight(b);
    ASSERT_TRUE(again) << world.Console();
    ASSERT_EQ(Started(b, *again), 0u) << world.Console();
    ASSERT_TRUE(b.Send(MsgHead{NM_GATHERING, NM_GATHERING_CANCEL_REQ}));
    EXPECT_TRUE(chat::AwaitFrame(b, NM_GATHERING, NM_GATHERING_CANCELLED)) << world.Console();
    const auto stopped = chat::AwaitFrame(a, NM_GATHERING, NM_GATHERING_STOPPED);
    ASSERT_TRUE(stopped) << world.Console();
    EXPECT_EQ(std::uint32_t{RecordAt<MsgGatheringPlayer>(*stopped, 0)->characterIdx}, idxB);
}
