// The guild manager inside a game process of channel 1, its request path captured instead of run: the start asks
// for every guild index, a row loads its guild and asks for its lists, deleted rows and gaps are skipped, fewer
// guilds than expected leave the load not done, a reload is not counted, the save's notice, and the members'
// presence on this and other channels.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/tests/CapturePool.h"
#include "GameSrv/db/GuildRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/social/GuildMessages.h"
#include "GameSrv/social/GuildSync.h"

namespace
{
// Runs the guild manager without a database: both pools capture what is posted, so a request ends
// up as a record in mGame.mPosts, and the tests hand the answers in themselves through
// GuildRowLoaded. The load and save tests read those records back, in the order of posting. The
// later tests give ApplySync the raw bytes of another channel's message, with a sender id and a
// clock value chosen by the test, and then look at the guild in memory. Row() builds the guild
// that most tests start from, added with AddLoadedGuild, which posts no list requests.
class GuildManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here keeps the test body from running, so no test works on pools that
        // did not start.
        ASSERT_TRUE(mMember.Startup("NYRA_NONE", "nobody", "none", 0, SQL_REQUEST_BUFFER));
        ASSERT_TRUE(mGame.Startup("NYRA_NONE", "nobody", "none", 0, SQL_REQUEST_BUFFER));
        mWorld.SetSQLPools(&mMember, &mGame);
        // Code that reaches the manager through GUILDMANAGER must meet this fixture's instance,
        // not one left by another test.
        ASSERT_EQ(GUILDMANAGER, &mGuilds);
    }

    // Posts are counted from the last clear of mPosts and the index is not checked, so a test
    // asserts the size first.
    std::uint32_t CodeOf(std::size_t post) const { return mGame.mPosts[post].context->iParam; }
    template <class Record>
    const Record& RecordOf(std::size_t post) const
    {
        // Reads the posted buffer in place, so the reference lasts as long as the post. Nothing
        // checks that Record fits the posted code.
        return *reinterpret_cast<const Record*>(mGame.mPosts[post].context->buffer);
    }
    static sGuildSelectRecord Row(std::uint32_t guildIdx, std::uint8_t kind = 0, std::uint8_t deleted = 0,
                                  std::uint8_t restore = 0)
    {
        sGuildSelectRecord record{};
        record.guildIdx = static_cast<std::int32_t>(guildIdx);
        record.restore = restore;
        // The index asked for and the row's own index are separate fields; Row(0) leaves both at
        // 0, which the load takes for a gap.
        record.guild.guildIdx = guildIdx;
        record.guild.kind = kind;
        record.guild.deleted = deleted;
        record.guild.capacity = -1;
        return record;
    }

    // Members are destroyed in reverse order: the manager goes first, then the world, and last the
    // pools the world points to.
    cCapturePool mMember{"cSQLAccount"};
    cCapturePool mGame{"cSQLGame"};
    cGameProcess mWorld{1, 1, "127.0.0.1"};
    cGuildManager mGuilds;
};

TEST_F(GuildManagerTest, TheStartAsksForEveryIndexAndLoadsEachGuildWithItsLists)
{
    // Two guilds are expected and 4 is the highest index to ask for. The false says that answers
    // are still awaited; compare StartLoad(0, 0) in the next test.
    ASSERT_FALSE(mGuilds.StartLoad(2, 4));
    ASSERT_EQ(mGame.mPosts.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(CodeOf(i), SQL_GAME_PROCESS_GUILD_SELECT);
        // Guild indexes begin at 1, so post 0 asks for guild 1 and post 3 for guild 4.
        EXPECT_EQ(RecordOf<sGuildSelectRecord>(i).guildIdx, static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(RecordOf<sGuildSelectRecord>(i).restore, 0);
    }
    // Cleared so that the list requests below count from post 0 again.
    mGame.mPosts.clear();

    mGuilds.GuildRowLoaded(Row(1), true, 5000);                         // an ordinary guild: three lists
    mGuilds.GuildRowLoaded(Row(0), true, 5000);                         // a gap: no guild of index 2
    mGuilds.GuildRowLoaded(Row(3, GUILD_KIND_BEGINNER), true, 5000);    // a beginner guild: no skill list
    EXPECT_FALSE(mGuilds.LoadComplete());
    mGuilds.GuildRowLoaded(Row(4, 0, 1), true, 5000);                   // deleted: never held
    // The fourth answer completes the load, and the two guilds held, 1 and 3, match the two
    // expected. Gaps and deleted rows count as answers but not as guilds.
    EXPECT_TRUE(mGuilds.LoadDone());
    EXPECT_EQ(mGuilds.GuildCount(), 2u);
    EXPECT_EQ(mGuilds.FindGuild(4), nullptr);

    // Posts 0 to 2 belong to guild 1, posts 3 and 4 to guild 3; the gap and the deleted row ask
    // for no lists.
    const std::uint32_t lists[] = {SQL_GAME_PROCESS_GUILDUSER_SELECT, SQL_GAME_PROCESS_GUILDUNION_SELECT,
                                   SQL_GAME_PROCESS_GUILDSKILL_SELECT, SQL_GAME_PROCESS_GUILDUSER_SELECT,
                                   SQL_GAME_PROCESS_GUILDUNION_SELECT};
    ASSERT_EQ(mGame.mPosts.size(), std::size(lists));
    for (std::size_t i = 0; i < std::size(lists); ++i)
        EXPECT_EQ(CodeOf(i), lists[i]) << i;
    // The two threes are unrelated: post 3 is the first list request of the second guild held,
    // whose index happens to be 3.
    EXPECT_EQ(RecordOf<sGuildListSelectRecord>(3).guildIdx, 3);

    // The stored capacity -1 is kept sign-extended; the second guild's five-minute save falls a second later.
    EXPECT_EQ(mGuilds.FindGuild(1)->Capacity(), -1);
    // 5000 + 1000 for the one guild held before it; the skipped index 2 adds no second.
    EXPECT_EQ(mGuilds.FindGuild(3)->mLastFiveMinuteSave, 6000u);
    // Row() sets no mark date, yet the loaded guild shows the year 1900.
    EXPECT_EQ(mGuilds.FindGuild(1)->Info().markDate.year, 1900);
}

TEST_F(GuildManagerTest, FewerGuildsThanExpectedLeaveTheLoadNotDoneAndAReloadIsNotCounted)
{
    ASSERT_FALSE(mGuilds.StartLoad(2, 2));
    mGuilds.GuildRowLoaded(Row(1), true, 0);
    mGuilds.GuildRowLoaded(Row(2, 0, 0, 1), true, 0); // a reload's answer does not count for the start
    EXPECT_FALSE(mGuilds.LoadComplete());
    // A failed read still counts as an answer, otherwise one bad row would keep the load waiting
    // for good. Guild 2 stays held from the reload above.
    mGuilds.GuildRowLoaded(Row(2), false, 0);           // the row could not be read
    EXPECT_TRUE(mGuilds.LoadComplete());
    EXPECT_EQ(mGuilds.GuildCount(), 2u);
    mGuilds.DeleteGuild(2);
    // Complete and done differ: the answers are all in, but one guild is held where two were
    // expected.
    EXPECT_FALSE(mGuilds.LoadDone());
    EXPECT_TRUE(mGuilds.StartLoad(0, 0));
    EXPECT_FALSE(mGuilds.LoadDone()); // one guild held, none expected
}

TEST_F(GuildManagerTest, AFullSaveCarriesFortyCharactersOfTheNoticeAndTheFiveMinuteSaveNone)
{
    ASSERT_TRUE(mGuilds.AddLoadedGuild(Row(7).guild, 0));
    cGuild& guild = *mGuilds.FindGuild(7);
    guild.Info().exp = 1234;
    guild.Info().level = 5;
    std::u16string notice(80, u'x');
    guild.SetNotice(notice.c_str());
    ASSERT_TRUE(mGuilds.SaveDBGuild(guild, false));
    ASSERT_TRUE(mGuilds.SaveDBGuild(guild, true));
    ASSERT_EQ(mGame.mPosts.size(), 2u);
    const auto& full = RecordOf<sGuildUpdateRecord>(0);
    // The exact length is pinned, so a change to what is sent with the update shows up here.
    EXPECT_EQ(mGame.mPosts[0].bytes, 104u);
    EXPECT_EQ(full.guildIdx, 7);
    EXPECT_EQ(full.level, 5);
    EXPECT_EQ(full.exp, 1234u);
    EXPECT_EQ(full.noticeKept, 0);
    // Of the 80 characters set above, indexes 0 to 39 are carried and index 40 holds the
    // terminator.
    EXPECT_EQ(full.notice[39], u'x');
    EXPECT_EQ(full.notice[40], 0);
    EXPECT_EQ(full.result, 0); // the result field is the procedure's, never the notice's
    const auto& brief = RecordOf<sGuildUpdateRecord>(1);
    // The flag tells a notice left out of the save from one that is really empty.
    EXPECT_EQ(brief.noticeKept, 1);
    EXPECT_EQ(brief.notice[0], 0);
}

TEST_F(GuildManagerTest, AMemberOnAnotherChannelHasAPresenceDeadlineAndOneHereNone)
{
    ASSERT_TRUE(mGuilds.AddLoadedGuild(Row(7).guild, 0));
    cGuild& guild = *mGuilds.FindGuild(7);
    ASSERT_TRUE(guild.AddMember(10, 30, 1200, 3, u"Here", GUILD_GRADE_MEMBER, 0));
    // The steps share one member, so each starts from the presence the step before left. In the
    // last one the login is 0, and channel 3 is ignored in favour of 0.
    const struct
    {
        std::uint8_t login;
        std::uint32_t channel;
        std::uint32_t expectedChannel;
        bool deadline;
    } steps[] = {{1, 3, 3, true}, {1, 1, 1, false}, {0, 3, 0, false}};
    for (const auto& step : steps)
    {
        // Reset before each step, since a 1 left by the step before would satisfy the check below.
        guild.Member(10)->changed = 0;
        mGuilds.SendGuildUserConnect(7, 10, step.login, step.channel, 1);
        EXPECT_EQ(guild.Member(10)->channelNo, step.expectedChannel) << step.channel;
        EXPECT_EQ(guild.Member(10)->deadline != 0, step.deadline) << step.channel;
        EXPECT_EQ(guild.Member(10)->changed, 1);
    }
}
} // namespace

namespace
{
// An origin id holds the server number in the upper 16 bits and the channel in the lower: 1 << 16
// | 1 is 65537, and channel 3 of the same server is 65539.
constexpr std::uint32_t OWN_ID = 1u << 16 | 1;
constexpr std::uint32_t CHANNEL_3 = 1u << 16 | 3;

// Sends a body at its full fixed size. Short bodies, and the notice with its trailing text, call
// ApplySync directly because their length differs from the struct's.
template <class Body>
void Apply(cGuildManager& guilds, std::uint32_t originId, const Body& body, std::uint32_t now = 0)
{
    guilds.ApplySync(originId, OWN_ID, reinterpret_cast<const char*>(&body), sizeof(body), now);
}

TEST_F(GuildManagerTest, OnlyAnotherChannelOfThisServerIsHeard)
{
    ASSERT_TRUE(mGuilds.AddLoadedGuild(Row(7).guild, 0));
    GuildSyncUserAdd add{};
    add.head = {NM_GUILD, GUILD_SYNC_USER_ADD};
    add.guildIdx = 7;
    add.characterIdx = 30;
    add.level = 12;
    add.grade = GUILD_GRADE_MEMBER;
    Apply(mGuilds, OWN_ID, add);              // its own echo
    Apply(mGuilds, 2u << 16 | 3, add);        // another server number
    EXPECT_EQ(mGuilds.FindGuild(7)->Member(30), nullptr);
    Apply(mGuilds, CHANNEL_3, add);
    ASSERT_NE(mGuilds.FindGuild(7)->Member(30), nullptr);
    // The body names no channel, so the 3 comes from the sender's id.
    EXPECT_EQ(mGuilds.FindGuild(7)->Member(30)->channelNo, 3u);

    // A short body changes nothing.
    const GuildSyncGuild drop{{NM_GUILD, GUILD_SYNC_DELETE}, 7};
    // Five bytes end inside the guild index; a deletion must not act on an index read in part.
    mGuilds.ApplySync(CHANNEL_3, OWN_ID, reinterpret_cast<const char*>(&drop), 5, 0);
    EXPECT_NE(mGuilds.FindGuild(7), nullptr);
    Apply(mGuilds, CHANNEL_3, drop);
    EXPECT_EQ(mGuilds.FindGuild(7), nullptr);
}

TEST_F(GuildManagerTest, ExperienceAndFinanceAreTakenOnlyWhenNewer)
{
    ASSERT_TRUE(mGuilds.AddLoadedGuild(Row(7).guild, 0));
    sGuildInfo& info = mGuilds.FindGuild(7)->Info();
    // Each copy is what this channel holds when level 5 with 100 experience arrives. Level decides
    // first, then experience: 6/0 stays, 4/500 is replaced, 5/99 is replaced and the equal 5/100
    // is left alone.
    const struct
    {
        std::int8_t level;
        std::uint32_t exp;
        bool taken;
    } copies[] = {{5, 100, false}, {6, 0, false}, {5, 99, true}, {4, 500, true}};
    for (const bool levelUp : {false, true})
        for (const auto& copy : copies)
        {
            info.level = copy.level;
            info.exp = copy.exp;
            if (levelUp)
                Apply(mGuilds, CHANNEL_3, GuildSyncLevelup{{NM_GUILD, GUILD_SYNC_LEVELUP}, 7, 5, 100, 2, 9, 9});
            else
                Apply(mGuilds, CHANNEL_3, GuildSyncExp{{NM_GUILD, GUILD_SYNC_EXP}, 7, 5, 100});
            const std::int8_t level = copy.taken ? 5 : copy.level;
            EXPECT_EQ(info.level, level) << levelUp << ' ' << int(copy.level) << ',' << copy.exp;
            EXPECT_EQ(info.exp, copy.taken ? 100u : copy.exp);
        }
    // The points a level-up carries are not taken; a lower finance (a withdrawal elsewhere) neither.
    EXPECT_EQ(info.remainPoint, 0u);
    info.finance = 5000;
    Apply(mGuilds, CHANNEL_3, GuildSyncValue{{NM_GUILD, GUILD_SYNC_FINANCE}, 7, 4000});
    EXPECT_EQ(info.finance, 5000u);
    Apply(mGuilds, CHANNEL_3, GuildSyncValue{{NM_GUILD, GUILD_SYNC_FINANCE}, 7, 6000});
    EXPECT_EQ(info.finance, 6000u);
}

TEST_F(GuildManagerTest, AnnouncedPresenceKeepsAMemberOnlineUntilItsDeadline)
{
    ASSERT_TRUE(mGuilds.AddLoadedGuild(Row(7).guild, 0));
    cGuild& guild = *mGuilds.FindGuild(7);
    ASSERT_TRUE(guild.AddMember(30, 10, 1, 1, u"Far", GUILD_GRADE_MEMBER, 0));
    Apply(mGuilds, CHANNEL_3, GuildSyncConnect{{NM_GUILD, GUILD_SYNC_CONNECT}, 7, 30, 3, 1, 0});
    EXPECT_EQ(guild.Member(30)->channelNo, 3u);
    // Applied at 1000, this renews the deadline to 1000 + PRESENCE_MS; the announcement before it
    // was applied at 0.
    Apply(mGuilds, CHANNEL_3, GuildSyncTtl{{NM_GUILD, GUILD_SYNC_TTL}, 7, 30, 11, 2, 3}, 1000);
    EXPECT_EQ(guild.Member(30)->level, 11);
    EXPECT_EQ(guild.GetLostPlayer(1000 + cGuild::PRESENCE_MS - 1), 0u);
    // The deadline itself already counts as lost. The result is the character's index, with 0 for
    // nobody.
    EXPECT_EQ(guild.GetLostPlayer(1000 + cGuild::PRESENCE_MS), 30u);
    // A logout clears the channel at once, without waiting for the deadline.
    Apply(mGuilds, CHANNEL_3, GuildSyncConnect{{NM_GUILD, GUILD_SYNC_CONNECT}, 7, 30, 0, 0, 1});
    EXPECT_EQ(guild.Member(30)->channelNo, 0u);
}
} // namespace

namespace
{
TEST_F(GuildManagerTest, AnotherChannelsNoticeIsReadToTheBodysEnd)
{
    ASSERT_TRUE(mGuilds.AddLoadedGuild(Row(7).guild, 0));
    const GuildSyncGuild head{{NM_GUILD, GUILD_SYNC_NOTICE}, 7};
    std::string body(reinterpret_cast<const char*>(&head), sizeof(head));
    const std::u16string text = u"meet at dawn";
    // Twelve characters follow the head as 24 bytes with no terminator, so the reader has to take
    // the text's length from the body's size.
    body.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    mGuilds.ApplySync(CHANNEL_3, OWN_ID, body.data(), static_cast<std::uint32_t>(body.size()), 0);
    EXPECT_EQ(std::u16string(mGuilds.FindGuild(7)->Info().notice), text);
}
} // namespace

namespace
{
TEST_F(GuildManagerTest, AnotherChannelsDayCheckIsTakenAndTheOwnEchoNot)
{
    ASSERT_TRUE(mGuilds.AddLoadedGuild(Row(7).guild, 0));
    cGuild& guild = *mGuilds.FindGuild(7);
    ASSERT_TRUE(guild.AddMember(30, 10, 1, 1, u"Far", GUILD_GRADE_MEMBER, 0));
    const GuildSyncDayCheck sync{{NM_GUILD, GUILD_SYNC_DAYCHECK}, 7, 30, {2030, 5, 6, 0, 0, 0, 0}};
    Apply(mGuilds, OWN_ID, sync);
    EXPECT_EQ(guild.Member(30)->dayCheck.year, 0);
    Apply(mGuilds, CHANNEL_3, sync);
    EXPECT_EQ(guild.Member(30)->dayCheck.year, 2030);
    EXPECT_EQ(guild.Member(30)->dayCheck.day, 6);
}

TEST(GuildDayCheckTime, TheNextDayCheckIsTheNextLocalMidnight)
{
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so this is 13:00 on 31 December 2026 and
    // the next midnight changes month and year too.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 31;
    local.tm_hour = 13;
    // Lets mktime work out whether daylight saving applies to that date.
    local.tm_isdst = -1;
    const std::time_t afternoon = std::mktime(&local);
    const TIMESTAMP_STRUCT next = NextDayCheck(afternoon);
    EXPECT_EQ(next.year, 2027);
    EXPECT_EQ(next.month, 1);
    EXPECT_EQ(next.day, 1);
    EXPECT_EQ(next.hour, 0);
    EXPECT_EQ(NextDayCheck(CalendarSeconds(next)).day, 2); // at midnight itself: the one after
}
} // namespace

namespace
{
TEST_F(GuildManagerTest, AnotherChannelsStorageSettingsAreKept)
{
    ASSERT_TRUE(mGuilds.AddLoadedGuild(Row(7).guild, 0));
    Apply(mGuilds, CHANNEL_3, GuildSyncStorageSettings{{NM_GUILD, GUILD_SYNC_STORAGE_SETTINGS}, 7, {40'000, 2, 3}});
    const sGuildInfo& info = mGuilds.FindGuild(7)->Info();
    EXPECT_EQ(info.invenLimit, 40'000u);
    EXPECT_EQ(info.moneyGrade, 2);
    EXPECT_EQ(info.itemGrade, 3);
}

TEST_F(GuildManagerTest, AnotherChannelsMarkAndUnionsAreKept)
{
    ASSERT_TRUE(mGuilds.AddLoadedGuild(Row(7).guild, 0));
    ASSERT_TRUE(mGuilds.AddLoadedGuild(Row(8).guild, 0));
    GuildSyncMark mark{};
    mark.head = {NM_GUILD, GUILD_SYNC_MARK};
    mark.guildIdx = 7;
    mark.date = {2026, 7, 8, 9, 10, 11, 0};
    // Setting the last byte shows that the mark is taken to its full length.
    mark.mark[GUILD_MARK_BYTES - 1] = 0x5A;
    Apply(mGuilds, CHANNEL_3, mark);
    EXPECT_EQ(mGuilds.FindGuild(7)->Info().markDate.day, 8);
    EXPECT_EQ(mGuilds.FindGuild(7)->Info().mark[GUILD_MARK_BYTES - 1], 0x5A);

    // One message enters the alliance on both guilds, and the break below names the pair the other
    // way round with the same effect.
    Apply(mGuilds, CHANNEL_3, GuildSyncUnion{{NM_GUILD, GUILD_SYNC_UNION_ADD}, 7, 8});
    EXPECT_TRUE(mGuilds.FindGuild(7)->IsAllied(8) && mGuilds.FindGuild(8)->IsAllied(7));
    Apply(mGuilds, CHANNEL_3, GuildSyncUnion{{NM_GUILD, GUILD_SYNC_UNION_BREAK}, 8, 7});
    EXPECT_FALSE(mGuilds.FindGuild(7)->IsAllied(8) || mGuilds.FindGuild(8)->IsAllied(7));
    // An ally this channel does not hold is not entered.
    Apply(mGuilds, CHANNEL_3, GuildSyncUnion{{NM_GUILD, GUILD_SYNC_UNION_ADD}, 7, 99});
    // The list was emptied by the break above, so an entry here could come only from guild 99.
    EXPECT_TRUE(mGuilds.FindGuild(7)->Unions().empty());
}
} // namespace
