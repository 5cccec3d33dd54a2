// A character's saved influences against the private instance: rows saved get their index back, are read at the
// next selection in the layout the influences restore from, are written again under the same index, and an ended
// paid influence is stored deleted.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "GameSrv/db/InfluenceRequestRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGame.h"
#include "common/tests/TestConnection.h"

namespace
{
// Runs the influence save and select requests through GameRequests() on a live database connection
// and compares the rows that come back. A request travels in one zeroed byte buffer, with a header
// record at the start and InfluenceSaveRow entries packed right behind it, and the answer is read
// from the same memory. The fixture holds the connection and a random character index, so Save and
// Load within a test work on the same character's rows. Loading uses the saved rows up, so the
// order of Save and Load calls decides what a test sees.
struct Buffer
{
    Buffer() { std::memset(bytes.get(), 0, SQL_REQUEST_BUFFER); }
    // Views the bytes in place, so a write through the reference changes the request itself. The
    // position is in bytes, not rows: the second row of a selection lies at the header's size plus
    // one row's size.
    template <class Record> Record& As(std::size_t at = 0) { return *reinterpret_cast<Record*>(bytes.get() + at); }
    std::unique_ptr<char[]> bytes = std::make_unique<char[]>(SQL_REQUEST_BUFFER);
};

class SQLInfluenceRequests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mGame.Connected());
        std::random_device random;
        // The remainder is at most 0x0FFFFFFE, so the index stays between 0x50000000 and
        // 0x5FFFFFFE and is positive. The fixture deletes nothing afterwards; a new random index
        // per test is what keeps older rows out of the counts.
        mCharacter = 0x50000000 + static_cast<std::int32_t>(random() % 0x0FFFFFFF);
    }
    // The offset is the number of bytes the request fills, header and rows together; a save of two
    // rows passes the header's size plus twice the row's size.
    SQLRETURN Run(std::uint32_t code, Buffer& buffer, std::uint32_t offset)
    {
        mOffset = offset;
        mGame.Statement().Reset();
        mGame.Statement().SetRecordCapacity(SQL_REQUEST_BUFFER);
        return GameRequests().Run(mGame.Statement(), code, buffer.bytes.get(), mOffset);
    }
    std::int64_t Query(const std::string& query)
    {
        cSQLStatement& s = mGame.Statement();
        s.Reset();
        // Stays -1 when the statement fails or finds no row, so a missing row can't be mistaken
        // for a stored 0 or 1.
        std::int64_t value = -1;
        if (SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)query.c_str(), SQL_NTS)) &&
            SQL_SUCCEEDED(SQLFetch(s.GetHandle())))
            SQLGetData(s.GetHandle(), 1, SQL_C_SBIGINT, &value, 0, nullptr);
        s.Reset();
        return value;
    }
    // Saves the rows; their indexes come back in them.
    void Save(InfluenceSaveRow* rows, std::int32_t count)
    {
        Buffer save;
        save.As<sInfluenceUpdateRecord>() = {mCharacter, 0, {}, count, -1};
        std::memcpy(save.bytes.get() + sizeof(sInfluenceUpdateRecord), rows, sizeof(InfluenceSaveRow) * count);
        // A failed assertion leaves only this helper, not the test. The caller's rows are then
        // unchanged and a new one still has dbIndex 0, which the callers' ASSERT_GT on dbIndex
        // catches.
        ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INFLUENCE_UPDATE, save,
                                      sizeof(sInfluenceUpdateRecord) + sizeof(InfluenceSaveRow) * count)));
        EXPECT_EQ(save.As<sInfluenceUpdateRecord>().result, 0);
        // Copying the whole rows back gives the caller's array its dbIndex values, so saving the
        // same array again addresses the stored rows instead of adding new ones.
        std::memcpy(rows, save.bytes.get() + sizeof(sInfluenceUpdateRecord), sizeof(InfluenceSaveRow) * count);
    }
    // Returns the count from the answered header; the rows themselves stay in the caller's buffer
    // behind sInfluenceSelectRecord. The callers pass a new zeroed buffer, so a count that was not
    // written reads as 0.
    std::uint32_t Load(Buffer& load)
    {
        load.As<sInfluenceSelectRecord>().characterIdx = mCharacter;
        EXPECT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INFLUENCE_SELECT, load, sizeof(sInfluenceSelectRecord))));
        return load.As<sInfluenceSelectRecord>().count;
    }

    cTestConnection mGame{"NYRA_GAMEDB"};
    std::int32_t mCharacter = 0;
    std::uint32_t mOffset = 0;
};

// Builds a row that has never been stored: dbIndex and periodic keep the zero of the initializer.
// Neighbouring fields get different values, such as 11, 22 and 33, so that columns bound in the
// wrong order show up in the comparison.
InfluenceSaveRow MakeRow(std::uint32_t influenceIdx, std::uint32_t remain)
{
    InfluenceSaveRow row{};
    row.uniqueIdx = 77;
    row.influenceIdx = influenceIdx;
    row.attacker = ObjectKey{3, 0x01020304};
    row.realTime = 1;
    row.remainTime = remain;
    row.endDate = TIMESTAMP_STRUCT{2031, 5, 6, 7, 8, 9, 0};
    row.dotRemain1 = 400;
    // A negative number shows whether the sign survives the way to the database and back.
    row.dotValue2 = -25;
    row.savedFlag = 1;
    row.attackerLv = 200;
    row.minAttack = 11;
    row.maxAttack = 22;
    row.healPower = 33;
    row.guardCount = 3;
    row.guardValue = 60'000;
    return row;
}
} // namespace

TEST_F(SQLInfluenceRequests, RowsSavedGetTheirIndexAndComeBackOnceAtTheSelection)
{
    // A save with a count of 0 is a valid request: the header goes alone and must succeed.
    Buffer empty;
    empty.As<sInfluenceUpdateRecord>() = {mCharacter, 0, {}, 0, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INFLUENCE_UPDATE, empty, sizeof(sInfluenceUpdateRecord))));

    InfluenceSaveRow rows[] = {MakeRow(500, 6'000), MakeRow(501, 9'000)};
    Save(rows, 2);
    ASSERT_GT(rows[0].dbIndex, 0);
    // Indexes rise in the order of the array, and the selection below returns the rows in that
    // same order.
    ASSERT_GT(rows[1].dbIndex, rows[0].dbIndex);

    Buffer load;
    ASSERT_EQ(Load(load), 2u);
    // This is a reference into the load buffer, not a copy. The later selections use buffers of
    // their own, so it still shows the first answer when the row is saved again.
    const auto& first = load.As<InfluenceSaveRow>(sizeof(sInfluenceSelectRecord));
    EXPECT_EQ(first.dbIndex, rows[0].dbIndex);
    EXPECT_EQ(first.influenceIdx, 500u);
    EXPECT_EQ(first.attacker, (ObjectKey{3, 0x01020304}));
    EXPECT_EQ(first.realTime, 1);
    EXPECT_EQ(first.remainTime, 6'000u);
    EXPECT_EQ(first.endDate.year, 2031);
    EXPECT_EQ(first.endDate.second, 9);
    EXPECT_EQ(first.dotRemain1, 400u);
    EXPECT_EQ(first.dotValue2, -25);
    EXPECT_EQ(first.savedFlag, 1);
    EXPECT_EQ(first.attackerLv, 200);
    EXPECT_EQ(first.minAttack, 11u);
    EXPECT_EQ(first.maxAttack, 22u);
    EXPECT_EQ(first.healPower, 33u);
    EXPECT_EQ(first.guardCount, 3);
    EXPECT_EQ(first.guardValue, 60'000);
    const auto& second = load.As<InfluenceSaveRow>(sizeof(sInfluenceSelectRecord) + sizeof(InfluenceSaveRow));
    EXPECT_EQ(second.influenceIdx, 501u);
    EXPECT_EQ(second.remainTime, 9'000u);

    // Read once: only what the next save writes again is there at the following selection.
    Buffer none;
    EXPECT_EQ(Load(none), 0u);
    // The copy carries the dbIndex that was loaded, which is what makes the next save reuse the
    // index.
    InfluenceSaveRow again[] = {first};
    again[0].remainTime = 3'000;
    Save(again, 1);
    EXPECT_EQ(again[0].dbIndex, rows[0].dbIndex); // written under its own index
    Buffer reloaded;
    ASSERT_EQ(Load(reloaded), 1u);
    EXPECT_EQ(reloaded.As<InfluenceSaveRow>(sizeof(sInfluenceSelectRecord)).remainTime, 3'000u);
}

TEST_F(SQLInfluenceRequests, AnEndedPaidInfluenceIsStoredDeleted)
{
    InfluenceSaveRow rows[] = {MakeRow(600, 1'000)};
    Save(rows, 1);
    ASSERT_GT(rows[0].dbIndex, 0);
    // The row already has its dbIndex from the first save, so this save addresses the stored row
    // and differs from the first only in this field and the index.
    rows[0].periodic = 1;
    Save(rows, 1);
    // The value 1 also proves that the row is still in the table; had it been removed, Query would
    // give -1.
    EXPECT_EQ(Query("SELECT IS_DEL FROM TB_CHARACTER_INFLUENCE WHERE influence_row = " +
                    std::to_string(rows[0].dbIndex)),
              1);
    Buffer load;
    EXPECT_EQ(Load(load), 0u);
}
