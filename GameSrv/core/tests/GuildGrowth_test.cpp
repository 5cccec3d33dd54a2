// Guild growth: the experience gains with their minimum, levels through the level table (two thresholds at once
// give two levels and one grant of two points), the finance share under its cap, the stored level-up and points
// applied only where newer, and the periodic notices and saves.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/tests/CapturePool.h"
#include "GameSrv/data/GuildScript.h"
#include "GameSrv/db/GuildRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/social/GuildGrowth.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/social/GuildSync.h"

namespace
{
// Levels 1 to 3 of a table: 1,000, 3,000 and 6,000 to leave them; the divisor 1,000 at level 1.
const std::map<std::int8_t, GuildManageRecord> LEVELS = {
    {1, {1, 1000, 50, 1000.0f, 10.0f, 5.0f}},
    {2, {2, 3000, 60, 100.0f, 12.0f, 10.0f}},
    {3, {3, 6000, 70, 120.0f, 14.0f, 20.0f}},
};
// Looks a level up in the table above and gives null for a level it lacks, which is how the growth
// code learns that the table ends. The map lives as long as the program, so the pointer stays
// good.
const GuildManageRecord* Level(std::int8_t level)
{
    const auto found = LEVELS.find(level);
    return found == LEVELS.end() ? nullptr : &found->second;
}

TEST(GuildGrowthRules, GainsHaveTheirMinimumAndTheirFactors)
{
    // Without a bonus the gain is the experience over the divisor: 2,500 / 1,000 = 2.5 gives 2.
    // The last row must come through unchanged, which a float could not do, as it would round
    // 4,294,967,295 up by one.
    const struct
    {
        std::uint32_t exp, bonus;
        float party, divisor;
        std::uint32_t gain;
    } cases[] = {
        {1, 0, 0.0f, 1000.0f, 1},         // at least 1
        {0, 0, 0.0f, 1000.0f, 1},
        {2500, 0, 0.0f, 1000.0f, 2},      // truncated
        {1000, 50, 2.0f, 100.0f, 20},     // 1,000 + 1,000 x (50 x 2) / 100
        {4294967295u, 0, 0.0f, 1.0f, 4294967295u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GuildExpGain(c.exp, c.bonus, c.party, c.divisor), c.gain) << c.exp << ' ' << c.divisor;
    // 50 / 1,000 x 10 = 0.5 is lifted to the minimum of 1; 600 / 100 x 12 gives 72.
    EXPECT_EQ(GuildDayCheckGain(50, 1000.0f, 10.0f), 1u);
    EXPECT_EQ(GuildDayCheckGain(600, 100.0f, 12.0f), 72u);
}

TEST(GuildGrowthRules, EachThresholdCrossedIsOneLevel)
{
    // Reaching a threshold exactly is enough: 999 + 1 leaves level 1 with 0 over. In the third row
    // 900 + 3,200 = 4,100, less 1,000 and 3,000, leaves 100. In the last row 9,500 - 3,000 = 6,500
    // would also pass level 3, but without a level 4 it is kept whole.
    const struct
    {
        std::int8_t level;
        std::uint32_t exp, gain;
        std::uint32_t newExp;
        std::int8_t levels;
        bool past;
    } cases[] = {
        {1, 0, 999, 999, 0, false},
        {1, 999, 1, 0, 1, false},
        {1, 900, 3200, 100, 2, false},   // 1,000 and 3,000 at once
        {3, 5000, 2000, 7000, 0, true},  // no level 4 in the table: the experience waits
        {2, 0, 9500, 6500, 1, true},
    };
    for (const auto& c : cases)
    {
        const GuildGrowthStep step = GrowGuild(c.level, c.exp, c.gain, Level);
        EXPECT_EQ(step.exp, c.newExp) << int(c.level) << ' ' << c.gain;
        // The number of levels gained, not the level reached.
        EXPECT_EQ(step.levels, c.levels) << int(c.level) << ' ' << c.gain;
        EXPECT_EQ(step.pastTable, c.past) << int(c.level) << ' ' << c.gain;
    }
}

TEST(GuildGrowthRules, TheFinanceShareStopsAtThreeBillion)
{
    // The share is the rate in percent of the money, cut to the room below the cap. In the third
    // row 10 % of 1,000,000 is 100,000, but 2,999,999,000 leaves room for 1,000.
    const struct
    {
        std::uint32_t finance, money;
        float rate;
        std::uint32_t share;
    } cases[] = {
        {0, 1000, 5.0f, 50},
        {0, 19, 5.0f, 0},                          // truncated to nothing
        {2999999000u, 1000000, 10.0f, 1000},       // cut to the cap
        {3000000000u, 1000000, 10.0f, 0},
        {0, 4294967295u, 100.0f, 3000000000u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GuildFinanceShare(c.finance, c.money, c.rate), c.share) << c.finance << ' ' << c.money;
}

// Runs a guild manager against capturing pools: what it would store is read back from
// mGame.mPosts, what it would tell the other channels from mSyncs. The tests play the database by
// calling the result methods themselves.
class GuildGrowthTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mMember.Startup("NYRA_NONE", "nobody", "none", 0, SQL_REQUEST_BUFFER));
        ASSERT_TRUE(mGame.Startup("NYRA_NONE", "nobody", "none", 0, SQL_REQUEST_BUFFER));
        mWorld.SetSQLPools(&mMember, &mGame);
        // The world's time is mNow, so a test moves the clock by assigning to it.
        mWorld.SetGameClock({[this] { return mNow; }, [](std::uint32_t) {}});
        mGuilds.SetLevelTable(Level);
        // The bytes are copied, so the tests can read a body after the call that sent it.
        mGuilds.SetSyncSink([this](const void* body, std::size_t length) {
            mSyncs.emplace_back(static_cast<const char*>(body), length);
            return true;
        });
        // Guild 7 starts at level 1 with no experience, points or finance; guild 8, used
        // throughout, does not exist.
        sGuildInfo row{};
        row.guildIdx = 7;
        row.level = 1;
        row.masterIdx = 10;
        ASSERT_TRUE(mGuilds.AddLoadedGuild(row, 0));
        mGuild = mGuilds.FindGuild(7);
    }

    // Counts over the whole test so far, by the request code each post carries in iParam.
    std::size_t Posts(std::uint32_t code) const
    {
        std::size_t count = 0;
        for (const auto& post : mGame.mPosts)
            count += post.context->iParam == code;
        return count;
    }
    // Searches from the newest post backwards. The buffer is reinterpreted unchecked, so Record
    // must be the type that belongs to the code. Throws when nothing was posted under it.
    template <class Record>
    const Record& Last(std::uint32_t code) const
    {
        for (auto post = mGame.mPosts.rbegin(); post != mGame.mPosts.rend(); ++post)
            if (post->context->iParam == code)
                return *reinterpret_cast<const Record*>(post->context->buffer);
        throw std::runtime_error("no post");
    }
    std::size_t Syncs(std::uint8_t protocol) const
    {
        std::size_t count = 0;
        // The second byte of a sync body is its protocol.
        for (const auto& body : mSyncs)
            count += static_cast<std::uint8_t>(body[1]) == protocol;
        return count;
    }

    // The pools are declared before mWorld, which is given their addresses, and so are destroyed
    // after it.
    cCapturePool mMember{"cSQLAccount"};
    cCapturePool mGame{"cSQLGame"};
    cGameProcess mWorld{1, 1, "127.0.0.1"};
    cGuildManager mGuilds;
    cGuild* mGuild = nullptr;
    std::uint64_t mNow = 0;
    std::vector<std::string> mSyncs;
};

TEST_F(GuildGrowthTest, TwoThresholdsAtOnceStoreTwoLevelsWithTwoPoints)
{
    mGuild->Info().exp = 900;
    // This gain is not divided: 900 + 3,200 passes 1,000 and 3,000 and leaves 100. Both levels go
    // out in one record holding the final level and the points for both.
    mGuilds.UpdateGuildExpByInfluence(7, 3200);
    EXPECT_EQ(mGuild->Info().level, 3);
    EXPECT_EQ(mGuild->Info().exp, 100u);
    ASSERT_EQ(Posts(SQL_GAME_PROCESS_GUILD_LEVELUP), 1u);
    const auto& record = Last<sGuildLevelUpRecord>(SQL_GAME_PROCESS_GUILD_LEVELUP);
    EXPECT_EQ(record.guildIdx, 7);
    EXPECT_EQ(record.level, 3);
    EXPECT_EQ(record.exp, 100u);
    EXPECT_EQ(record.granted, 2u);
    EXPECT_EQ(record.byGm, 0);
    // The level-up record carries the experience already, and the guild is not marked for the
    // periodic notice as well.
    EXPECT_FALSE(mGuild->mExpChanged);
}

TEST_F(GuildGrowthTest, ASoloGainOfOneStillGivesOneAndMarksTheGuild)
{
    mGuilds.UpdateGuildExp(7, 1, 0.0f);
    EXPECT_EQ(mGuild->Info().exp, 1u);
    EXPECT_TRUE(mGuild->mExpChanged);
    EXPECT_EQ(Posts(SQL_GAME_PROCESS_GUILD_LEVELUP), 0u);
    // A beginner guild and an unknown guild do not grow.
    mGuild->Info().kind = GUILD_KIND_BEGINNER;
    // At the divisor of 1,000 this would add 5 if the guild were allowed to grow.
    mGuilds.UpdateGuildExp(7, 5000, 0.0f);
    mGuilds.UpdateGuildExp(8, 5000, 0.0f);
    EXPECT_EQ(mGuild->Info().exp, 1u);
    // A beginner guild's day check still answers true; an unknown guild gives false.
    EXPECT_TRUE(mGuilds.UpdateGuildExpDayCheck(7, 1));
    EXPECT_FALSE(mGuilds.UpdateGuildExpDayCheck(8, 1));
}

TEST_F(GuildGrowthTest, ADayCheckGivesTheMembersLevelExperienceAndAMissingLevelNone)
{
    EXPECT_TRUE(mGuilds.UpdateGuildExpDayCheck(7, 2)); // 60 / 1,000 x 10: the minimum 1
    EXPECT_EQ(mGuild->Info().exp, 1u);
    // The divisor and factor come from the guild's level, the 70 from the member's level 3. 8.4 is
    // truncated to 8 and added to the 1 already there.
    mGuild->Info().level = 2;
    EXPECT_TRUE(mGuilds.UpdateGuildExpDayCheck(7, 3)); // 70 / 100 x 12 = 8.4
    EXPECT_EQ(mGuild->Info().exp, 9u);
    EXPECT_FALSE(mGuilds.UpdateGuildExpDayCheck(7, 50));
    EXPECT_EQ(mGuild->Info().exp, 9u);
}

TEST_F(GuildGrowthTest, AGameMastersRaiseStoresTheLevelOrRefusesWithItsCode)
{
    // Some experience to begin with, so that the raise can be seen to drop it to 0.
    mGuild->Info().exp = 700;
    EXPECT_EQ(mGuilds.CheatGuildLevelUp(7, 0), eCheatGuildLevel::Refused);
    EXPECT_EQ(mGuilds.CheatGuildLevelUp(8, 1), eCheatGuildLevel::NoGuild);
    EXPECT_EQ(mGuilds.CheatGuildLevelUp(7, 3), eCheatGuildLevel::PastTop); // no level 4 in the table
    // The sum has to be made in a wider type: in one byte 1 + 255 would wrap to 0 and miss the end
    // of the table.
    EXPECT_EQ(mGuilds.CheatGuildLevelUp(7, 255), eCheatGuildLevel::PastTop);
    EXPECT_EQ(Posts(SQL_GAME_PROCESS_GUILD_LEVELUP), 0u);
    EXPECT_EQ(mGuild->Info().level, 1);

    EXPECT_EQ(mGuilds.CheatGuildLevelUp(7, 2), eCheatGuildLevel::Done);
    EXPECT_EQ(mGuild->Info().level, 3);
    EXPECT_EQ(mGuild->Info().exp, 0u);
    const auto& record = Last<sGuildLevelUpRecord>(SQL_GAME_PROCESS_GUILD_LEVELUP);
    EXPECT_EQ(record.level, 3);
    EXPECT_EQ(record.byGm, 1);

    mGuild->Info().kind = GUILD_KIND_BEGINNER;
    // The guild is at level 3 now, so one more level would be past the top too; the answer shows
    // that the kind is checked first.
    EXPECT_EQ(mGuilds.CheatGuildLevelUp(7, 1), eCheatGuildLevel::Beginner);
}

// Newer means a higher level, or the same level with more experience. Level 2 with 900 is
// therefore older than level 3 with 500, and 501 at level 3 is newer. The points are taken in both
// cases and the sync goes out.
TEST_F(GuildGrowthTest, AStoredLevelUpIsTakenOnlyWhenNewerButItsPointsAlways)
{
    mGuild->Info().level = 3;
    mGuild->Info().exp = 500;
    sGuildLevelUpRecord record{};
    record.guildIdx = 7;
    record.level = 2;
    record.exp = 900;
    record.granted = 2;
    record.remainPoint = 8;
    record.totalPoint = 12;
    mGuilds.LevelupResult(record, true);
    EXPECT_EQ(mGuild->Info().level, 3);
    EXPECT_EQ(mGuild->Info().exp, 500u);
    EXPECT_EQ(mGuild->Info().remainPoint, 8u);
    EXPECT_EQ(mGuild->Info().totalPoint, 12u);
    EXPECT_EQ(Syncs(GUILD_SYNC_LEVELUP), 1u);

    record.level = 3;
    record.exp = 501;
    mGuilds.LevelupResult(record, true);
    EXPECT_EQ(mGuild->Info().exp, 501u);
    // A refusal or a failed call changes nothing and tells no one.
    record.exp = 900;
    // These values would be taken if the record were accepted, so their absence shows that the
    // refusal and the failed call were each respected.
    record.remainPoint = 99;
    record.result = 1;
    mGuilds.LevelupResult(record, true);
    record.result = 0;
    mGuilds.LevelupResult(record, false);
    EXPECT_EQ(mGuild->Info().exp, 501u);
    EXPECT_EQ(mGuild->Info().remainPoint, 8u);
    EXPECT_EQ(Syncs(GUILD_SYNC_LEVELUP), 2u);
}

TEST_F(GuildGrowthTest, PointsAreStoredThenTakenAndMirrored)
{
    // The event merely posts the request; the guild's points change when the answer comes.
    EXPECT_TRUE(mGuilds.PostServerEvent(10, 7, 5));
    const auto& posted = Last<sGuildPointAddRecord>(SQL_GAME_PROCESS_GUILD_POINT_ADD);
    EXPECT_EQ(posted.characterIdx, 10u);
    EXPECT_EQ(posted.added, 5u);
    EXPECT_FALSE(mGuilds.PostServerEvent(10, 8, 5));
    mGuild->Info().kind = GUILD_KIND_BEGINNER;
    EXPECT_FALSE(mGuilds.PostServerEvent(10, 7, 5));
    EXPECT_EQ(Posts(SQL_GAME_PROCESS_GUILD_POINT_ADD), 1u);

    // The answer holds 15 points remaining and 25 in total. It is taken although the guild has
    // been made a beginner guild meanwhile.
    sGuildPointAddRecord answer{10, 7, 5, 15, 25, 0};
    mGuilds.PointAddResult(answer, true);
    EXPECT_EQ(mGuild->Info().remainPoint, 15u);
    EXPECT_EQ(mGuild->Info().totalPoint, 25u);
    ASSERT_EQ(Syncs(GUILD_SYNC_POINT_ADD), 1u);
    answer.result = 1;
    // A refused answer must not overwrite the 15 points with this 0.
    answer.remainPoint = 0;
    mGuilds.PointAddResult(answer, true);
    EXPECT_EQ(mGuild->Info().remainPoint, 15u);
}

TEST_F(GuildGrowthTest, AMoneyGainPostsTheFinanceShareOfTheGuildsLevel)
{
    // Leaves room for 1,000 below the cap, so 20 % of 100,000, which is 20,000, is cut to 1,000.
    mGuild->Info().finance = 2999999000u;
    const struct
    {
        std::uint32_t guild;
        std::int8_t level;
        std::uint8_t kind;
        std::uint32_t money;
        std::uint32_t share; // 0: nothing posted
    } cases[] = {
        {7, 1, 0, 1000, 50},          // 5 %
        {7, 3, 0, 1000, 200},         // 20 %
        {7, 3, 0, 100000, 1000},      // cut so that the finance stays at the cap
        {7, 1, 0, 19, 0},             // a share of nothing
        {7, 4, 0, 1000, 0},           // no table record for the level
        {7, 1, GUILD_KIND_BEGINNER, 1000, 0},
        {8, 1, 0, 1000, 0},           // unknown guild
    };
    for (const auto& c : cases)
    {
        mGuild->Info().level = c.level;
        mGuild->Info().kind = c.kind;
        // Posts pile up over the rows, so each row is measured against the count before it; the
        // comparison adds 1 when a share is expected and 0 otherwise.
        const std::size_t before = Posts(SQL_GAME_PROCESS_GUILD_FINANCE);
        mGuilds.UpdateGuildFinance(c.guild, c.money);
        ASSERT_EQ(Posts(SQL_GAME_PROCESS_GUILD_FINANCE), before + (c.share != 0)) << c.money << ' ' << int(c.level);
        if (c.share != 0)
        {
            const auto& posted = Last<sGuildFinanceRecord>(SQL_GAME_PROCESS_GUILD_FINANCE);
            EXPECT_EQ(posted.guildIdx, 7);
            EXPECT_EQ(posted.amount, c.share);
        }
    }
    EXPECT_EQ(mGuild->Info().finance, 2999999000u); // memory waits for the database
}

TEST_F(GuildGrowthTest, TheStoredFinanceIsTakenMarkedAndMirroredOnlyOnSuccess)
{
    mGuild->Info().finance = 100;
    // A refusal by the database, a failed call and an unknown guild, each with the other values in
    // order.
    const struct
    {
        std::int32_t guild, result;
        bool transportOk;
    } refused[] = {{7, 1, true}, {7, 0, false}, {8, 0, true}};
    for (const auto& r : refused)
        mGuilds.FinanceResult({r.guild, 50, r.result, 150}, r.transportOk);
    EXPECT_EQ(mGuild->Info().finance, 100u);
    EXPECT_FALSE(mGuild->mFinanceChanged);
    EXPECT_EQ(Syncs(GUILD_SYNC_FINANCE), 0u);

    mGuilds.FinanceResult({7, 50, 0, 150}, true);
    EXPECT_EQ(mGuild->Info().finance, 150u);
    EXPECT_TRUE(mGuild->mFinanceChanged);
    ASSERT_EQ(Syncs(GUILD_SYNC_FINANCE), 1u);
    GuildSyncValue sync{};
    // The size is checked first so that the copy into the struct cannot read past the body.
    ASSERT_EQ(mSyncs.back().size(), sizeof(sync));
    std::memcpy(&sync, mSyncs.back().data(), sizeof(sync));
    EXPECT_EQ(sync.guildIdx, 7u);
    EXPECT_EQ(sync.value, 150u);
}

TEST_F(GuildGrowthTest, TheDutiesTellTheExperienceEveryNinetySecondsAndSaveOnTheirPeriods)
{
    mGuilds.UpdateGuildExp(7, 1, 0.0f);
    mGuild->SetFinance(500, true);
    // The period has to be exceeded, not just reached: at 90,000 nothing is sent, at 90,001 the
    // one notice clears both the experience and the finance mark. A second call at the same time
    // finds nothing left to tell.
    mNow = 90000;
    mGuilds.Process(16, 16);
    EXPECT_EQ(Syncs(GUILD_SYNC_EXP), 0u);
    mNow = 90001;
    mGuilds.Process(16, 16);
    EXPECT_EQ(Syncs(GUILD_SYNC_EXP), 1u);
    EXPECT_FALSE(mGuild->mExpChanged);
    EXPECT_FALSE(mGuild->mFinanceChanged);
    mGuilds.Process(16, 16);
    EXPECT_EQ(Syncs(GUILD_SYNC_EXP), 1u);

    // The five-minute save goes without the notice, the hourly one with it.
    EXPECT_EQ(Posts(SQL_GAME_PROCESS_GUILD_UPDATE), 0u);
    mNow = 300001;
    mGuilds.Process(16, 16);
    ASSERT_EQ(Posts(SQL_GAME_PROCESS_GUILD_UPDATE), 1u);
    EXPECT_EQ(Last<sGuildUpdateRecord>(SQL_GAME_PROCESS_GUILD_UPDATE).noticeKept, 1);
    // Both saves are due now, which makes 1 + 2 = 3 posts. The hourly one is posted first and so
    // is the last but one; its noticeKept of 0 tells it from the five-minute save.
    mNow = 3600001;
    mGuilds.Process(16, 16);
    ASSERT_EQ(Posts(SQL_GAME_PROCESS_GUILD_UPDATE), 3u);
    EXPECT_EQ(mGame.mPosts[mGame.mPosts.size() - 2].context->iParam, SQL_GAME_PROCESS_GUILD_UPDATE);
    EXPECT_EQ(reinterpret_cast<const sGuildUpdateRecord*>(mGame.mPosts[mGame.mPosts.size() - 2].context->buffer)
                  ->noticeKept,
              0);
}
} // namespace
