// A procedure added as docs/database.md says, worked through on the real database and the real game process: its
// SQL file (db/game/procs/zz_test_example.sql), its declaration, its typed result function and the call that posts
// it through the posting port. A component posts a tally; the pool runs it; the game thread hands its result, as the
// code's own record, to the function declared for it.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/GameSQLRequests.h"
#include "GameSrv/db/SQLAccount.h"
#include "GameSrv/db/SQLGame.h"
#include "GameSrv/db/SQLProcedure.h"
#include "common/tests/TestConnection.h"

// 1. The declaration: the record and, in one statement beside it, its binding to the code (here one of the game
// range that no request takes) and its catalogue entry naming the procedure's parameters by the record's members.
namespace
{
constexpr std::uint32_t SQL_EXAMPLE_TALLY = 0x20A5;
#pragma pack(push, 1)
struct sTallyRecord
{
    std::int32_t counter;
    std::int32_t add;
    std::int64_t total; // out: the counter's total after the tally
};
#pragma pack(pop)
} // namespace

SQL_PROCEDURE(SQL_EXAMPLE_TALLY, sTallyRecord, "GP_TEST_EXAMPLE_TALLY",
              SQL_FIELDS(SQL_IN(sTallyRecord, counter), SQL_IN(sTallyRecord, add), SQL_OUT(sTallyRecord, total)));

namespace
{
// 2. The typed result function, declared where it is defined: it gets the code's record and nothing else compiles.
std::vector<sTallyRecord> gTallies;
void Tallied(const sTallyRecord& record, const GameResult& r)
{
    if (r.context.requestResult == 0)
        gTallies.push_back(record);
}
} // namespace

GAME_RESULTS(gTallyResults, ServerRequest<SQL_EXAMPLE_TALLY, Tallied>());

namespace
{
// 3. The call that posts it: a component holds the posting port, whoever hands it out.
class cTally
{
public:
    explicit cTally(cSQLPort& port) : mPort(port) {}
    bool Add(std::int32_t counter, std::int32_t add) { return mPort.Post<SQL_EXAMPLE_TALLY>({counter, add, 0}); }

private:
    cSQLPort& mPort;
};

// What does not compile: a result function of another record, a post of another record.
struct sOtherRecord
{
    std::int32_t counter;
};
void OtherRecord(const sOtherRecord&, const GameResult&) {}
template <auto Apply>
concept DeclaresTally = requires
{
    ServerRequest<SQL_EXAMPLE_TALLY, Apply>();
};
static_assert(DeclaresTally<Tallied>);
static_assert(!DeclaresTally<OtherRecord>);
template <class Record>
concept PostsTally = requires(cSQLPort& port, const Record& record)
{
    port.Post<SQL_EXAMPLE_TALLY>(record);
};
static_assert(PostsTally<sTallyRecord>);
static_assert(!PostsTally<sOtherRecord>);

class PostedProcedure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const TestDbLogin login = ReadTestDbLogin();
        ASSERT_TRUE(mMember.Startup("NYRA_MEMBERDB", login.user.c_str(), login.password.c_str(), 1, 32'768))
            << "run scripts/db start and eval \"$(scripts/db env)\"";
        ASSERT_TRUE(mGamePool.Startup("NYRA_GAMEDB", login.user.c_str(), login.password.c_str(), 1, 32'768));
        ConnectSQLPools(&mGame, &mMember, &mGamePool);
        std::random_device random;
        mCounter = 0x50000000 + static_cast<std::int32_t>(random() % 0x0FFFFFFF);
        gTallies.clear();
    }
    void TearDown() override { ConnectSQLPools(nullptr, &mMember, &mGamePool); }

    // Runs the game thread's inbox until `count` tallies were applied, for at most ten seconds.
    bool AwaitTallies(std::size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (gTallies.size() < count && std::chrono::steady_clock::now() < deadline)
            mGame.WaitForTasks(20);
        return gTallies.size() >= count;
    }

    cSQLAccount mMember;
    cSQLGame mGamePool; // the game catalogue, which holds the example as it holds every procedure
    cGameProcess mGame{1, 1, "127.0.0.1"};
    std::int32_t mCounter = 0;
};
} // namespace

TEST_F(PostedProcedure, APostedTallyReachesItsResultFunctionAsItsRecord)
{
    cGamePort port = cGamePort::ForServer(&mGame);
    cTally tally(port);
    // The server's posts run on any worker, so the second goes once the first has answered: each result carries the
    // outputs of its own call.
    ASSERT_TRUE(tally.Add(mCounter, 5));
    ASSERT_TRUE(AwaitTallies(1));
    ASSERT_TRUE(tally.Add(mCounter, 7));
    ASSERT_TRUE(AwaitTallies(2));
    EXPECT_EQ(gTallies[0].counter, mCounter);
    EXPECT_EQ(gTallies[0].add, 5);
    EXPECT_EQ(gTallies[0].total, 5);
    EXPECT_EQ(gTallies[1].total, 12);
}
