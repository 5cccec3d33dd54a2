#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "GameSrv/core/bench/ServerCores.h"

// The benchmarks' server takes processors of its own only when the driver keeps at least one; "all" and 0 share
// them all; anything but a count is refused.
TEST(BenchServerCores, TheSettingSplitsTheProcessorsOnlyWhenTheDriverKeepsOne)
{
    struct Case
    {
        const char* setting;
        int available;
        std::optional<int> share;
    } cases[] = {
        {nullptr, 8, 2}, {"", 8, 2},    {nullptr, 3, 2}, {nullptr, 2, 0},  {"all", 8, 0},
        {"0", 8, 0},     {"1", 2, 1},   {"7", 8, 7},     {"8", 8, 0},      {"12", 8, 0},
        {"-1", 8, {}},   {"two", 8, {}}, {"2x", 8, {}},  {" 2", 8, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.setting != nullptr ? c.setting : "(unset)") + " of " +
                     std::to_string(c.available));
        EXPECT_EQ(ServerCpuShare(c.setting, c.available), c.share);
    }
}
