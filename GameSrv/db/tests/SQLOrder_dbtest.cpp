// Requests of one member run in posting order and never two at once; other members' requests run beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "GameSrv/db/tests/TestSQLGame.h"

namespace
{
constexpr char LOCK_NAME[] = "nyra_test_order";

TEST(SQLOrderTest, OneMembersRequestsRunInOrderWhileAnotherMembersRunBeside)
{
    cTestConnection holder;
    ASSERT_TRUE(holder.Connected());
    ASSERT_TRUE(holder.Run("DO GET_LOCK('nyra_test_order', 10)"));

    cSQLGameHarness harness;
    ASSERT_TRUE(harness.Start(1)); // one worker per processor: more than one worker
    ASSERT_GT(harness.mPool.GetWorkerCount(), 1u);
    sTestWaitLock wait{};
    std::memcpy(wait.name, LOCK_NAME, sizeof(LOCK_NAME));
    const std::int32_t rows = 3;
    // Member 7: a call that waits for the held lock, then one that could run at once but must wait its turn.
    PerIoContext* first = harness.Post(TEST_WAIT_LOCK, &wait, sizeof(wait), sizeof(wait), 7);
    PerIoContext* second = harness.Post(TEST_SEQUENCE, &rows, sizeof(rows), sizeof(rows), 7);
    // Member 8 runs while member 7's first request still waits.
    PerIoContext* other = harness.Post(TEST_SEQUENCE, &rows, sizeof(rows), sizeof(rows), 8);
    ASSERT_TRUE(harness.WaitDone(other));
    std::vector<PerIoContext*> delivered = harness.Delivered();
    EXPECT_EQ(std::count(delivered.begin(), delivered.end(), first), 0);
    EXPECT_EQ(std::count(delivered.begin(), delivered.end(), second), 0);

    ASSERT_TRUE(holder.Run("DO RELEASE_LOCK('nyra_test_order')"));
    ASSERT_TRUE(harness.WaitDone(first));
    ASSERT_TRUE(harness.WaitDone(second));
    delivered = harness.Delivered();
    const auto at = [&](PerIoContext* context) { return std::find(delivered.begin(), delivered.end(), context); };
    EXPECT_LT(at(first), at(second));
    std::int32_t had = 0;
    std::memcpy(&had, first->buffer + offsetof(sTestWaitLock, had), sizeof(had));
    EXPECT_EQ(had, 1);
    EXPECT_EQ(second->requestResult, 0u);
    std::uint32_t count = 0;
    std::memcpy(&count, second->buffer + 4, sizeof(count));
    EXPECT_EQ(count, 3u);
    for (PerIoContext* context : {first, second, other})
        harness.mPool.Release(context);
}
} // namespace
