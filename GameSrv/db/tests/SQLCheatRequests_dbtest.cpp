// A game master's job change and the timed events against the private instance: the job's skills come back, no
// more than the 8-bit count holds; an event gets an index only for times in order, and ends once.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "GameSrv/db/CheatRecords.h"
#include "GameSrv/db/SQLGame.h"
#include "common/tests/TestConnection.h"

namespace
{
// An influence no content has: the world servers that load these rows stop at it.
constexpr std::int32_t TEST_INFLUENCE = 987'654;

// The tests share one statement and one buffer: Run copies a request into mBuffer, the handler
// answers in the same bytes, and Answer reads them there. Each Run thus wipes the answer before
// it.
class SQLCheatRequests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mGame.Connected()) << "run scripts/db start and eval \"$(scripts/db env)\"";
        std::random_device random;
        // Gives 900000 to 989999. The number keys this run's skill rows, for the insert as well as
        // for the delete in TearDown.
        mJob = 900'000 + static_cast<std::int32_t>(random() % 90'000);
    }
    void TearDown() override
    {
        // Both deletes go by key and not by what a test stored, so a test that stopped halfway
        // leaves nothing more behind than one that passed.
        Exec("DELETE FROM TB_DEFAULT_SKILL WHERE job_idx = " + std::to_string(mJob));
        Exec("DELETE FROM TB_GM_EVENT WHERE influence_idx = " + std::to_string(TEST_INFLUENCE));
    }

    // Code picks the record type at compile time, so a request of another type does not compile.
    // mOffset goes in as the request's length and comes back as the end of the answer.
    template <std::uint32_t Code> SQLRETURN Run(const typename SQLRecordOf<Code>::Type& record)
    {
        std::memset(mBuffer.get(), 0, SQL_REQUEST_BUFFER);
        std::memcpy(mBuffer.get(), &record, sizeof(record));
        mOffset = SQLRecordOf<Code>::length;
        mGame.Statement().Reset();
        mGame.Statement().SetRecordCapacity(SQL_REQUEST_BUFFER);
        return GameRequests().Run(mGame.Statement(), Code, mBuffer.get(), mOffset);
    }
    // The reference points into mBuffer: a value needed after the next Run has to be copied first,
    // as the event's index is.
    template <class Record> const Record& Answer() const { return *reinterpret_cast<const Record*>(mBuffer.get()); }
    // A failed ASSERT leaves this helper but not the test that called it.
    void Exec(const std::string& statement)
    {
        mGame.Statement().Reset();
        ASSERT_TRUE(mGame.Run(statement.c_str())) << statement;
    }
    std::int64_t Query(const std::string& query)
    {
        mGame.Statement().Reset();
        return mGame.Scalar(query.c_str());
    }
    static TIMESTAMP_STRUCT At(SQLUSMALLINT day) { return TIMESTAMP_STRUCT{2099, 1, day, 12, 0, 0, 0}; }

    cTestConnection mGame;
    std::unique_ptr<char[]> mBuffer = std::make_unique<char[]>(SQL_REQUEST_BUFFER);
    std::uint32_t mOffset = 0;
    std::int32_t mJob = 0;
};
} // namespace

TEST_F(SQLCheatRequests, TheJobsSkillsStopAtWhatTheEightBitCountHolds)
{
    // One INSERT of 130 rows, three more than a signed 8-bit count can hold; the comma goes before
    // each row but the first.
    std::string rows;
    for (int skill = 1; skill <= 130; ++skill)
        rows += std::string(rows.empty() ? "" : ",") + "(2, " + std::to_string(skill) + ", 0, " + std::to_string(mJob) + ")";
    Exec("INSERT INTO TB_DEFAULT_SKILL (job_class, skill_idx, slot, job_idx) VALUES " + rows);
    sGmJobUpdateRecord record{};
    record.job = mJob;
    record.treeLength = 1;
    record.classGroup = 2;
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_CHARACTER_GM_JOB_UPDATE>(record)));
    EXPECT_EQ(Answer<sGmJobUpdateRecord>().count, 127);
    // The rows follow the record directly, so the offset ends after the 127th and covers none of
    // the three left out.
    EXPECT_EQ(mOffset, sizeof(sGmJobUpdateRecord) + 127 * sizeof(GmJobSkillRow));
    const auto* skills = reinterpret_cast<const GmJobSkillRow*>(mBuffer.get() + sizeof(sGmJobUpdateRecord));
    EXPECT_EQ(skills[0].skillIdx, 1);
    // Rows come in ascending skill order: index 126 holds skill 127, and 128 to 130 are the ones
    // cut.
    EXPECT_EQ(skills[126].skillIdx, 127);
    // Another class group has none of them.
    record.classGroup = 1;
    // The 130 rows are still stored under this job with class 2, so a count of 0 shows that the
    // class is matched too. Finding no skill is a success.
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_CHARACTER_GM_JOB_UPDATE>(record)));
    EXPECT_EQ(Answer<sGmJobUpdateRecord>().count, 0);
}

TEST_F(SQLCheatRequests, AnEventInOrderIsStoredAndEndsOnce)
{
    sGMEventInsertRecord reversed{};
    reversed.influenceIdx = TEST_INFLUENCE;
    reversed.start = At(3);
    reversed.end = At(2);
    // Starts at -1, so the 0 read back was written by the call. The refusal shows in the index 0,
    // not in a failed request.
    reversed.result = -1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_GM_EVENT_INSERT>(reversed)));
    EXPECT_EQ(Answer<sGMEventInsertRecord>().eventIdx, 0);
    EXPECT_EQ(Answer<sGMEventInsertRecord>().result, 0);

    sGMEventInsertRecord event = reversed;
    event.start = At(2);
    event.end = At(3);
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_GM_EVENT_INSERT>(event)));
    const std::int32_t eventIdx = Answer<sGMEventInsertRecord>().eventIdx;
    ASSERT_GT(eventIdx, 0);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_GM_EVENT WHERE event_idx = " + std::to_string(eventIdx) +
                    " AND start_at = '2099-01-02 12:00:00' AND end_at = '2099-01-03 12:00:00'"),
              1);

    // Run copies the record and leaves this one as it is, so the second call sends the same
    // request; its different result comes from the stored event alone.
    sGMEventUpdateRecord end{eventIdx, 0, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_GM_EVENT_UPDATE>(end)));
    EXPECT_EQ(Answer<sGMEventUpdateRecord>().result, 0);
    // The request does not carry this influence; it is read from the event's row.
    EXPECT_EQ(Answer<sGMEventUpdateRecord>().influenceIdx, TEST_INFLUENCE);
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_GM_EVENT_UPDATE>(end)));
    EXPECT_EQ(Answer<sGMEventUpdateRecord>().result, 1) << "an ended event ends no more";
}
