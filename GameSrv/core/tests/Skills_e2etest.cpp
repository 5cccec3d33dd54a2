// A new warrior with skill points learns a skill of the sample content through the real world server: the step is
// confirmed and the database holds the skill and the points left; after logging in again the world server knows the
// skill at that step and its next step is learned.
#include <cstring>
#include <string>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/protocol/SkillProtocol.h"
#include "common/tests/WaitUntil.h"
#include "tools/worldclient/PreGameBot.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
// The sample content's skill that a warrior (job 1000) learns from level 0; its steps cost 4, 9 and 14 points.
constexpr std::uint32_t IRON_SKIN = 104;

class SkillsRun : public WorldProgramsRun
{
protected:
    SkillsRun()
    {
        mChannel = 20;
        mAccountLevels = {{"a", 3}};
    }

    static void GivePoints(std::int32_t character, int points)
    {
        cTestConnection gameDb{"NYRA_GAMEDB"};
        ASSERT_TRUE(gameDb.Connected());
        const std::string update = "UPDATE TB_CHARACTER SET skill_point = " + std::to_string(points) +
                                   " WHERE character_idx = " + std::to_string(character);
        cSQLStatement& s = gameDb.Statement();
        s.Reset();
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)update.c_str(), SQL_NTS)));
        s.Reset();
    }

    // The code of the next learn refusal; -1 when none came.
    static long long Refusal(cWorldClient& client)
    {
        const auto frame = chat::AwaitFrame(client, NM_SKILL, NM_SKILL_ADD_FAIL);
        const auto reply = frame ? RecordAt<MsgResult>(*frame, 0) : std::nullopt;
        return reply ? static_cast<long long>(reply->result) : -1;
    }
    static bool Learned(cWorldClient& client, std::uint32_t skillIdx)
    {
        const auto frame = chat::AwaitFrame(client, NM_SKILL, NM_SKILL_ADD_ACK);
        const auto reply = frame ? RecordAt<MsgSkillAdded>(*frame, 0) : std::nullopt;
        return reply && reply->skillIdx == skillIdx;
    }
    static int Stored(cTestConnection& db, std::int32_t character, const std::string& condition)
    {
        return QueryRows(db, "SELECT 1 FROM TB_CHARACTER_SKILL s JOIN TB_CHARACTER c USING (character_idx) WHERE "
                             "character_idx = " + std::to_string(character) + " AND skill_idx = " +
                                 std::to_string(IRON_SKIN) + " AND " + condition);
    }

    // The skill points left of the next skill-point notice; -1 when none came.
    static int PointsShown(cWorldClient& client)
    {
        const auto frame = chat::AwaitFrame(client, NM_PLAYER, NM_PLAYER_SKILL_POINT);
        const auto notice = frame ? RecordAt<MsgSkillPoint>(*frame, 0) : std::nullopt;
        return notice ? notice->skillPoints : -1;
    }
};
} // namespace

TEST_F(SkillsRun, ASkillLearnedWithItsPointsIsStoredAndKnownAfterALogin)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld in = EnteredWorld("a", TaggedName(u"Sk"), mChannel, [](std::int32_t c) { GivePoints(c, 20); });
    ASSERT_TRUE(in.bot) << world.Console();
    cWorldClient& client = in.bot->Client();

    // Step 1 before step 0 is refused; step 0 costs 4 of the 20 points.
    ASSERT_TRUE(client.Send(MsgSkillAdd{{NM_SKILL, NM_SKILL_ADD_REQ}, IRON_SKIN, 1}));
    EXPECT_EQ(Refusal(client), 103) << world.Console();
    ASSERT_TRUE(client.Send(MsgSkillAdd{{NM_SKILL, NM_SKILL_ADD_REQ}, IRON_SKIN, 0}));
    ASSERT_TRUE(Learned(client, IRON_SKIN)) << world.Console();
    EXPECT_EQ(PointsShown(client), 16);

    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    EXPECT_EQ(Stored(gameDb, in.characterIdx, "s.level = 1 AND c.skill_point = 16"), 1);

    // After a new login the skill is known at step 0: step 0 again is refused, step 1 (9 points) is learned.
    client.Frames().Disconnect();
    const std::string saved = "SELECT 1 FROM TB_SHORTCUT WHERE character_idx = " + std::to_string(in.characterIdx);
    ASSERT_TRUE(WaitUntil([&] { return QueryRows(gameDb, saved) == 1; })) << world.Console();
    InWorld again = ReEntered("a", in.characterIdx);
    ASSERT_TRUE(again.bot) << world.Console();
    cWorldClient& back = again.bot->Client();
    ASSERT_TRUE(back.Send(MsgSkillAdd{{NM_SKILL, NM_SKILL_ADD_REQ}, IRON_SKIN, 0}));
    EXPECT_EQ(Refusal(back), 103) << world.Console();
    ASSERT_TRUE(back.Send(MsgSkillAdd{{NM_SKILL, NM_SKILL_ADD_REQ}, IRON_SKIN, 1}));
    ASSERT_TRUE(Learned(back, IRON_SKIN)) << world.Console();
    EXPECT_EQ(PointsShown(back), 7);
    EXPECT_EQ(Stored(gameDb, in.characterIdx, "s.level = 2 AND c.skill_point = 7"), 1);
    back.Frames().Disconnect();
}
