// A paid influence outlives a login through the real world server: the game master gives it to himself, it is
// stored at once, the logout stores what is left of it under the same row, and the next selection restores it and
// lists it with the time the database holds.
#include <string>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/protocol/InfluenceProtocol.h"
#include "common/tests/WaitUntil.h"
#include "tools/worldclient/PreGameBot.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
// The sample content's paid influence, lasting an hour.
constexpr std::uint32_t MERCHANT_FAVOUR = 20;
constexpr std::uint32_t FAVOUR_MS = 3'600'000;

class InfluencesRun : public WorldProgramsRun
{
protected:
    InfluencesRun()
    {
        mChannel = 10;
        mAccountLevels = {{"g", 1}};
    }

    static std::string Rows(std::int32_t character, const std::string& condition)
    {
        return "SELECT 1 FROM TB_CHARACTER_INFLUENCE WHERE character_idx = " + std::to_string(character) +
               " AND influence_idx = " + std::to_string(MERCHANT_FAVOUR) + " AND " + condition;
    }
    static long long Stored(cTestConnection& db, std::int32_t character, const std::string& column)
    {
        return QueryNumber(db, "SELECT " + column + " FROM TB_CHARACTER_INFLUENCE WHERE character_idx = " +
                                   std::to_string(character) + " AND influence_idx = " +
                                   std::to_string(MERCHANT_FAVOUR));
    }
};
} // namespace

TEST_F(InfluencesRun, APaidInfluenceIsBackAfterALoginWithTheTimeTheDatabaseHolds)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    InWorld gm = EnteredWorld("g", TaggedName(u"If"), mChannel);
    ASSERT_TRUE(gm.bot) << world.Console();
    cWorldClient& client = gm.bot->Client();
    EXPECT_TRUE(gm.bot->Influences().empty());

    // An unknown influence is refused; the paid one is given and announced.
    const auto give = [&](std::uint32_t influence) {
        return client.Send(MsgCheatInfluenceReq{{NM_CHEAT, NM_CHEAT_INFLUENCE},
                                                static_cast<std::uint32_t>(gm.characterIdx), influence});
    };
    ASSERT_TRUE(give(99'999));
    const auto refused = chat::AwaitFrame(client, NM_CHEAT, NM_CHEAT_INFLUENCE_FAIL);
    const auto code = refused ? RecordAt<MsgResult>(*refused, 0) : std::nullopt;
    ASSERT_TRUE(code) << world.Console();
    EXPECT_EQ(code->result, 1u);
    ASSERT_TRUE(give(MERCHANT_FAVOUR));
    const auto added = chat::AwaitFrame(client, NM_CHEAT, NM_CHEAT_INFLUENCE_ADDED);
    const auto notice = added ? RecordAt<MsgCheatInfluenceAdded>(*added, 0) : std::nullopt;
    ASSERT_TRUE(notice) << world.Console();
    EXPECT_EQ(notice->influenceIdx, MERCHANT_FAVOUR);

    // A paid influence is stored the moment it is added.
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    ASSERT_TRUE(WaitUntil([&] { return QueryRows(gameDb, Rows(gm.characterIdx, "IS_DEL = 0")) == 1; }))
        << world.Console();
    const long long row = Stored(gameDb, gm.characterIdx, "influence_row");
    EXPECT_EQ(Stored(gameDb, gm.characterIdx, "remain_ms"), FAVOUR_MS);

    // The logout stores what is left of it under the same row; the shortcut bar is saved after it.
    client.Frames().Disconnect();
    const std::string saved = "SELECT 1 FROM TB_SHORTCUT WHERE character_idx = " + std::to_string(gm.characterIdx);
    ASSERT_TRUE(WaitUntil([&] { return QueryRows(gameDb, saved) == 1; })) << world.Console();
    EXPECT_EQ(QueryRows(gameDb, Rows(gm.characterIdx, "IS_DEL = 0")), 1);
    EXPECT_EQ(QueryRows(gameDb, Rows(gm.characterIdx, "1 = 1")), 1);
    EXPECT_EQ(Stored(gameDb, gm.characterIdx, "influence_row"), row);
    const long long left = Stored(gameDb, gm.characterIdx, "remain_ms");
    // What the logout stored is what was left of it then.
    EXPECT_GT(left, 0);
    EXPECT_LT(left, FAVOUR_MS);

    // At the next selection it is the character's again, listed with exactly that time.
    InWorld again = ReEntered("g", gm.characterIdx);
    ASSERT_TRUE(again.bot) << world.Console();
    const std::vector<InfluenceListEntry>& listed = again.bot->Influences();
    ASSERT_EQ(listed.size(), 1u) << world.Console();
    EXPECT_EQ(listed[0].influenceIdx, MERCHANT_FAVOUR);
    EXPECT_NE(listed[0].uniqueIdx, 0u);
    EXPECT_EQ(listed[0].realTime, 0);
    EXPECT_EQ(static_cast<long long>(listed[0].remainTime), left);
    again.bot->Client().Frames().Disconnect();
}
