// The guild requests against the private instance through the catalogue: creation with its fee and refusals, the
// guild row, members joining, changing grade and leaving with a rejoin block, dissolution, beginner guilds, the
// save, and the start's count.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "GameSrv/db/GuildFeatureRecords.h"
#include "GameSrv/db/GuildRecords.h"
#include "GameSrv/db/GuildStorageRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGame.h"
#include "common/tests/TestConnection.h"

namespace
{
// Fills a fixed-size UTF-16 field of a request record from plain ASCII text, widening each byte on
// its own without decoding any encoding. Text that does not fit is cut to N - 1 units, so the
// field always ends in a zero.
template <std::size_t N> void SetName(char16_t (&field)[N], const std::string& text)
{
    // Starting from a zeroed array and copying all of it clears whatever the field held behind a
    // shorter text.
    char16_t units[N] = {};
    // The condition is written as i + 1 < N so that the last unit is never written and stays the
    // terminator.
    for (std::size_t i = 0; i + 1 < N && i < text.size(); ++i)
        units[i] = static_cast<char16_t>(text[i]);
    std::memcpy(field, units, sizeof(units));
}

// The way back from a record's field to text that can be compared. It stops at the first zero or
// at the end of the array, so a field filled to its last unit is read without running past it.
// Only the low byte of each unit survives, which is enough for the ASCII names used here.
template <std::size_t N> std::string Narrow(const char16_t (&units)[N])
{
    std::string text;
    for (std::size_t i = 0; i < N && units[i] != 0; ++i)
        text += static_cast<char>(units[i]);
    return text;
}

// Runs guild requests one at a time over a single connection. A helper fills the request's record,
// Run hands it to the catalogue, and the answer comes back in the same memory, with the outcome in
// its result field. Scalar and Exec go round the catalogue with plain SQL on the same statement,
// to prepare rows and to check what a request really stored. The tables are not emptied after a
// test, so each test works under its own random name prefix and member index.
class SQLGuildRequests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, but TearDown is still called.
        ASSERT_TRUE(mGame.Connected());
        // The guild procedures can deadlock on their gap locks when two run at once (left open, with the guild
        // requests); until then these tests take turns.
        ASSERT_EQ(Scalar("SELECT GET_LOCK('nyra_guild_dbtests', 300)"), 1);
        std::random_device random;
        // The prefix goes in front of character and guild names, because a guild name that already
        // exists is refused and rows of earlier runs may still be there. It holds only a letter
        // and digits, so it can be put into SQL text without escaping.
        mPrefix = "G" + std::to_string(random() % 10000000);
        // The random part is at most 0x0FFFFFE, which gives 0x71FFFFFE at the highest and so keeps
        // the index positive in 32 bits.
        mMember = 0x71000000 + static_cast<std::int32_t>(random() % 0x0FFFFFF);
    }
    // Runs after failed assertions as well, so the next test waiting for the lock does not have to
    // sit out its timeout.
    void TearDown() override { Scalar("SELECT RELEASE_LOCK('nyra_guild_dbtests')"); }
    // Sends one request. The length goes in as the size of the request part and mOffset comes back
    // as the end of the answer, which is how Members checks that the rows behind the header are
    // complete. A request that answers with rows needs a buffer of SQL_REQUEST_BUFFER bytes, not
    // just its header record.
    SQLRETURN Run(std::uint32_t code, void* record, std::uint32_t length)
    {
        mOffset = length;
        // The statement is shared with Scalar, Exec and the previous request, so its old state is
        // dropped before the request binds its own.
        mGame.Statement().Reset();
        mGame.Statement().SetRecordCapacity(SQL_REQUEST_BUFFER);
        return GameRequests().Run(mGame.Statement(), code, static_cast<char*>(record), mOffset);
    }
    // Reads the first column of the first row as a 64-bit number, wide enough for the unsigned
    // 32-bit sums in these tables. It answers -1 when the query fails or finds no row, so a
    // missing row shows up as a mismatch against the expected value and not as 0.
    std::int64_t Scalar(const std::string& query)
    {
        cSQLStatement& s = mGame.Statement();
        s.Reset();
        std::int64_t value = -1;
        // SQLFetch answers SQL_NO_DATA for an empty result, which SQL_SUCCEEDED counts as no
        // success, so value keeps its -1.
        if (SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)query.c_str(), SQL_NTS)) &&
            SQL_SUCCEEDED(SQLFetch(s.GetHandle())))
            SQLGetData(s.GetHandle(), 1, SQL_C_SBIGINT, &value, 0, nullptr);
        // Closes the result before the next user of the shared statement, since ODBC refuses to
        // execute on a statement whose cursor is still open.
        s.Reset();
        return value;
    }
    void Exec(const std::string& statement)
    {
        cSQLStatement& s = mGame.Statement();
        s.Reset();
        // The statement's text is added to the failure message because many tests prepare their
        // rows through this one line.
        EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)statement.c_str(), SQL_NTS))) << statement;
        s.Reset();
    }
    // Inserts a character directly and returns its index. The number only makes the name, for
    // example prefix + "c2", and must differ between the characters of one test. The default purse
    // of 50000 covers the guild fee of 10000 and leaves 40000.
    std::int32_t Character(int number, std::int64_t money = 50000, int level = 12)
    {
        Exec("INSERT INTO TB_CHARACTER (member_idx, name, slot, level, class_group, class_variant, job, hair1, hair2, "
             "face, map_idx, hp, mp, bag_end, wear_end, warehouse_end, makeskill_end, money) VALUES (" +
             std::to_string(mMember) + ", '" + mPrefix + "c" + std::to_string(number) + "', 0, " +
             std::to_string(level) + ", 0, 0, 1200, 1, 1, 1, 33, 1, 1, 57, 10, 182, 1, " + std::to_string(money) +
             ")");
        // All characters of a test share mMember, so the highest index under it is the row just
        // inserted, as long as indexes rise with each insert.
        return static_cast<std::int32_t>(Scalar("SELECT MAX(character_idx) FROM TB_CHARACTER WHERE member_idx = " +
                                                 std::to_string(mMember)));
    }
    // Founds a guild and returns the whole record, as callers need both the result and the guild
    // row. The fee travels as a negative change of the founder's money. EXPECT is used here and in
    // the other helpers that return a value, because ASSERT can only stand in a function returning
    // void.
    sGuildCreateRecord Create(std::int32_t character, const std::string& name)
    {
        sGuildCreateRecord record{};
        record.characterIdx = character;
        SetName(record.guildName, name);
        SetName(record.masterName, "Master");
        record.moneyChange = -10000;
        // Success is 0, so the field starts at -1: a request that never writes its result cannot
        // pass for a success.
        record.result = -1;
        EXPECT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILD_CREATE, &record, sizeof(record))));
        return record;
    }
    // Joining and changing grade use the same record and differ only in the request code. For a
    // join the position keeps its default of 0; for a grade change it is the new grade.
    std::int32_t Member(std::uint32_t code, std::uint32_t guild, std::int32_t character, std::int8_t position = 0)
    {
        sGuildUserPositionRecord record{static_cast<std::int32_t>(guild), character, position, {}, -1};
        EXPECT_TRUE(SQL_SUCCEEDED(Run(code, &record, sizeof(record))));
        return record.result;
    }
    // Returns the whole record because the time of leaving comes back in it beside the result.
    sGuildUserOutRecord Out(std::uint32_t guild, std::int32_t character)
    {
        sGuildUserOutRecord record{static_cast<std::int32_t>(guild), character, {}, -1};
        EXPECT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILDUSER_OUT, &record, sizeof(record))));
        return record;
    }
    // Serves ordinary and beginner guilds, whose dissolving requests take the same record. The
    // character is the one who asks, and the answer can depend on who that is.
    std::int32_t Delete(std::uint32_t code, std::uint32_t guild, std::int32_t character)
    {
        sGuildDeleteRecord record{static_cast<std::int32_t>(guild), character, -1};
        EXPECT_TRUE(SQL_SUCCEEDED(Run(code, &record, sizeof(record))));
        return record.result;
    }
    // The members' rows of the guild, by character index.
    std::vector<sGuildUserInfo> Members(std::uint32_t guild)
    {
        // The answer is a header followed directly by its rows, so the buffer has to hold far more
        // than the record laid over its start.
        std::vector<char> buffer(SQL_REQUEST_BUFFER);
        auto& record = *reinterpret_cast<sGuildListSelectRecord*>(buffer.data());
        record.guildIdx = static_cast<std::int32_t>(guild);
        // Only the header counts as the request; the rows are written behind it.
        EXPECT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILDUSER_SELECT, buffer.data(), sizeof(record))));
        // The end offset must agree with the row count in the header. With three members it is the
        // header plus three sGuildUserInfo.
        EXPECT_EQ(mOffset, sizeof(record) + record.count * sizeof(sGuildUserInfo));
        std::vector<sGuildUserInfo> rows(record.count);
        // The rows are copied out because the buffer ends with this call, and a byte copy asks
        // nothing of their alignment behind the header.
        std::memcpy(rows.data(), buffer.data() + sizeof(record), rows.size() * sizeof(sGuildUserInfo));
        return rows;
    }

    // The lock taken in SetUp and the session clock set in the union test live in this
    // connection's session, so requests and checks have to share it.
    cTestConnection mGame{"NYRA_GAMEDB"};
    std::string mPrefix;
    std::int32_t mMember = 0;
    // Size of the request on the way in, end of the answer on the way out; overwritten by each
    // Run.
    std::uint32_t mOffset = 0;
};

// Checks a creation from three sides: the answer's guild row, the founder's stored money and
// grade, and a later select of the same guild.
TEST_F(SQLGuildRequests, CreationTakesTheFeeAndRefusesTakenNamesPoorFoundersAndMembers)
{
    const std::int32_t founder = Character(1);
    const sGuildCreateRecord created = Create(founder, mPrefix + "g");
    ASSERT_EQ(created.result, 0);
    const sGuildInfo& row = created.guild;
    EXPECT_NE(row.guildIdx, 0u);
    EXPECT_EQ(Narrow(row.name), mPrefix + "g");
    EXPECT_EQ(row.masterIdx, static_cast<std::uint32_t>(founder));
    EXPECT_EQ(Narrow(row.masterName), "Master");
    EXPECT_EQ(row.level, 1);
    EXPECT_EQ(row.capacity, 20);
    // A guild without a mark yet carries a date in 1900 in place of an empty one.
    EXPECT_EQ(row.markDate.year, 1900);
    // 50000 less the fee of 10000.
    EXPECT_EQ(Scalar("SELECT money FROM TB_CHARACTER WHERE character_idx = " + std::to_string(founder)), 40000);
    EXPECT_EQ(Scalar("SELECT guild_grade FROM TB_CHARACTER WHERE character_idx = " + std::to_string(founder)), 1);

    // The two further characters are inserted while this table is being built, before the first
    // refusal runs. The purse of 9999 is one short of the fee, so it tests the exact limit.
    const struct
    {
        std::int32_t character;
        std::string name;
        std::int32_t result;
    } refusals[] = {
        {founder, mPrefix + "h", 3},         // already in a guild
        {Character(2), mPrefix + "g", 5},    // the name is taken
        {Character(3, 9999), mPrefix + "i", 2}, // too little money for the fee
    };
    for (const auto& refusal : refusals)
    {
        const sGuildCreateRecord answer = Create(refusal.character, refusal.name);
        EXPECT_EQ(answer.result, refusal.result) << refusal.name;
        // A refused creation must also leave the index at 0, so that a caller cannot take the
        // answer for a guild.
        EXPECT_EQ(answer.guild.guildIdx, 0u) << refusal.name;
    }

    sGuildSelectRecord select{};
    select.guildIdx = static_cast<std::int32_t>(row.guildIdx);
    select.restore = 1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILD_SELECT, &select, sizeof(select))));
    EXPECT_EQ(select.restore, 1); // the handler's flag is left alone
    // Compares the bytes of the row in front of kind with those the creation answered, so the two
    // requests have to build the same row. The fields from kind on are left out of the byte
    // comparison, and two of them are checked by value below.
    EXPECT_EQ(std::memcmp(&select.guild, &row, offsetof(sGuildInfo, kind)), 0);
    EXPECT_EQ(select.guild.kind, 0);
    EXPECT_EQ(select.guild.deleted, 0);
}

// Follows three members through one guild. The steps build on each other: the grades are read
// again after each change, and the leave at the end works on the member whose grade was changed
// before.
TEST_F(SQLGuildRequests, MembersJoinChangeGradeHandOverTheMastershipAndLeaveWithARejoinBlock)
{
    const std::int32_t master = Character(1);
    const std::int32_t second = Character(2);
    const std::int32_t third = Character(3);
    const std::uint32_t guild = Create(master, mPrefix + "g").guild.guildIdx;
    ASSERT_NE(guild, 0u);
    EXPECT_EQ(Member(SQL_GAME_PROCESS_GUILDUSER_ADD, guild, second), 0);
    EXPECT_EQ(Member(SQL_GAME_PROCESS_GUILDUSER_ADD, guild, third), 0);
    EXPECT_EQ(Member(SQL_GAME_PROCESS_GUILDUSER_ADD, guild, third), 2);     // already a member
    // An index close to the top of the signed range stands for a guild that does not exist. The
    // character is new, so the refusal cannot come from a membership.
    EXPECT_EQ(Member(SQL_GAME_PROCESS_GUILDUSER_ADD, 0x7FFFFFF0, Character(4)), 1); // no such guild

    // The rows come by character index, and the characters were created in the order master,
    // second, third, so they stand at positions 0, 1 and 2.
    std::vector<sGuildUserInfo> members = Members(guild);
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].characterIdx, static_cast<std::uint32_t>(master));
    EXPECT_EQ(members[0].grade, GUILD_GRADE_MASTER);
    EXPECT_EQ(Narrow(members[1].name), mPrefix + "c2");
    EXPECT_EQ(members[1].level, 12);
    EXPECT_EQ(members[1].job, 1200u);
    EXPECT_EQ(members[1].mapIdx, 33);
    EXPECT_EQ(members[1].grade, GUILD_GRADE_MEMBER);
    EXPECT_EQ(members[1].dayCheck.year, 1900);

    EXPECT_EQ(Member(SQL_GAME_PROCESS_GUILDUSER_GIVEPOSITION, guild, third, 3), 0);
    // Giving the master's grade is a handover and not a plain grade change: the old master falls
    // back to member and the guild row names the new one, which the checks below read from both
    // places.
    EXPECT_EQ(Member(SQL_GAME_PROCESS_GUILDUSER_GIVEPOSITION, guild, second, GUILD_GRADE_MASTER), 0);
    members = Members(guild);
    EXPECT_EQ(members[0].grade, GUILD_GRADE_MEMBER);
    EXPECT_EQ(members[1].grade, GUILD_GRADE_MASTER);
    EXPECT_EQ(members[2].grade, 3);
    EXPECT_EQ(Scalar("SELECT master_idx FROM TB_GUILD WHERE guild_idx = " + std::to_string(guild)), second);

    const sGuildUserOutRecord left = Out(guild, third);
    EXPECT_EQ(left.result, 0);
    EXPECT_GT(left.left.year, 2000);
    EXPECT_EQ(Scalar("SELECT guild_idx FROM TB_CHARACTER WHERE character_idx = " + std::to_string(third)), 0);
    // TIMESTAMPDIFF drops the incomplete minute. Read in the same second as the leave the
    // difference is 1440, and one second later, with 23:59:59 left, it is already 1439.
    const std::int64_t blockMinutes = Scalar(
        "SELECT TIMESTAMPDIFF(MINUTE, NOW(), rejoin_at) FROM TB_GUILD_REJOIN WHERE character_idx = " +
        std::to_string(third));
    EXPECT_TRUE(blockMinutes == 1439 || blockMinutes == 1440) << blockMinutes; // a day from the leave
    // Leaving twice is answered with 1, and the member count below shows that the repeat removed
    // nobody else.
    EXPECT_EQ(Out(guild, third).result, 1);
    EXPECT_EQ(Members(guild).size(), 2u);
}

// Takes the obstacles away one by one, so each refusal has a single cause: 1 for a character who
// is not the master, 3 while another member remains, 4 while the guild holds money, and 0 once
// nothing is left in the way.
TEST_F(SQLGuildRequests, OnlyTheMasterOfAGuildWithoutOtherMembersOrMoneyDissolvesIt)
{
    const std::int32_t master = Character(1);
    const std::int32_t member = Character(2);
    const std::uint32_t guild = Create(master, mPrefix + "g").guild.guildIdx;
    ASSERT_EQ(Member(SQL_GAME_PROCESS_GUILDUSER_ADD, guild, member), 0);
    EXPECT_EQ(Delete(SQL_GAME_PROCESS_GUILD_DELETE, guild, member), 1);
    EXPECT_EQ(Delete(SQL_GAME_PROCESS_GUILD_DELETE, guild, master), 3);
    ASSERT_EQ(Out(guild, member).result, 0);
    // A single coin is enough to block the dissolution. It is written directly, which leaves the
    // master's purse and the guild's log out of this test.
    Exec("UPDATE TB_GUILD SET money = 1 WHERE guild_idx = " + std::to_string(guild));
    EXPECT_EQ(Delete(SQL_GAME_PROCESS_GUILD_DELETE, guild, master), 4);
    Exec("UPDATE TB_GUILD SET money = 0 WHERE guild_idx = " + std::to_string(guild));
    EXPECT_EQ(Delete(SQL_GAME_PROCESS_GUILD_DELETE, guild, master), 0);
    // Dissolving removes the row itself; it is not merely marked in the deleted column that other
    // tests set by hand.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TB_GUILD WHERE guild_idx = " + std::to_string(guild)), 0);
    EXPECT_EQ(Scalar("SELECT guild_idx FROM TB_CHARACTER WHERE character_idx = " + std::to_string(master)), 0);
}

// A beginner guild differs from an ordinary one in several ways checked here: its founder pays
// nothing, its name is made from its index, it has room for 50, and leaving it sets no rejoin
// block.
TEST_F(SQLGuildRequests, ABeginnerGuildIsCreatedForItsFirstMemberAndGoesWithItsLast)
{
    // A purse of 0 shows that no fee is asked.
    const std::int32_t first = Character(1, 0, 5);
    const std::int32_t second = Character(2, 0, 5);
    sGuildCreateBeginnerRecord create{};
    // The master index sent with the guild is separate from the character who becomes its first
    // member.
    create.guild.masterIdx = 3;
    create.guild.kind = GUILD_KIND_BEGINNER;
    create.characterIdx = first;
    create.result = -1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_BEGINNER_GUILD_CREATE, &create, sizeof(create))));
    ASSERT_EQ(create.result, 0);
    const std::uint32_t guild = create.guild.guildIdx;
    EXPECT_EQ(create.guild.kind, GUILD_KIND_BEGINNER);
    EXPECT_EQ(create.guild.capacity, 50);
    // The request sends no name. The stored one contains the guild's index, so it can only be
    // complete once the index has been given.
    EXPECT_EQ(Narrow(create.guild.name), "Beginners " + std::to_string(guild));

    sBeginnerGuildUserAddRecord add{};
    add.guildIdx = static_cast<std::int32_t>(guild);
    add.characterIdx = second;
    add.position = 1;
    add.result = -1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_BEGINNER_GUILDUSER_ADD, &add, sizeof(add))));
    EXPECT_EQ(add.result, 0);
    // Refused with 3 while the second member is still inside; the same call succeeds after that
    // member has left.
    EXPECT_EQ(Delete(SQL_GAME_PROCESS_BEGINNER_GUILD_DELETE, guild, first), 3);
    const sGuildUserOutRecord left = Out(guild, second);
    EXPECT_EQ(left.result, 0);
    // Unlike a leave from an ordinary guild, this one writes no row to TB_GUILD_REJOIN, so the
    // character is free to join another guild at once.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TB_GUILD_REJOIN WHERE character_idx = " + std::to_string(second)), 0);
    EXPECT_EQ(Delete(SQL_GAME_PROCESS_BEGINNER_GUILD_DELETE, guild, first), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TB_GUILD WHERE guild_idx = " + std::to_string(guild)), 0);
}

TEST_F(SQLGuildRequests, TheSaveKeepsFortyCharactersOfTheNoticeAndTheCountSkipsDeletedGuilds)
{
    const std::uint32_t guild = Create(Character(1), mPrefix + "g").guild.guildIdx;
    sGuildUpdateRecord save{};
    save.guildIdx = static_cast<std::int32_t>(guild);
    save.level = 4;
    // Lies above 2147483647, so a signed 32-bit step anywhere between record and column would
    // change it.
    save.exp = 3000000000u;
    // 45 characters go in and 40 are expected in the column; the save succeeds with the shortened
    // text instead of being refused.
    SetName(save.notice, std::string(45, 'n'));
    save.result = -1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILD_UPDATE, &save, sizeof(save))));
    EXPECT_EQ(save.result, 0);
    EXPECT_EQ(Scalar("SELECT CHAR_LENGTH(notice) FROM TB_GUILD WHERE guild_idx = " + std::to_string(guild)), 40);
    EXPECT_EQ(Scalar("SELECT exp FROM TB_GUILD WHERE guild_idx = " + std::to_string(guild)), 3000000000LL);
    // With noticeKept set, the save must ignore its notice field. The field is emptied first, so
    // the stored length of 40 can only come from the earlier save.
    save.noticeKept = 1;
    std::memset(save.notice, 0, sizeof(save.notice));
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILD_UPDATE, &save, sizeof(save))));
    EXPECT_EQ(Scalar("SELECT CHAR_LENGTH(notice) FROM TB_GUILD WHERE guild_idx = " + std::to_string(guild)), 40);

    // The table may hold guilds of other tests, so the count is taken before and after one
    // deletion and only the difference is checked. The lock from SetUp keeps the other tests of
    // this fixture from changing the number in between.
    sVerifyGuildRecord before{0, -1, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_VERIFY_GUILD, &before, sizeof(before))));
    Exec("UPDATE TB_GUILD SET deleted = 1 WHERE guild_idx = " + std::to_string(guild));
    sVerifyGuildRecord after{0, -1, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_VERIFY_GUILD, &after, sizeof(after))));
    EXPECT_EQ(after.result, 0);
    EXPECT_EQ(after.expected + 1, before.expected);
    // rows is compared with the guild's index and not with the number of guilds: the deleted guild
    // no longer counts in expected, yet rows still reaches at least its index.
    EXPECT_GE(after.rows, static_cast<std::int32_t>(guild));
}

// Points are added to what the guild has, while level and experience are stored as sent. The 5
// points from the first request and the 2 granted with the level make 7 in both the remaining and
// the total sum.
TEST_F(SQLGuildRequests, ALevelUpStoresLevelAndExperienceAndAddsThePointsGranted)
{
    const std::uint32_t guild = Create(Character(1), mPrefix + "g").guild.guildIdx;
    sGuildPointAddRecord points{77, static_cast<std::int32_t>(guild), 5, 0, 0, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILD_POINT_ADD, &points, sizeof(points))));
    EXPECT_EQ(points.result, 0);
    EXPECT_EQ(points.remainPoint, 5u);
    EXPECT_EQ(points.totalPoint, 5u);
    // The character index is carried through the request and comes back unchanged.
    EXPECT_EQ(points.characterIdx, 77u);

    sGuildLevelUpRecord level{};
    level.guildIdx = static_cast<std::int32_t>(guild);
    level.level = 3;
    level.exp = 100;
    level.granted = 2;
    level.result = -1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILD_LEVELUP, &level, sizeof(level))));
    EXPECT_EQ(level.result, 0);
    // The new guild started at level 1, so 3 shows that the level is taken from the request and
    // not raised by one.
    EXPECT_EQ(level.level, 3);
    EXPECT_EQ(level.exp, 100u);
    EXPECT_EQ(level.remainPoint, 7u);
    EXPECT_EQ(level.totalPoint, 7u);
    EXPECT_EQ(Scalar("SELECT level FROM TB_GUILD WHERE guild_idx = " + std::to_string(guild)), 3);

    // A guild that is gone answers 1 and comes back without a row.
    Exec("UPDATE TB_GUILD SET deleted = 1 WHERE guild_idx = " + std::to_string(guild));
    // The result starts at 0 here, so the expected 1 has to be written by the request.
    sGuildLevelUpRecord gone{};
    gone.guildIdx = static_cast<std::int32_t>(guild);
    gone.level = 4;
    gone.granted = 2;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILD_LEVELUP, &gone, sizeof(gone))));
    EXPECT_EQ(gone.result, 1);
    EXPECT_EQ(gone.remainPoint, 0u);
    sGuildPointAddRecord none{77, static_cast<std::int32_t>(guild), 5, 0, 0, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILD_POINT_ADD, &none, sizeof(none))));
    EXPECT_EQ(none.result, 1);
    // Still 7: neither the 2 points of the refused level-up nor the 5 of the refused addition
    // reached the marked row.
    EXPECT_EQ(Scalar("SELECT total_point FROM TB_GUILD WHERE guild_idx = " + std::to_string(guild)), 7);
}

// The cases run in order on one guild and add up: 1000, then 2500001000, then 3100001000, which is
// cut to the cap of 3000000000. An amount over the cap is therefore accepted with result 0 and
// stored only in part.
TEST_F(SQLGuildRequests, TheFinanceTakesItsSharesUnsignedUpToItsCapAndStillPaysAWithdrawal)
{
    const std::int32_t master = Character(1);
    const std::uint32_t guild = Create(master, mPrefix + "g").guild.guildIdx; // the fee leaves 40,000
    ASSERT_NE(guild, 0u);
    const struct
    {
        std::uint32_t guild, amount;
        std::int32_t result;
        std::uint32_t finance;
    } cases[] = {
        {guild, 1000, 0, 1000},
        {guild, 2500000000u, 0, 2500001000u}, // above the signed range
        {guild, 600000000, 0, 3000000000u},   // cut at the cap
        {0x7FFFFFF0, 5, 1, 0},                // no such guild
    };
    for (const auto& c : cases)
    {
        // The amount is unsigned in the record, which lets 2500000000 through as a payment and not
        // as a negative number.
        sGuildFinanceRecord record{static_cast<std::int32_t>(c.guild), c.amount, -1, 0};
        ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILD_FINANCE, &record, sizeof(record)))) << c.amount;
        EXPECT_EQ(record.result, c.result) << c.amount;
        EXPECT_EQ(record.finance, c.finance) << c.amount;
    }
    EXPECT_EQ(Scalar("SELECT finance FROM TB_GUILD WHERE guild_idx = " + std::to_string(guild)), 3000000000);

    // The master's withdrawal runs the same procedure with a negative change.
    sGuildFinanceGetRecord taken{static_cast<std::int32_t>(guild), -1000, -1, 0, master};
    // The withdrawal moves money on both sides: the finance falls from 3000000000 to 2999999000
    // and the master's 40000 rise to 41000. The capped sum is above the signed range, so this also
    // tests a negative change against a large unsigned value.
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILD_FINANCE_GET, &taken, sizeof(taken))));
    EXPECT_EQ(taken.result, 0);
    EXPECT_EQ(taken.finance, 2999999000u);
    EXPECT_EQ(Scalar("SELECT money FROM TB_CHARACTER WHERE character_idx = " + std::to_string(master)), 41000);
}

// The record carries the time of the next allowed check. A request is accepted only when the
// stored time has passed, and then replaces it with the new one.
TEST_F(SQLGuildRequests, ADayCheckIsStoredOnceUntilItsTimeAndRefusedToOthers)
{
    const std::int32_t master = Character(1);
    const std::uint32_t guild = Create(master, mPrefix + "g").guild.guildIdx;
    const std::int32_t stranger = Character(2);
    const auto check = [&](std::int32_t character, TIMESTAMP_STRUCT next) {
        sGuildDayCheckRecord record{static_cast<std::int32_t>(guild), character, next, -1};
        EXPECT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILDUSER_DAYCHECK, &record, sizeof(record))));
        return record.result;
    };
    EXPECT_EQ(check(master, {2099, 1, 2, 0, 0, 0, 0}), 0);
    EXPECT_EQ(Scalar("SELECT YEAR(day_check) FROM TB_GUILD_USER WHERE character_idx = " + std::to_string(master)),
              2099);
    EXPECT_EQ(check(master, {2099, 1, 3, 0, 0, 0, 0}), 2); // the stored one still lies ahead
    // The day is still 2, so the refused check did not move the stored time to the 3rd.
    EXPECT_EQ(Scalar("SELECT DAY(day_check) FROM TB_GUILD_USER WHERE character_idx = " + std::to_string(master)), 2);
    // The stranger belongs to no guild and gets 1, which keeps a missing membership apart from a
    // check that came too early.
    EXPECT_EQ(check(stranger, {2099, 1, 2, 0, 0, 0, 0}), 1);
    // Moves the stored time just behind the server's own clock, so the next check is due without
    // the test having to wait.
    Exec("UPDATE TB_GUILD_USER SET day_check = NOW() - INTERVAL 1 MINUTE WHERE character_idx = " +
         std::to_string(master));
    EXPECT_EQ(check(master, {2099, 1, 3, 0, 0, 0, 0}), 0);
}

// Remaining points pay for a step while the total only records what was earned: the first step
// lowers 25 to 15 and leaves the total at 30.
TEST_F(SQLGuildRequests, ASkillStepIsLearnedForItsPointsAndRefusedWithoutThem)
{
    const std::uint32_t guild = Create(Character(1), mPrefix + "g").guild.guildIdx;
    Exec("UPDATE TB_GUILD SET remain_point = 25, total_point = 30 WHERE guild_idx = " + std::to_string(guild));
    const auto learn = [&](std::uint16_t step, std::int32_t cost) {
        // The cost is passed as a positive number and negated here, since the record holds a
        // change of points.
        sGuildSkillAddRecord record{static_cast<std::int32_t>(guild), 70, step, 3, 9, -cost, 0, 0, -1};
        EXPECT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILDSKILL_ADD, &record, sizeof(record))));
        return record;
    };
    const auto first = learn(0, 10);
    EXPECT_EQ(first.result, 0);
    EXPECT_EQ(first.remainPoint, 15u);
    EXPECT_EQ(first.totalPoint, 30u);
    // 20 points are more than the 15 left, so the answer is 5. The next line asks for the same
    // step at exactly 15, which is allowed and brings the remainder to 0.
    EXPECT_EQ(learn(1, 20).result, 5);
    EXPECT_EQ(learn(1, 15).result, 0);
    // The second learning raises the stored step of skill 70 from 0 to 1.
    EXPECT_EQ(Scalar("SELECT step FROM TB_GUILD_SKILL WHERE guild_idx = " + std::to_string(guild) +
                     " AND skill_idx = 70"),
              1);
    EXPECT_EQ(Scalar("SELECT remain_point FROM TB_GUILD WHERE guild_idx = " + std::to_string(guild)), 0);
}

// Stores a limit above the signed range together with two grades, then shows that a guild marked
// as deleted is refused with 1.
TEST_F(SQLGuildRequests, TheStorageSettingsAreStoredForAGuildThatExists)
{
    const std::uint32_t guild = Create(Character(1), mPrefix + "g").guild.guildIdx;
    const auto set = [&](std::uint32_t index, std::uint32_t limit) {
        sGuildStorageSettingsRecord record{static_cast<std::int32_t>(index), limit, 3, 2, {}, -1};
        EXPECT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILDINVEN_GRADE, &record, sizeof(record))));
        return record.result;
    };
    EXPECT_EQ(set(guild, 3'000'000'000u), 0);
    // MySQL can report no changed rows when an update writes the values already stored; the
    // request must still answer 0 and not treat the guild as missing.
    EXPECT_EQ(set(guild, 3'000'000'000u), 0); // the same values again
    // Packs three columns into one number so that a single query checks them: 3000000000 * 100 + 3
    // * 10 + 2 = 300000000032.
    EXPECT_EQ(Scalar("SELECT inven_limit * 100 + money_grade * 10 + item_grade FROM TB_GUILD WHERE guild_idx = " +
                     std::to_string(guild)),
              300'000'000'032);
    Exec("UPDATE TB_GUILD SET deleted = 1 WHERE guild_idx = " + std::to_string(guild));
    EXPECT_EQ(set(guild, 5), 1);
}

// Writes a mark and reads it back through another request, so both directions of the binary column
// are covered.
TEST_F(SQLGuildRequests, AMarkIsStoredWholeWithItsDateAndTheGuildSelectReturnsIt)
{
    const std::uint32_t guild = Create(Character(1), mPrefix + "g").guild.guildIdx;
    sGuildMarkUpdateRecord record{static_cast<std::int32_t>(guild), {2026, 5, 6, 7, 8, 9, 0}, {}, -1};
    // A period of 251 does not line up with blocks of a power of two: byte 250 is 250, byte 251 is
    // 0 again and byte 256 is 5. A block lost, repeated or shifted by such a size would therefore
    // show in the comparison. The zero bytes also show whether the mark is handled as binary data
    // and not as text ending at a zero.
    for (std::size_t i = 0; i < sizeof(record.mark); ++i)
        record.mark[i] = static_cast<std::uint8_t>(i % 251);
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILDMARK_UPDATE, &record, sizeof(record))));
    EXPECT_EQ(record.result, 0);
    sGuildSelectRecord select{};
    select.guildIdx = static_cast<std::int32_t>(guild);
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILD_SELECT, &select, sizeof(select))));
    EXPECT_EQ(select.guild.markDate.year, 2026);
    EXPECT_EQ(select.guild.markDate.second, 9);
    EXPECT_EQ(0, std::memcmp(select.guild.mark, record.mark, sizeof(record.mark)));
    // The same record is sent again with only the guild changed, so the answer 1 comes from the
    // missing guild and not from the mark.
    record.guildIdx = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILDMARK_UPDATE, &record, sizeof(record))));
    EXPECT_EQ(record.result, 1);
}

// A union is stored as one row for each side, and each request must treat the pair alike whichever
// guild asks. The union is made by the first guild and broken by the second for that reason.
TEST_F(SQLGuildRequests, TwoGuildsAllyOnceAndBreakTheirUnionOnce)
{
    const std::int32_t master = Character(1);
    const std::uint32_t first = Create(master, mPrefix + "a").guild.guildIdx;
    const std::uint32_t second = Create(Character(2), mPrefix + "b").guild.guildIdx;
    const auto unite = [&](std::uint32_t guild, std::uint32_t other) {
        sGuildUnionAddRecord record{static_cast<std::int32_t>(guild), static_cast<std::int32_t>(other), {}, -1};
        EXPECT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILDUNION_ADD, &record, sizeof(record))));
        return record.result;
    };
    const auto part = [&](std::uint32_t guild, std::uint32_t other) {
        sGuildUnionBreakRecord record{static_cast<std::int32_t>(guild), static_cast<std::int32_t>(other), -1};
        EXPECT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILDUNION_BREAK, &record, sizeof(record))));
        return record.result;
    };
    // Counts the rows of both guilds together: 2 while they are allied and 0 after the break.
    const std::string rows = "SELECT COUNT(*) FROM TB_GUILD_UNION WHERE guild_idx IN (" + std::to_string(first) +
                             ", " + std::to_string(second) + ")";
    // A guild cannot ally with itself or with index 0; both get the answer 1 and write nothing, as
    // the count of 2 after the first real union confirms.
    EXPECT_EQ(unite(first, first), 1);
    EXPECT_EQ(unite(first, 0), 1);
    EXPECT_EQ(unite(first, second), 0);
    EXPECT_EQ(Scalar(rows), 2); // once for each side
    // Asked from the other side, the existing union is found and answered with 4.
    EXPECT_EQ(unite(second, first), 4);
    // Neither guild dissolves while allied.
    EXPECT_EQ(Delete(SQL_GAME_PROCESS_GUILD_DELETE, first, master), 6);
    EXPECT_EQ(part(second, first), 0);
    EXPECT_EQ(Scalar(rows), 0);
    // Nothing is left to break, so the repeat gets 3 and not another success.
    EXPECT_EQ(part(first, second), 3);
}

// Checks the waiting time to the second. The union is broken at 10:00:00 on the 4th, so both
// guilds are refused with 6 up to 09:59:59 on the 5th and accepted at 10:00:00.
TEST_F(SQLGuildRequests, ABrokenUnionKeepsBothGuildsFromAnotherForADay)
{
    const std::uint32_t a = Create(Character(1), mPrefix + "a").guild.guildIdx;
    const std::uint32_t b = Create(Character(2), mPrefix + "b").guild.guildIdx;
    const std::uint32_t c = Create(Character(3), mPrefix + "c").guild.guildIdx;
    // The session's clock stands still at a chosen second, so the procedures' NOW() is known.
    const auto at = [&](const std::string& when) { Exec("SET timestamp = UNIX_TIMESTAMP('" + when + "')"); };
    // Gives back the whole record, because a refusal for the waiting time also tells in until when
    // it ends.
    const auto unite = [&](std::uint32_t guild, std::uint32_t other) {
        sGuildUnionAddRecord record{static_cast<std::int32_t>(guild), static_cast<std::int32_t>(other), {}, -1};
        EXPECT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILDUNION_ADD, &record, sizeof(record))));
        return record;
    };
    at("2031-03-04 05:06:07");
    ASSERT_EQ(unite(a, b).result, 0);
    at("2031-03-04 10:00:00");
    sGuildUnionBreakRecord broken{static_cast<std::int32_t>(b), static_cast<std::int32_t>(a), -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILDUNION_BREAK, &broken, sizeof(broken))));
    ASSERT_EQ(broken.result, 0);

    // The order matters: the refusals come first, as the two accepted unions at the end change the
    // state. Guild c was never allied, so its refusals can only come from the partner's waiting
    // time.
    const struct
    {
        const char* now;
        std::uint32_t guild, other;
        std::int32_t result;
    } cases[] = {
        {"2031-03-04 10:00:00", a, b, 6}, // the same pair again
        {"2031-03-04 10:00:00", c, a, 6}, // the side that was left waits too, as the inviting guild
        {"2031-03-05 09:59:59", b, c, 6}, // and the side that broke it, as the answering guild
        {"2031-03-05 10:00:00", c, a, 0}, // the day is over
        {"2031-03-05 10:00:00", b, a, 0},
    };
    for (const auto& step : cases)
    {
        at(step.now);
        const sGuildUnionAddRecord record = unite(step.guild, step.other);
        EXPECT_EQ(record.result, step.result) << step.now << " " << step.guild << "+" << step.other;
        // Only this refusal carries an end time, so until is not looked at for the other results.
        if (step.result == 6)
        {
            const TIMESTAMP_STRUCT& until = record.until;
            // Comparing the parts as one vector prints the whole time when it differs. The end
            // stays the same in all three refusals, so asking again does not lengthen the wait.
            EXPECT_EQ(std::vector<int>({until.year, until.month, until.day, until.hour, until.minute, until.second}),
                      std::vector<int>({2031, 3, 5, 10, 0, 0}));
        }
    }
    // The two unions accepted last, with c and with b, each left a row on the side of a.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TB_GUILD_UNION WHERE guild_idx = " + std::to_string(a)), 2);
    // Lets NOW() follow the server's clock again.
    Exec("SET timestamp = DEFAULT");
}
} // namespace

// The guild storage: items and money between a member and the guild, each with its log line in one transaction.
class SQLGuildStorage : public SQLGuildRequests
{
protected:
    std::int64_t Money(std::int32_t character)
    {
        return Scalar("SELECT money FROM TB_CHARACTER WHERE character_idx = " + std::to_string(character));
    }
    std::int64_t GuildMoney(std::uint32_t guild)
    {
        return Scalar("SELECT money FROM TB_GUILD WHERE guild_idx = " + std::to_string(guild));
    }
    // Compared before and after refused requests to show that a refusal leaves no log line.
    std::int64_t LogLines(std::uint32_t guild)
    {
        return Scalar("SELECT COUNT(*) FROM TB_GUILD_LOG WHERE guild_idx = " + std::to_string(guild));
    }
    // Where the row is: character/guild/place/slot.
    std::string Where(std::int64_t row)
    {
        // An item lies either with a character or with a guild, and the other owner is 0:
        // "0/<guild>/4/458" is storage slot 458 and "<character>/0/0/40" is bag slot 40. A row
        // that is gone gives -1 in each part.
        const std::string id = std::to_string(row);
        return std::to_string(Scalar("SELECT character_idx FROM TB_INVENTORY WHERE inventory_idx = " + id)) + "/" +
               std::to_string(Scalar("SELECT guild_idx FROM TB_INVENTORY WHERE inventory_idx = " + id)) + "/" +
               std::to_string(Scalar("SELECT place FROM TB_INVENTORY WHERE inventory_idx = " + id)) + "/" +
               std::to_string(Scalar("SELECT slot FROM TB_INVENTORY WHERE inventory_idx = " + id));
    }
    // Puts an item straight into the bag, which is place 0, and returns its row index. That index
    // stays with the item through its moves, so the tests follow it with Where.
    std::int64_t Item(std::int32_t character, int slot, int itemId = 3001, int count = 2)
    {
        Exec("INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count) VALUES (" +
             std::to_string(character) + ", 0, 1, " + std::to_string(itemId) + ", " + std::to_string(slot) + ", " +
             std::to_string(count) + ")");
        return Scalar("SELECT MAX(inventory_idx) FROM TB_INVENTORY WHERE character_idx = " +
                      std::to_string(character));
    }
    // The sign of the amount chooses the direction: positive pays into the guild, negative takes
    // out. The return code goes to the caller in ran and is not checked here, because one test
    // needs the request itself to fail.
    sGuildDepositRecord Deposit(std::uint32_t guild, std::int32_t character, std::int32_t amount, SQLRETURN& ran)
    {
        sGuildDepositRecord record{};
        record.guildIdx = static_cast<std::int32_t>(guild);
        record.amount = amount;
        record.characterIdx = character;
        SetName(record.log.name, "Payer");
        record.log.kind = amount > 0 ? GUILD_LOG_MONEY_IN : GUILD_LOG_MONEY_OUT;
        ran = Run(SQL_GAME_PROCESS_GUILD_DEPOSIT, &record, sizeof(record));
        return record;
    }
    // Moves one item between bag and storage: direction 0 puts it in, direction 1 takes it out.
    // from and to are slots on different sides, so their meaning changes with the direction. The
    // same number serves as the log line's kind, and a line written for direction 1 is later read
    // back as GUILD_LOG_ITEM_OUT.
    sGuildInvenMove2Record Move2(std::uint32_t guild, std::int32_t character, std::int8_t direction,
                                 std::int64_t row, int from, int to)
    {
        sGuildInvenMove2Record record{};
        record.guildIdx = static_cast<std::int32_t>(guild);
        record.direction = direction;
        record.inventoryIdx = static_cast<std::int32_t>(row);
        record.characterIdx = character;
        record.from = static_cast<std::int16_t>(from);
        record.to = static_cast<std::int16_t>(to);
        SetName(record.log.name, "Mover");
        record.log.kind = direction;
        EXPECT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILDINVEN_MOVE2, &record, sizeof(record))));
        return record;
    }
};

// Each accepted payment must change purse, guild and log together, and each refusal none of them.
// After the fee the master has 50000; paying 20000 and taking back 5000 leaves 35000 in the purse
// and 15000 in the guild.
TEST_F(SQLGuildStorage, MoneyMovesBetweenThePurseAndTheGuildInOneTransaction)
{
    const std::int32_t master = Character(1, 60000);
    const std::uint32_t guild = Create(master, mPrefix + "g").guild.guildIdx; // the fee leaves 50,000
    ASSERT_NE(guild, 0u);
    // Starts as an error so that only a request that really ran can satisfy the first check.
    SQLRETURN ran = SQL_ERROR;

    sGuildDepositRecord paid = Deposit(guild, master, 20000, ran);
    ASSERT_TRUE(SQL_SUCCEEDED(ran));
    EXPECT_EQ(paid.result, 0);
    EXPECT_EQ(paid.guildMoney, 20000u);
    EXPECT_EQ(paid.logResult, 0);
    EXPECT_GT(paid.log.time.year, 2000);
    EXPECT_EQ(Money(master), 30000);
    EXPECT_EQ(GuildMoney(guild), 20000);

    const sGuildDepositRecord taken = Deposit(guild, master, -5000, ran);
    ASSERT_TRUE(SQL_SUCCEEDED(ran));
    EXPECT_EQ(taken.result, 0);
    EXPECT_EQ(taken.guildMoney, 15000u);
    EXPECT_EQ(Money(master), 35000);
    EXPECT_EQ(LogLines(guild), 2);

    // Refusals by the guild's sum change nothing and write no line.
    const struct
    {
        std::int32_t amount;
        // The values sit right at the limits: 15001 is one more than the guild holds, 0 is no
        // movement at all, and 99985001 would bring the guild to 100000001, one above its maximum.
        // The last is answered with 6 although the purse holds only 35000, so the guild's limit is
        // checked before the purse.
        std::int32_t result;
    } refusals[] = {{-15001, 3}, {0, 3}, {100000000 - 15000 + 1, 6}};
    for (const auto& refusal : refusals)
    {
        const sGuildDepositRecord refused = Deposit(guild, master, refusal.amount, ran);
        ASSERT_TRUE(SQL_SUCCEEDED(ran)) << refusal.amount;
        EXPECT_EQ(refused.result, refusal.result) << refusal.amount;
        // A refusal still reports the guild's current sum, so the caller can correct its own copy.
        EXPECT_EQ(refused.guildMoney, 15000u) << refusal.amount;
    }
    EXPECT_EQ(Deposit(0x7FFFFFF0, master, 10, ran).result, 1);

    // A purse that cannot pay fails the request after the guild's step: both sums stay as they were.
    Deposit(guild, master, 35001, ran);
    // An amount of 35001 is one more than the purse holds. This is reported through the return
    // code and not through result, and the three checks below show that the guild's step and the
    // log line were rolled back with it.
    EXPECT_FALSE(SQL_SUCCEEDED(ran));
    EXPECT_EQ(Money(master), 35000);
    EXPECT_EQ(GuildMoney(guild), 15000);
    EXPECT_EQ(LogLines(guild), 2);
}

// Follows two items through the whole storage: in from the master's bag, exchanged inside, one out
// to another member, and finally the list and the log read back.
TEST_F(SQLGuildStorage, ItemsGoIntoTheStorageAndOutToAnotherMembersBag)
{
    const std::int32_t master = Character(1);
    const std::int32_t second = Character(2);
    const std::int32_t stranger = Character(3);
    const std::uint32_t guild = Create(master, mPrefix + "g").guild.guildIdx;
    ASSERT_NE(guild, 0u);
    ASSERT_EQ(Member(SQL_GAME_PROCESS_GUILDUSER_ADD, guild, second), 0);
    const std::int64_t sword = Item(master, 33, 3001, 1);
    const std::int64_t potion = Item(master, 34, 3002, 5);
    const std::int64_t own = Item(second, 40);
    const std::string g = std::to_string(guild);

    const sGuildInvenMove2Record in = Move2(guild, master, 0, sword, 33, 458);
    EXPECT_EQ(in.result, 0);
    EXPECT_EQ(in.item.idx, sword);
    // The answer describes the item at its new place, so the slot is already the one in the
    // storage.
    EXPECT_EQ(in.item.slot, 458);
    EXPECT_EQ(in.item.itemId, 3001);
    EXPECT_EQ(in.logResult, 0);
    EXPECT_EQ(Where(sword), "0/" + g + "/4/458");
    EXPECT_EQ(Move2(guild, master, 0, potion, 34, 459).result, 0);

    // Refusals leave every row where it was: a taken storage slot, a slot past the storage's last record, an item
    // that is not at its slot, a character outside the guild, a taken bag slot.
    const struct
    {
        // Since refusals change nothing, each entry meets the same state: the sword at 458 and the
        // potion at 459 in the storage, and the second member's own item in bag slot 40.
        std::int32_t character;
        std::int8_t direction;
        std::int64_t row;
        int from, to;
        std::int32_t result;
    } refusals[] = {
        {second, 0, own, 40, 459, 2}, {second, 0, own, 40, 608, 2}, {second, 0, own, 41, 460, 4},
        {stranger, 1, sword, 458, 33, 1}, {second, 1, sword, 458, 40, 2}, {second, 1, sword, 459, 41, 4},
    };
    for (const auto& refusal : refusals)
        EXPECT_EQ(Move2(guild, refusal.character, refusal.direction, refusal.row, refusal.from, refusal.to).result,
                  refusal.result)
            << refusal.row << " " << refusal.to;
    EXPECT_EQ(Where(sword), "0/" + g + "/4/458");
    EXPECT_EQ(Where(own), std::to_string(second) + "/0/0/40");
    // Only the two accepted deposits have written a line; the six refusals added none.
    EXPECT_EQ(LogLines(guild), 2);

    // Moves inside the storage exchange two items.
    sGuildInvenMoveRecord swap{static_cast<std::int32_t>(guild), 458, 459, 0, 0, -1, 0, {}};
    // The request length given is 24 and not the size of the whole record.
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILDINVEN_MOVE, &swap, 24)));
    EXPECT_EQ(swap.result, 0);
    // The target slot was taken, so both rows come back with their new slots: the moved one first,
    // then the one it pushed to the old slot.
    ASSERT_EQ(swap.count, 2u);
    EXPECT_EQ(swap.items[0].idx, sword);
    EXPECT_EQ(swap.items[0].slot, 459);
    EXPECT_EQ(swap.items[1].idx, potion);
    EXPECT_EQ(swap.items[1].slot, 458);

    // The sword is now at 459 because of the exchange. The master put it in and the second member
    // takes it out, so the storage belongs to the guild and not to the giver.
    const sGuildInvenMove2Record out = Move2(guild, second, 1, sword, 459, 41);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.item.slot, 41);
    EXPECT_EQ(Where(sword), std::to_string(second) + "/0/0/41");

    std::vector<char> buffer(SQL_REQUEST_BUFFER);
    auto& list = *reinterpret_cast<sGuildListRecord*>(buffer.data());
    list.guildIdx = static_cast<std::int32_t>(guild);
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILDINVEN_SELECT, buffer.data(), sizeof(list))));
    // With the sword gone, the potion is the only stored row.
    ASSERT_EQ(list.count, 1u);
    const auto* stored = reinterpret_cast<const TB_INVENTORY*>(buffer.data() + sizeof(list));
    EXPECT_EQ(stored[0].idx, potion);
    EXPECT_EQ(stored[0].count, 5);

    // The buffer still holds the previous answer, so its header is written anew before it serves
    // the next request.
    list = sGuildListRecord{static_cast<std::int32_t>(guild), 0};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_GUILDLOG_SELECT, buffer.data(), sizeof(list))));
    // Two deposits and one withdrawal make three lines; the exchange inside the storage wrote
    // none.
    ASSERT_EQ(list.count, 3u);
    const auto* lines = reinterpret_cast<const GuildLogEntry*>(buffer.data() + sizeof(list));
    EXPECT_EQ(lines[0].kind, GUILD_LOG_ITEM_OUT); // newest first
    EXPECT_EQ(Narrow(lines[0].name), "Mover");
    // For item moves value2 holds the item id and value3 the count, as the potion's 5 in the next
    // line shows.
    EXPECT_EQ(lines[0].value2, 3001);
    EXPECT_EQ(lines[1].value3, 5);
}

// Each request names the row and the slot where the sender believes it lies. When that no longer
// holds, the answer is 4 and nothing moves, which keeps two requests built on the same old view
// from doubling the item.
TEST_F(SQLGuildStorage, AnItemMovedTwiceFromTheSameCopyMovesOnce)
{
    const std::int32_t master = Character(1);
    const std::int32_t second = Character(2);
    const std::uint32_t guild = Create(master, mPrefix + "g").guild.guildIdx;
    ASSERT_NE(guild, 0u);
    ASSERT_EQ(Member(SQL_GAME_PROCESS_GUILDUSER_ADD, guild, second), 0);
    const std::int64_t sword = Item(master, 33, 3001, 1);
    const std::string g = std::to_string(guild);
    const std::string rows = "SELECT COUNT(*) FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(sword);

    // Two requests from one bag copy: the second finds the row gone from the bag.
    EXPECT_EQ(Move2(guild, master, 0, sword, 33, 458).result, 0);
    // Slot 459 is free, so the refusal comes from the item's absence from the bag and not from the
    // target.
    EXPECT_EQ(Move2(guild, master, 0, sword, 33, 459).result, 4);
    EXPECT_EQ(Where(sword), "0/" + g + "/4/458");
    // Two members whose storage copies both show it take it out: the first gets it, the second nothing.
    EXPECT_EQ(Move2(guild, second, 1, sword, 458, 40).result, 0);
    // Again the target differs from the first request's, so nothing but the missing item stands in
    // the way.
    EXPECT_EQ(Move2(guild, master, 1, sword, 458, 41).result, 4);
    EXPECT_EQ(Where(sword), std::to_string(second) + "/0/0/40");
    // The item is still a single row, and the log below holds one line for each of the two moves
    // that succeeded.
    EXPECT_EQ(Scalar(rows), 1);
    EXPECT_EQ(LogLines(guild), 2);
}
