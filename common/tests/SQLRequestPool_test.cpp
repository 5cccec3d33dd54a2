// The request pool's contexts without a database: bytes a request left past its used part.
#include "common/db/SQLRequestPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace
{
TEST(SQLRequestPool, BytesLeftPastTheUsedPartAreClearedAndReported)
{
    cSQLRequestPool pool("cSQLGame", true);
    std::mutex lock;
    std::vector<std::string> warnings;
    pool.SetLogSink([&](const char* line) {
        std::lock_guard guard(lock);
        if (std::strstr(line, "::Release:"))
            warnings.emplace_back(line);
    });
    // A data source nobody has: the pool starts, and no request here reaches a database.
    ASSERT_TRUE(pool.Startup("NYRA_NO_SUCH_SOURCE", "user", "password", 1, 64));
    PerIoContext* context = pool.GetIoContext();
    context->offset = 8;
    std::memset(context->buffer, 7, 8);
    pool.Release(context); // all within the used part
    context = pool.GetIoContext();
    context->offset = 8;
    context->buffer[20] = 1;
    context->buffer[63] = 2;
    pool.Release(context);
    EXPECT_EQ(warnings, std::vector<std::string>{"WARNING - cSQLGame::Release:Error(=0x00000002h)"});
    context = pool.GetIoContext();
    EXPECT_EQ(context->buffer[20], 0);
    EXPECT_EQ(context->buffer[63], 0);
    pool.Release(context);
    pool.Shutdown();
}
} // namespace
