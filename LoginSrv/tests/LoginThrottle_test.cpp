#include <gtest/gtest.h>

#include "LoginSrv/LoginThrottle.h"
#include "common/Clock.h"

// One address failing on purpose rests only its own pair: the same account from another address still logs in.
TEST(LoginThrottle, PairLimitLeavesTheAccountOpenToOtherAddresses)
{
    cManualClock clock;
    cLoginThrottle throttle;
    for (std::uint32_t i = 0; i < cLoginThrottle::PAIR_LIMIT; ++i)
    {
        EXPECT_TRUE(throttle.Allowed(7, "Demo", clock.Now()));
        EXPECT_EQ(throttle.Failure(7, "Demo", clock.Now()), i + 1 == cLoginThrottle::PAIR_LIMIT);
    }
    EXPECT_FALSE(throttle.Allowed(7, "demo", clock.Now())); // account names compare without case
    EXPECT_TRUE(throttle.Allowed(8, "demo", clock.Now()));
    EXPECT_TRUE(throttle.Allowed(7, "other", clock.Now()));
    clock.Advance(cLoginThrottle::WINDOW_MS);
    EXPECT_TRUE(throttle.Allowed(7, "demo", clock.Now()));
}

// A spread attack on one account from many addresses reaches the account's ceiling: from then on each address
// that failed for the account is refused, while an address without failures for it still gets its try.
TEST(LoginThrottle, AccountCeilingRestsOnlyTheAddressesThatFailed)
{
    cManualClock clock;
    cLoginThrottle throttle;
    constexpr std::uint32_t kAddresses = 22, kEach = 10;
    static_assert(kEach <= cLoginThrottle::PAIR_LIMIT && kAddresses * kEach > cLoginThrottle::ACCOUNT_LIMIT);
    for (std::uint32_t address = 100; address < 100 + kAddresses; ++address)
        for (std::uint32_t i = 0; i < kEach; ++i)
            throttle.Failure(address, "Demo", clock.Now());
    EXPECT_TRUE(throttle.Allowed(99'999, "demo", clock.Now()));
    EXPECT_FALSE(throttle.Allowed(100, "demo", clock.Now()));
    EXPECT_TRUE(throttle.Allowed(100, "other", clock.Now()));

    // Past the ceiling one failure is enough to rest a fresh address.
    throttle.Failure(99'999, "demo", clock.Now());
    EXPECT_FALSE(throttle.Allowed(99'999, "demo", clock.Now()));
    clock.Advance(cLoginThrottle::WINDOW_MS);
    EXPECT_TRUE(throttle.Allowed(99'999, "demo", clock.Now()));
    EXPECT_TRUE(throttle.Allowed(100, "demo", clock.Now()));
}

TEST(LoginThrottle, AddressLimitAcrossAccountsAndSuccessClearsThePair)
{
    cManualClock clock;
    cLoginThrottle throttle;
    for (std::uint32_t i = 0; i < cLoginThrottle::ADDRESS_LIMIT; ++i)
        throttle.Failure(7, "acc" + std::to_string(i), clock.Now());
    EXPECT_FALSE(throttle.Allowed(7, "fresh", clock.Now()));
    EXPECT_FALSE(throttle.Allowed(7, "", clock.Now()));
    EXPECT_TRUE(throttle.Allowed(8, "fresh", clock.Now()));

    for (std::uint32_t i = 0; i < cLoginThrottle::PAIR_LIMIT; ++i)
        throttle.Failure(9, "user", clock.Now());
    EXPECT_FALSE(throttle.Allowed(9, "user", clock.Now()));
    throttle.Success(9, "user");
    EXPECT_TRUE(throttle.Allowed(9, "user", clock.Now()));
}
