// Adding a request, worked through on the real database: the procedures (two of the test procedures standing
// for the request's SQL file), the code and its record bound to it, the catalogue declaration (here two calls in one
// transaction) and the result declaration with its function. A pool runs the request; the declaration's function
// applies its result; a failed second call leaves the first call's row as it was.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/db/tests/TestSQLGame.h"

namespace
{
// 1. The code (in the server one line of the list in SQLCodes.h, which also names it) and its record, bound to
// the code beside it (in the server in GameSrv/db/*Records.h): the game thread then posts it with
// game.Post<SQL_EXAMPLE_COUNTER_HIT>(connection, record), and no other record compiles there.
constexpr std::uint32_t SQL_EXAMPLE_COUNTER_HIT = 0x20F4;
#pragma pack(push, 1)
struct sCounterHitRecord
{
    std::int32_t counter;
    std::int64_t hits; // out: the counter's hits after this one
    std::int32_t fail; // not 0: a second call that fails follows the hit
};
#pragma pack(pop)
} // namespace

SQL_RECORD(SQL_EXAMPLE_COUNTER_HIT, sCounterHitRecord);

namespace
{

// 2. The catalogue declaration: the hit, then the failing call when the record asks for it, in one transaction.
SQLRETURN HitThenFail(const SQLRequest& request, SQLJob& job)
{
    const SQLRETURN hit = RunDeclared(request, job);
    if (!SQL_SUCCEEDED(hit) || reinterpret_cast<const sCounterHitRecord*>(job.record)->fail == 0)
        return hit;
    static constexpr SQLField kSignal[] = {SQL_IN(sCounterHitRecord, fail)};
    job.statement.ClearBindings();
    return RunProcedure(job.statement, "{call GP_TEST_SIGNAL(?)}", job.record, kSignal);
}

const cSQLCatalogue& ExampleRequests()
{
    static const cSQLCatalogue catalogue{
        {SQL_EXAMPLE_COUNTER_HIT, "GP_TEST_COUNTER_HIT",
         SQL_FIELDS(SQL_IN(sCounterHitRecord, counter), SQL_OUT(sCounterHitRecord, hits)), SQL_TRANSACTION, {}, {},
         HitThenFail},
    };
    return catalogue;
}

// 3. The result declaration and its typed function (in the server: registered beside it with GAME_RESULTS).
std::int64_t gHitsApplied = -1;
void CounterHit(const sCounterHitRecord& record, const GameResult& r)
{
    gHitsApplied = r.context.requestResult == 0 ? record.hits : -1;
}
constexpr GameRequest kCounterHit = ServerRequest<SQL_EXAMPLE_COUNTER_HIT, CounterHit>();

class cExamplePool : public cSQLGame
{
public:
    cExamplePool() : cSQLGame(ExampleRequests()) {}
    ~cExamplePool() override { Shutdown(); }
};

class DeclaredRequest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mHarness.Start(0)) << "run scripts/db start and eval \"$(scripts/db env)\"";
        ASSERT_TRUE(mDatabase.Connected());
        std::random_device random;
        mCounter = 0x40000000 + static_cast<std::int32_t>(random() % 0x0FFFFFFF);
    }

    // Posts the request, applies its result by its declaration; the request's result (0 done).
    std::uint32_t HitAndApply(std::int32_t fail)
    {
        const SQLRecord<SQL_EXAMPLE_COUNTER_HIT> record{mCounter, 0, fail};
        PerIoContext* context =
            mHarness.Run(SQL_EXAMPLE_COUNTER_HIT, &record, SQLRecordOf<SQL_EXAMPLE_COUNTER_HIT>::length);
        EXPECT_NE(context, nullptr);
        if (!context)
            return ~0u;
        kCounterHit.result({mGame, nullptr, nullptr, *context});
        const std::uint32_t result = context->requestResult;
        mHarness.mPool.Release(context);
        return result;
    }

    std::int64_t StoredHits()
    {
        cSQLStatement& s = mDatabase.Statement();
        s.Reset();
        const std::string query = "SELECT hits FROM TB_TEST_COUNTER WHERE id = " + std::to_string(mCounter);
        std::int64_t hits = -1;
        if (SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)query.c_str(), SQL_NTS)) &&
            SQL_SUCCEEDED(SQLFetch(s.GetHandle())))
            SQLGetData(s.GetHandle(), 1, SQL_C_SBIGINT, &hits, 0, nullptr);
        s.Reset();
        return hits;
    }

    cGameProcess mGame{1, 1, "127.0.0.1"};
    cTestConnection mDatabase{"NYRA_GAMEDB"};
    std::int32_t mCounter = 0;
    cSQLPoolHarness<cExamplePool> mHarness;
};
} // namespace

TEST_F(DeclaredRequest, ItsResultIsAppliedByItsDeclaration)
{
    EXPECT_EQ(HitAndApply(0), 0u);
    EXPECT_EQ(gHitsApplied, 1);
    EXPECT_EQ(HitAndApply(0), 0u);
    EXPECT_EQ(gHitsApplied, 2);
    EXPECT_EQ(StoredHits(), 2);
}

TEST_F(DeclaredRequest, ASecondCallThatFailsLeavesTheFirstCallsRowAsItWas)
{
    EXPECT_EQ(HitAndApply(0), 0u);
    EXPECT_EQ(HitAndApply(1), 1u);
    EXPECT_EQ(gHitsApplied, -1);
    EXPECT_EQ(StoredHits(), 1);
}
