// A trial monster counts each player's skill hits: every hit sends the hitter the trial notice, the fifth files
// his login limit with the member database and starts his count again; others' hits and ordinary monsters count
// nothing.
#include "GameSrv/core/tests/PlayerResultFixture.h"
#include "GameSrv/db/MemberRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/protocol/ChatProtocol.h"
#include "GameSrv/world/monster/Monster.h"

namespace
{
constexpr std::uint32_t HITTER_MEMBER = 501;
constexpr std::uint32_t HITTER = 5001;
constexpr std::uint32_t OTHER_MEMBER = 502;
constexpr std::uint32_t OTHER = 5002;
constexpr std::uint32_t MEADOW_RABBIT = 1001;

class MonsterTrialTest : public PlayerResultTest
{
protected:
    void SetUp() override
    {
        PlayerResultTest::SetUp();
        mHitter = &Join(HITTER_MEMBER, HITTER, u"Hitter", 6000.0f, 6000.0f);
        mOther = &Join(OTHER_MEMBER, OTHER, u"Other", 6100.0f, 6000.0f);
    }

    // A monster made at run time next to the players: spawn kind 1 makes the trial monster.
    cMonster* Spawn(std::uint32_t id, std::uint32_t spawnKind)
    {
        cCSLock lock(mGame->Lock());
        cMonster* monster = mObjects->AddMonster(id, MEADOW_RABBIT, 0, 1, 0);
        EXPECT_NE(monster, nullptr);
        if (monster != nullptr)
            monster->InitSummoned(nullptr, 1, 6050.0f, 6000.0f, 0, 0, 60000, 0, spawnKind);
        return monster;
    }
    // Hits by the character, then the sends of the frame.
    void Hit(cMonster& monster, std::uint32_t characterIdx, std::uint32_t times)
    {
        {
            cCSLock lock(mGame->Lock());
            for (std::uint32_t i = 0; i < times; ++i)
                monster.CountTrialHit({eOBJECTTYPE_PLAYER, characterIdx});
        }
        mGame->SocketManager(TickMs());
    }
    // The speaker's next `count` trial notices all came.
    static void ExpectNotices(Speaker& speaker, std::uint32_t count)
    {
        for (std::uint32_t i = 0; i < count; ++i)
            ASSERT_TRUE(speaker.client->ReadMessage(NM_CHAT, NM_CHAT_TRIAL_NOTICE)) << "notice " << i + 1;
    }

    Speaker* mHitter = nullptr;
    Speaker* mOther = nullptr;
};
} // namespace

TEST_F(MonsterTrialTest, TheFifthHitFilesTheLoginLimitAndStartsTheCountAgain)
{
    cMonster* ordinary = Spawn(900001, 0);
    cMonster* trial = Spawn(900002, 1);
    ASSERT_NE(ordinary, nullptr);
    ASSERT_NE(trial, nullptr);
    ASSERT_EQ(trial->IsTrial(), 1);
    EXPECT_EQ(trial->GetMaxHP(), 9999u);
    // An ordinary monster, and a monster's hits on the trial monster, count nothing (the last read shows no
    // notice came of them).
    Hit(*ordinary, HITTER, 5);
    {
        cCSLock lock(mGame->Lock());
        for (int i = 0; i < 5; ++i)
            trial->CountTrialHit({eOBJECTTYPE_MONSTER, 900001});
    }

    Hit(*trial, HITTER, 4);
    ExpectNotices(*mHitter, 4);
    EXPECT_TRUE(PostsOf(SQL_GAME_PROCESS_MEMBER_LOGIN_LIMIT).empty());
    // Another player's hits are his own count.
    Hit(*trial, OTHER, 1);
    ExpectNotices(*mOther, 1);

    Hit(*trial, HITTER, 1);
    ExpectNotices(*mHitter, 1);
    auto limits = PostsOf(SQL_GAME_PROCESS_MEMBER_LOGIN_LIMIT);
    ASSERT_EQ(limits.size(), 1u);
    const auto limit = RecordOf<sMemberLoginLimitRecord>(limits[0]);
    EXPECT_EQ(limit.flag, 1);
    EXPECT_EQ(limit.memberIdx, static_cast<std::int32_t>(HITTER_MEMBER));
    EXPECT_EQ(limits[0].connection, mHitter->connection);

    // The count starts again: four more hits file nothing, the fifth files again.
    Hit(*trial, HITTER, 4);
    EXPECT_EQ(PostsOf(SQL_GAME_PROCESS_MEMBER_LOGIN_LIMIT).size(), 1u);
    Hit(*trial, HITTER, 1);
    EXPECT_EQ(PostsOf(SQL_GAME_PROCESS_MEMBER_LOGIN_LIMIT).size(), 2u);
    ExpectNotices(*mHitter, 5);
    EXPECT_FALSE(mHitter->client->ReadMessage(NM_CHAT, NM_CHAT_TRIAL_NOTICE));
}
