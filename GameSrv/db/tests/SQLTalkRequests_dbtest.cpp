// The talk requests against the private instance through the catalogue: the friend list with its 50 places,
// insert, update and delete answers, and the whisper target's look-up (only characters in the world).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "GameSrv/db/FriendRecords.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGame.h"
#include "common/tests/TestConnection.h"

namespace
{
// The text is cut to N - 1 units and the rest of the field is zeroed, so the name is always
// terminated and no earlier contents survive. Each char is widened on its own, which suits the
// plain ASCII names used here.
template <std::size_t N> void SetName(char16_t (&field)[N], const std::string& text)
{
    char16_t units[N] = {};
    for (std::size_t i = 0; i + 1 < N && i < text.size(); ++i)
        units[i] = static_cast<char16_t>(text[i]);
    std::memcpy(field, units, sizeof(units));
}

// Stops at the first zero unit or at size, so a field filled to its last unit without a terminator
// can still be read.
std::string Narrow(const char16_t* units, std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i < size && units[i] != 0; ++i)
        text += static_cast<char>(units[i]);
    return text;
}

// Requests and direct SQL share the one statement of mGame, so each helper resets it before use. A
// result still to be read must be fetched before the next helper runs.
class SQLTalkRequests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mGame.Connected());
        std::random_device random;
        // The random number keeps names of different runs apart. With the suffix from Name the
        // longest used here has 12 characters, such as F12345678_51.
        mPrefix = "F" + std::to_string(random() % 100000000);
        // A member index no account has, so the characters never show in a real member's character list.
        mMember = 0x70000000 + static_cast<std::int32_t>(random() % 0x0FFFFFFF);
    }
    // The answer is written into the same record that carried the request. The offset goes in as
    // the length of the request part and is left in mOffset as the request changed it, so a test
    // can check the length of the answer.
    template <class Record> SQLRETURN Run(std::uint32_t code, Record& record, std::uint32_t offset = sizeof(Record))
    {
        mOffset = offset;
        mGame.Statement().Reset();
        mGame.Statement().SetRecordCapacity(SQL_REQUEST_BUFFER);
        return GameRequests().Run(mGame.Statement(), code, reinterpret_cast<char*>(&record), mOffset);
    }
    // A character written straight into the table; its index.
    std::int32_t Character(int number, int level = 7, int job = 1200, int map = 33)
    {
        const std::string name = mPrefix + "_" + std::to_string(number);
        cSQLStatement& s = mGame.Statement();
        s.Reset();
        // The name is quoted but not escaped, which works because it holds only letters, digits
        // and an underscore.
        const std::string insert =
            "INSERT INTO TB_CHARACTER (member_idx, name, slot, level, class_group, class_variant, job, hair1, hair2, "
            "face, map_idx, hp, mp, bag_end, wear_end, warehouse_end, makeskill_end) VALUES (" +
            std::to_string(mMember) + ", '" + name + "', 0, " +
            std::to_string(level) + ", 0, 0, " + std::to_string(job) + ", 1, 1, 1, " + std::to_string(map) +
            ", 1, 1, 57, 10, 182, 1)";
        // EXPECT rather than ASSERT, since ASSERT can only be used in a function that returns
        // void.
        EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)insert.c_str(), SQL_NTS))) << insert;
        s.Reset();
        // LAST_INSERT_ID belongs to the connection, so it has to be asked for on this one and
        // before any other insert.
        SQLExecDirect(s.GetHandle(), (SQLCHAR*) "SELECT LAST_INSERT_ID()", SQL_NTS);
        std::int32_t id = 0;
        SQLFetch(s.GetHandle());
        SQLGetData(s.GetHandle(), 1, SQL_C_SLONG, &id, 0, nullptr);
        s.Reset();
        return id;
    }
    // The character's presence in the world on channel 3, running out `seconds` from now (past when negative).
    void SetPresence(std::int32_t character, int seconds)
    {
        // The end time is reckoned from the database's own NOW(), so the clock of the machine
        // running the test has no influence.
        const std::string update = "UPDATE TB_CHARACTER SET online_channel = 3, online_until = NOW() + INTERVAL " +
                                   std::to_string(seconds) + " SECOND WHERE character_idx = " +
                                   std::to_string(character);
        cSQLStatement& s = mGame.Statement();
        s.Reset();
        EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)update.c_str(), SQL_NTS))) << update;
        s.Reset();
    }
    std::string Name(int number) const { return mPrefix + "_" + std::to_string(number); }
    sFriendInsertRecord Insert(std::int32_t character, const std::string& name)
    {
        sFriendInsertRecord record{};
        record.characterIdx = character;
        SetName(record.name, name);
        // Zero means success, so the result starts at -1 to prove that the request wrote it.
        record.result = -1;
        EXPECT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_FRIEND_INSERT, record)));
        return record;
    }
    // Only the first FRIEND_SELECT_LENGTH bytes go in as the request; count and the rows come back
    // behind the character's index. The record is zeroed first, so rows the answer does not fill
    // read as zero.
    std::unique_ptr<sFriendSelectRecord> Select(std::int32_t character)
    {
        auto record = std::make_unique<sFriendSelectRecord>();
        std::memset(record.get(), 0, sizeof(*record));
        record->characterIdx = character;
        EXPECT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_FRIEND_SELECT, *record, FRIEND_SELECT_LENGTH)));
        return record;
    }
    // Serves both update and delete, whose record is the same. The friend comes first and the
    // owner of the list second; swapping them addresses the other character's list.
    std::int32_t Key(std::uint32_t code, std::int32_t friendIdx, std::int32_t character)
    {
        sFriendKeyRecord record{friendIdx, character, -1};
        EXPECT_TRUE(SQL_SUCCEEDED(Run(code, record)));
        return record.result;
    }

    cTestConnection mGame{"NYRA_GAMEDB"};
    std::uint32_t mOffset = 0;
    std::string mPrefix;
    std::int32_t mMember = 0;
};
} // namespace

TEST_F(SQLTalkRequests, InsertAnswersEachCaseAndTheListCarriesTheFriendAsSavedWithHisChannel)
{
    const std::int32_t aria = Character(1);
    // Level, job and map differ from the defaults that Character gives, so a value taken from the
    // owner's row would show.
    const std::int32_t brin = Character(2, 41, 3300, 501);

    const sFriendInsertRecord added = Insert(aria, Name(2));
    EXPECT_EQ(added.result, 0);
    EXPECT_EQ(added.friendIdx, brin);
    struct Case
    {
        std::string name;
        std::int32_t result;
    };
    // 2 answers a friend already listed; 1 answers the owner's own name, an unknown name and an
    // empty one. None of them may add a row, which the count of 1 below confirms.
    for (const Case& c : {Case{Name(2), 2}, Case{Name(1), 1}, Case{Name(99), 1}, Case{"", 1}})
        EXPECT_EQ(Insert(aria, c.name).result, c.result) << c.name;

    const auto list = Select(aria);
    ASSERT_EQ(list->count, 1u);
    // The answer grows with the rows found: one friend makes it the fixed part plus one entry, not
    // room for all fifty.
    EXPECT_EQ(mOffset, FRIEND_SELECT_LENGTH + sizeof(FriendEntry));
    const FriendEntry& entry = list->rows[0];
    EXPECT_GE(entry.recordIdx, 1);
    EXPECT_EQ(entry.characterIdx, static_cast<std::uint32_t>(brin));
    EXPECT_EQ(Narrow(entry.name, std::size(entry.name)), Name(2));
    EXPECT_EQ(entry.level, 41);
    EXPECT_EQ(entry.job, 3300u);
    EXPECT_EQ(entry.map, 501);
    EXPECT_EQ(entry.channelNo, 0u) << "not in the world";
    EXPECT_EQ(entry.inactive, 0);
    // The list is one-sided.
    EXPECT_EQ(Select(brin)->count, 0u);
    // In the world, the friend is listed with his channel until his presence runs out.
    SetPresence(brin, 60);
    EXPECT_EQ(Select(aria)->rows[0].channelNo, 3u);
    SetPresence(brin, -1);
    EXPECT_EQ(Select(aria)->rows[0].channelNo, 0u);
}

TEST_F(SQLTalkRequests, FiftyFriendsAreStoredAndTheFiftyFirstIsRefused)
{
    // The owner takes number 0, so friend i is the character numbered i.
    const std::int32_t owner = Character(0);
    for (int i = 1; i <= 51; ++i)
        Character(i);
    for (int i = 1; i <= 50; ++i)
        ASSERT_EQ(Insert(owner, Name(i)).result, 0) << i;
    // Character 51 exists, so the refusal comes from the full list (3) and not from an unknown
    // name (1).
    EXPECT_EQ(Insert(owner, Name(51)).result, 3);

    const auto list = Select(owner);
    ASSERT_EQ(list->count, FRIEND_LIST_SIZE);
    EXPECT_EQ(Narrow(list->rows[0].name, CHAT_NAME_UNITS), Name(1));
    EXPECT_EQ(Narrow(list->rows[49].name, CHAT_NAME_UNITS), Name(50));
    // Record indexes rise from the first row to the last, matching the order in which the friends
    // were added.
    EXPECT_LT(list->rows[0].recordIdx, list->rows[49].recordIdx);
}

TEST_F(SQLTalkRequests, UpdateFlipsTheInactiveMarkAndDeleteRemovesOnlyTheOwnersEntry)
{
    const std::int32_t aria = Character(1);
    const std::int32_t brin = Character(2);
    ASSERT_EQ(Insert(aria, Name(2)).result, 0);
    // Each lists the other, so the delete below can be shown to leave the opposite entry alone.
    ASSERT_EQ(Insert(brin, Name(1)).result, 0);

    EXPECT_EQ(Key(SQL_GAME_PROCESS_FRIEND_UPDATE, brin, aria), 0);
    EXPECT_EQ(Select(aria)->rows[0].inactive, 1);
    // The same request again takes the mark back: 0 to 1, then 1 to 0.
    EXPECT_EQ(Key(SQL_GAME_PROCESS_FRIEND_UPDATE, brin, aria), 0);
    EXPECT_EQ(Select(aria)->rows[0].inactive, 0);
    // Aria is not on her own list, so no entry matches and the answer is 1.
    EXPECT_EQ(Key(SQL_GAME_PROCESS_FRIEND_UPDATE, aria, aria), 1);

    EXPECT_EQ(Key(SQL_GAME_PROCESS_FRIEND_DELETE, brin, aria), 0);
    EXPECT_EQ(Key(SQL_GAME_PROCESS_FRIEND_DELETE, brin, aria), 1);
    EXPECT_EQ(Select(aria)->count, 0u);
    EXPECT_EQ(Select(brin)->count, 1u);
}

TEST_F(SQLTalkRequests, TheWhisperTargetIsFoundByNameOnlyWhileHeIsInTheWorld)
{
    const std::int32_t aria = Character(1);
    const std::int32_t brin = Character(2);
    // Aria's presence runs for another minute, Brin's has run out (as after his logout).
    SetPresence(aria, 60);
    SetPresence(brin, -1);
    struct Case
    {
        std::string name;
        std::int32_t found;
    };
    for (const Case& c : {Case{Name(1), aria}, Case{Name(2), 0}, Case{Name(9), 0}, Case{"", 0}})
    {
        sCharacterLoginRecord record{};
        // Starts at -1 so that the 0 for nobody found must come from the request, which succeeds
        // in that case too.
        record.characterIdx = -1;
        SetName(record.name, c.name);
        ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_LOGIN, record))) << c.name;
        EXPECT_EQ(record.characterIdx, c.found) << c.name;
    }
}
