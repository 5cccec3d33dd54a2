// One guild's record and the registry's choices without a game process: the stored capacity, members and the
// master's hand-over, presence deadlines, the beginner guild chosen for a newcomer and who may give which grade.
#include <gtest/gtest.h>

#include "GameSrv/social/Guild.h"
#include "GameSrv/social/GuildManager.h"

namespace
{
// Fields not passed in stay zero, apart from the storage size of 24. The kind decides where the
// capacity is read from, and a master of 0 leaves the guild without one.
sGuildInfo Row(std::uint32_t guildIdx, std::uint8_t kind, std::int16_t capacity, std::uint32_t master = 0)
{
    sGuildInfo row{};
    row.guildIdx = guildIdx;
    row.kind = kind;
    row.capacity = capacity;
    row.storageSize = 24;
    row.masterIdx = master;
    return row;
}

// An ordinary guild answers Capacity() from kept value 2, so 30 set there is read back. A beginner
// guild answers from the loaded row: it stays at 50 although kept value 2 becomes 7.
TEST(Guild, TheCapacityIsStoredForABeginnerGuildAndKeptValueTwoForAnOrdinaryOne)
{
    cGuild guild;
    guild.LoadRow(Row(1, 0, -1));
    // The row's 16-bit -1 is widened with its sign, so kept value 2 reads 0xFFFFFFFF and not
    // 0x0000FFFF.
    EXPECT_EQ(guild.Keep(2), 0xFFFFFFFFu);
    EXPECT_EQ(guild.Keep(5), 24u);
    guild.SetKeep(2, 30);
    EXPECT_EQ(guild.Capacity(), 30);
    cGuild beginner;
    beginner.LoadRow(Row(2, GUILD_KIND_BEGINNER, 50));
    beginner.SetKeep(2, 7);
    EXPECT_EQ(beginner.Capacity(), 50);
}

TEST(Guild, TheMastershipMovesEvenWhenTheNewMastersRecordIsMissing)
{
    cGuild guild;
    guild.LoadRow(Row(1, 0, 20, 10));
    ASSERT_TRUE(guild.AddMember(10, 30, 1200, 3, u"Old", GUILD_GRADE_MASTER, 1));
    ASSERT_TRUE(guild.AddMember(11, 20, 1200, 3, u"New", GUILD_GRADE_MEMBER, 0));
    // A second member with an index already in the guild is refused.
    EXPECT_FALSE(guild.AddMember(11, 20, 1200, 3, u"New", GUILD_GRADE_MEMBER, 0));
    guild.SetMaster(10, u"Old"); // the master already: nothing changes
    EXPECT_EQ(guild.Member(10)->grade, GUILD_GRADE_MASTER);
    guild.SetMaster(11, u"New");
    EXPECT_EQ(guild.Member(10)->grade, GUILD_GRADE_MEMBER);
    EXPECT_EQ(guild.Member(11)->grade, GUILD_GRADE_MASTER);
    EXPECT_EQ(guild.Info().masterIdx, 11u);
    // Nobody has index 99, yet member 11 loses the master's grade and the guild's information
    // takes the new index and name. From here no member record holds the master's grade.
    guild.SetMaster(99, u"Gone");
    EXPECT_EQ(guild.Member(11)->grade, GUILD_GRADE_MEMBER);
    EXPECT_EQ(guild.Info().masterIdx, 99u);
    EXPECT_EQ(guild.Info().masterName[0], u'G');
    EXPECT_TRUE(guild.DeletePlayer(11));
    EXPECT_FALSE(guild.DeletePlayer(11));
}

TEST(Guild, AMemberOfAnotherChannelIsLostOnceHisAnnouncementsStop)
{
    cGuild guild;
    guild.LoadRow(Row(1, 0, 20));
    guild.AddMember(10, 30, 1200, 3, u"Here", GUILD_GRADE_MEMBER, 1); // no deadline: never lost
    guild.AddMember(11, 30, 1200, 3, u"There", GUILD_GRADE_MEMBER, 0);
    // An announcement for an index that is no member is refused and creates no record.
    EXPECT_FALSE(guild.UpdateInfo({12, 1, 1, 3}, 1000));
    // The announcement at 1000 overwrites level and channel, marks the record as changed and sets
    // the deadline to 1000 + PRESENCE_MS.
    ASSERT_TRUE(guild.UpdateInfo({11, 31, 1300, 3}, 1000));
    EXPECT_EQ(guild.Member(11)->channelNo, 3u);
    EXPECT_EQ(guild.Member(11)->level, 31);
    EXPECT_EQ(guild.Member(11)->changed, 1);
    // One millisecond before the deadline nobody is lost, which is answered with 0; at the
    // deadline itself member 11 is returned. Member 10 was added on channel 1 and never appears.
    EXPECT_EQ(guild.GetLostPlayer(1000 + cGuild::PRESENCE_MS - 1), 0u);
    EXPECT_EQ(guild.GetLostPlayer(1000 + cGuild::PRESENCE_MS), 11u);
}

// Guild 3 wins with 4 of 20 members. Guild 2 also has 4 but is full, guild 4 has 1 but is of the
// ordinary kind, and guild 1 has 10.
TEST(GuildManager, TheNewcomerJoinsTheBeginnerGuildWithTheFewestMembersAndRoom)
{
    cGuildManager guilds;
    const struct
    {
        std::uint32_t guildIdx;
        std::size_t members;
        std::int16_t capacity;
        std::uint8_t kind;
    } rows[] = {{1, 10, 50, GUILD_KIND_BEGINNER}, {2, 4, 4, GUILD_KIND_BEGINNER}, {3, 4, 20, GUILD_KIND_BEGINNER},
                {4, 1, 20, 0}, {5, 100, 200, GUILD_KIND_BEGINNER}};
    for (const auto& row : rows)
    {
        ASSERT_TRUE(guilds.AddLoadedGuild(Row(row.guildIdx, row.kind, row.capacity), 0));
        // Indices start at guildIdx * 1000, so guild 5 takes 5000 to 5099 and no index occurs in
        // two guilds.
        for (std::size_t i = 0; i < row.members; ++i)
            guilds.FindGuild(row.guildIdx)
                ->AddMember(static_cast<std::uint32_t>(row.guildIdx * 1000 + i), 5, 1, 1, u"m", 6, 0);
    }
    // The index decides about duplicates: 3 is refused although kind and capacity differ from the
    // loaded guild's.
    EXPECT_FALSE(guilds.AddLoadedGuild(Row(3, 0, 1), 0));
    EXPECT_EQ(guilds.FindBeginnerGuild(), 3u);
    guilds.DeleteGuild(3);
    EXPECT_EQ(guilds.FindBeginnerGuild(), 1u);
    guilds.DeleteGuild(1);
    EXPECT_EQ(guilds.FindBeginnerGuild(), 0u); // the full one and the one of 100 members never qualify
}

// The requester's grade, the target's present grade and the grade to give are judged together. An
// officer may raise a member to GUILD_GRADE_OFFICER2 but not to his own grade, and may not touch
// another officer.
TEST(GuildManager, WhoMayGiveWhichGrade)
{
    const struct
    {
        std::uint8_t requester, target, grade;
        bool allowed;
    } cases[] = {
        {GUILD_GRADE_MASTER, GUILD_GRADE_MEMBER, GUILD_GRADE_MASTER, true},   // hands the mastership over
        {GUILD_GRADE_MASTER, GUILD_GRADE_OFFICER, GUILD_GRADE_MEMBER, true},
        {GUILD_GRADE_MASTER, GUILD_GRADE_MASTER, GUILD_GRADE_MEMBER, false},
        {GUILD_GRADE_OFFICER, GUILD_GRADE_MEMBER, GUILD_GRADE_OFFICER2, true},
        {GUILD_GRADE_OFFICER, GUILD_GRADE_MEMBER, GUILD_GRADE_OFFICER, false},
        {GUILD_GRADE_OFFICER, GUILD_GRADE_OFFICER, GUILD_GRADE_MEMBER, false},
        {GUILD_GRADE_OFFICER2, GUILD_GRADE_MEMBER, GUILD_GRADE_MEMBER, false},
        {GUILD_GRADE_NONE, GUILD_GRADE_MEMBER, GUILD_GRADE_MEMBER, false},
    };
    // The grades are cast to int for the failure text, because a std::uint8_t would be streamed as
    // a character.
    for (const auto& c : cases)
        EXPECT_EQ(cGuildManager::CheckChangePosition(c.requester, c.target, c.grade), c.allowed)
            << int(c.requester) << "," << int(c.target) << "," << int(c.grade);
}

TEST(GuildManager, GuildsAreFoundByTheirWholeName)
{
    cGuildManager guilds;
    sGuildInfo row = Row(1, 0, 20);
    const char16_t name[] = u"Ravens";
    // std::end of the array lies behind the terminating zero, so seven units are copied and the
    // name is closed.
    std::copy(std::begin(name), std::end(name), row.name);
    ASSERT_TRUE(guilds.AddLoadedGuild(row, 0));
    EXPECT_EQ(guilds.FindGuildByName(u"Ravens"), guilds.FindGuild(1));
    EXPECT_EQ(guilds.FindGuildByName(u"Raven"), nullptr);
    // A search for an empty name finds nothing, just as the shortened name above does.
    EXPECT_EQ(guilds.FindGuildByName(u""), nullptr);
}
} // namespace
