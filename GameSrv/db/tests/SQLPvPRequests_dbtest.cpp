// The PvP requests against the private instance: a character's PvP points saved, and the registrations of a PvP
// channel's event registered once, listed in the order they came within a level range, withdrawn and cleared.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "GameSrv/db/PvPRecords.h"
#include "GameSrv/db/SQLGame.h"
#include "common/tests/TestConnection.h"

namespace
{
// Sends PvP requests through one buffer that Run zeroes, fills with the given record and leaves
// holding the answer. Answer reads that buffer in place, so what it returns is good only until the
// next Run. Register and List wrap the insert and the select, and List turns its rows into text so
// that one comparison covers order, channel and level. TearDown deletes whatever the run's own PvP
// channel still holds, also after a failed check.
class SQLPvPRequests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mGame.Connected()) << "run scripts/db start and eval \"$(scripts/db env)\"";
        std::random_device random;
        // Gives 0x60000000 to 0x6FFFFFFE, which stays positive in 32 bits and leaves room for the
        // small offsets the tests add.
        mSeed = 0x60000000 + static_cast<std::int32_t>(random() % 0x0FFFFFFF);
        // A PvP channel of this run only, so that concurrent runs never share registrations.
        mPvPChannel = static_cast<std::int16_t>(1000 + random() % 30000);
        std::memset(mBuffer.get(), 0, SQL_REQUEST_BUFFER);
    }
    void TearDown() override { Exec("DELETE FROM TB_PVP_USER WHERE pvp_channel = " + std::to_string(mPvPChannel)); }

    // The record type follows from the code, so a record of another request does not compile and
    // callers may pass a plain braced list.
    template <std::uint32_t Code> SQLRETURN Run(const typename SQLRecordOf<Code>::Type& record)
    {
        std::memset(mBuffer.get(), 0, SQL_REQUEST_BUFFER);
        std::memcpy(mBuffer.get(), &record, sizeof(record));
        mOffset = SQLRecordOf<Code>::length;
        mGame.Statement().Reset();
        mGame.Statement().SetRecordCapacity(SQL_REQUEST_BUFFER);
        return GameRequests().Run(mGame.Statement(), Code, mBuffer.get(), mOffset);
    }
    template <class Record> const Record& Answer() const { return *reinterpret_cast<const Record*>(mBuffer.get()); }
    std::int64_t Query(const std::string& query)
    {
        mGame.Statement().Reset();
        return mGame.Scalar(query.c_str());
    }
    void Exec(const std::string& statement)
    {
        mGame.Statement().Reset();
        ASSERT_TRUE(mGame.Run(statement.c_str())) << statement;
    }

    std::int32_t Register(std::int32_t character, std::int8_t level, std::int16_t channel = 1)
    {
        sPvPUserInsertRecord insert{};
        insert.pvpChannel = mPvPChannel;
        insert.channel = channel;
        insert.characterIdx = character;
        insert.level = level;
        insert.result = -1;
        // A refused registration is still a successful call; the refusal is told by the result
        // alone.
        EXPECT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_PVP_USER_INSERT>(insert)));
        return Answer<sPvPUserInsertRecord>().result;
    }
    // The registrations listed for levels min..max: the character ids in order.
    std::string List(std::int8_t minLevel, std::int8_t maxLevel)
    {
        sPvPUserSelectRecord select{};
        select.pvpChannel = mPvPChannel;
        select.minLevel = minLevel;
        select.maxLevel = maxLevel;
        EXPECT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_PVP_USER_SELECT>(select)));
        const auto& answer = Answer<sPvPUserSelectRecord>();
        // The rows start right behind the fixed record, and count says how many of them were
        // filled.
        const auto* rows = reinterpret_cast<const PvPUserRow*>(mBuffer.get() + sizeof(sPvPUserSelectRecord));
        std::string ids;
        // Taking mSeed off makes the text the same in every run: character mSeed + 3 on channel 2
        // at level 40 becomes "3@2:40 ", with the closing space part of each entry.
        for (std::uint32_t i = 0; i < answer.count; ++i)
            ids += std::to_string(rows[i].characterIdx - mSeed) + "@" + std::to_string(rows[i].channel) + ":" +
                   std::to_string(rows[i].level) + " ";
        return ids;
    }

    cTestConnection mGame;
    std::unique_ptr<char[]> mBuffer = std::make_unique<char[]>(SQL_REQUEST_BUFFER);
    std::uint32_t mOffset = 0;
    std::int32_t mSeed = 0;
    // Drawn from 1000 to 30999, which fits the signed 16-bit field.
    std::int16_t mPvPChannel = 0;
};

TEST_F(SQLPvPRequests, RegistrationsAreListedInTheirOrderWithinTheLevelRange)
{
    // The order 3, 1, 2 with levels 40, 10, 90 follows neither the ids nor the levels, so a list
    // sorted by either would not match.
    EXPECT_EQ(Register(mSeed + 3, 40, 2), 0);
    EXPECT_EQ(Register(mSeed + 1, 10), 0);
    EXPECT_EQ(Register(mSeed + 2, 90, 3), 0);
    // Tries another level for the same character; the list below still shows 10, so the refused
    // call did not change the registration.
    EXPECT_EQ(Register(mSeed + 1, 12), 1) << "registered already";
    EXPECT_EQ(List(1, 100), "3@2:40 1@1:10 2@3:90 ");
    EXPECT_EQ(List(20, 50), "3@2:40 ");

    sPvPUserDeleteRecord withdraw{mPvPChannel, {}, mSeed + 3, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_PVP_USER_DELETE>(withdraw)));
    EXPECT_EQ(Answer<sPvPUserDeleteRecord>().result, 0);
    // The same record can be sent again because the answer was written to the buffer, not to
    // withdraw.
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_PVP_USER_DELETE>(withdraw)));
    EXPECT_EQ(Answer<sPvPUserDeleteRecord>().result, 1) << "not registered any more";
    EXPECT_EQ(List(1, 100), "1@1:10 2@3:90 ");

    // Levels 0 to 50 take in the remaining level 10 and leave 90.
    const sPvPUserClearRecord clear{mPvPChannel, 0, 50, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_PVP_USER_CLEAR>(clear)));
    EXPECT_EQ(Answer<sPvPUserClearRecord>().result, 0);
    EXPECT_EQ(List(1, 100), "2@3:90 ") << "only the levels of the range are cleared";
}

TEST_F(SQLPvPRequests, PvPPointsAreSavedForAnExistingCharacter)
{
    const std::string name = "P" + std::to_string(mSeed);
    Exec("INSERT INTO TB_CHARACTER (member_idx, name, slot, class_group, class_variant, job, hair1, hair2, face, hp, "
         "mp, bag_end, wear_end, warehouse_end, makeskill_end, money) VALUES (" +
         std::to_string(mSeed) + ", '" + name + "', 0, 0, 0, 1000, 1, 1, 1, 100, 100, 57, 10, 182, 1, 0)");
    const auto character =
        static_cast<std::uint32_t>(Query("SELECT character_idx FROM TB_CHARACTER WHERE name = '" + name + "'"));
    // Four billion is above the signed 32-bit maximum of 2147483647, so the points have to travel
    // and be stored as unsigned.
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_PVPPOINT_UPDATE>({character, 4'000'000'000u, -1})));
    EXPECT_EQ(Answer<sPvPPointUpdateRecord>().result, 0);
    EXPECT_EQ(Query("SELECT pvp_points = 4000000000 FROM TB_CHARACTER WHERE character_idx = " +
                    std::to_string(character)),
              1);
    // An index no character is expected to have: the call succeeds and result 1 reports that
    // nothing was updated.
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_PVPPOINT_UPDATE>({0x7FFFFFF0u, 5, -1})));
    EXPECT_EQ(Answer<sPvPPointUpdateRecord>().result, 1) << "no such character";
}
} // namespace
