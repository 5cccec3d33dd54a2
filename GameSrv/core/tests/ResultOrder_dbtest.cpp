// A member's database results are applied in the order their requests were posted, across the member and the
// game pool, while other members' requests run beside them: real pools on the test database whose workers take a
// random time per request, results delivered through the game thread's inbox and its order step.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "GameSrv/core/database/ResultOrder.h"
#include "common/TaskInbox.h"
#include "common/db/SQLRequestPool.h"
#include "common/tests/TestConnection.h"

namespace
{
constexpr std::uint32_t BUFFER_SIZE = 64;

// A pool whose every request takes a random 0 to 300 microseconds on a worker and touches no table.
class cDelayPool : public cSQLRequestPool
{
public:
    explicit cDelayPool(std::uint32_t seed) : cSQLRequestPool("cDelayPool", false), mRandom(seed) {}
    ~cDelayPool() override { Shutdown(); }

protected:
    SQLRETURN ExecuteOn(SQLContext&, std::uintptr_t, PerIoContext&) override
    {
        std::uint32_t delay = 0;
        {
            std::lock_guard lock(mRandomLock);
            delay = std::uniform_int_distribution<std::uint32_t>(0, 300)(mRandom);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        return SQL_SUCCESS;
    }

private:
    std::mutex mRandomLock;
    std::minstd_rand mRandom;
};

struct Request
{
    std::uint32_t member;
    std::uint32_t number; // the member's posting order
};

class ResultOrderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const TestDbLogin login = ReadTestDbLogin();
        for (cDelayPool* pool : {&mMemberPool, &mGamePool})
        {
            pool->SetCompletionTarget([this](std::uintptr_t, PerIoContext* context, std::uint32_t) {
                return mInbox.Post([this, context] { Arrived(context); });
            });
            ASSERT_TRUE(pool->Startup("NYRA_GAMEDB", login.user.c_str(), login.password.c_str(), 1, BUFFER_SIZE))
                << "run scripts/db start and eval \"$(scripts/db env)\"";
        }
    }
    void TearDown() override
    {
        mMemberPool.Shutdown();
        mGamePool.Shutdown();
    }

    // On the consuming (game) thread, as the game process posts: noted in the order step once it is posted.
    void Post(cDelayPool& pool, Request request)
    {
        PerIoContext* context = pool.GetIoContext();
        std::memcpy(context->buffer, &request, sizeof(request));
        context->offset = sizeof(request);
        context->iParam = &pool == &mMemberPool ? 0x1000 : 0x2000;
        ASSERT_TRUE(pool.PostOrdered(request.member, 0, context, sizeof(request)));
        mOrder.Posted(request.member, context);
        ++mPosted;
    }
    void Arrived(PerIoContext* context)
    {
        mOrder.Arrived(context->internal, context, [this, context] {
            Request request{};
            std::memcpy(&request, context->buffer, sizeof(request));
            mApplied[request.member].push_back(request.number);
            ++mDone;
            (context->iParam == 0x1000 ? mMemberPool : mGamePool).Release(context);
        });
    }
    // Runs what arrives until every posted request is applied (bounded, so a lost result fails the test).
    bool DrainAll()
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (mDone < mPosted)
        {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            mInbox.WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
            mInbox.Drain();
        }
        return true;
    }

    cDelayPool mMemberPool{1};
    cDelayPool mGamePool{2};
    cTaskInbox mInbox;
    cResultOrder mOrder;
    std::map<std::uint32_t, std::vector<std::uint32_t>> mApplied;
    std::size_t mPosted = 0;
    std::size_t mDone = 0;
};

TEST_F(ResultOrderTest, AMembersResultsAcrossBothPoolsAreAppliedInPostingOrder)
{
    constexpr std::uint32_t ALTERNATING = 1'000;
    constexpr std::uint32_t OTHERS = 4; // members 2 to 5, each request to either pool at random
    std::minstd_rand random(29);
    std::map<std::uint32_t, std::uint32_t> next;
    for (std::uint32_t number = 0; number < ALTERNATING; ++number)
    {
        Post(number % 2 ? mGamePool : mMemberPool, {1, number});
        for (std::uint32_t other = 2; other < 2 + OTHERS; ++other)
            if (random() % 4 == 0)
                Post(random() % 2 ? mGamePool : mMemberPool, {other, next[other]++});
        // Results are applied between the posts, as the game thread's frames do.
        if (number % 16 == 15)
            mInbox.Drain();
    }
    ASSERT_TRUE(DrainAll());
    std::vector<std::uint32_t> expected(ALTERNATING);
    for (std::uint32_t number = 0; number < ALTERNATING; ++number)
        expected[number] = number;
    EXPECT_EQ(mApplied[1], expected);
    for (std::uint32_t other = 2; other < 2 + OTHERS; ++other)
    {
        std::vector<std::uint32_t> own(next[other]);
        for (std::uint32_t number = 0; number < own.size(); ++number)
            own[number] = number;
        EXPECT_EQ(mApplied[other], own) << other;
    }
    EXPECT_EQ(mOrder.Held(), 0u);
}
} // namespace
