#include <gtest/gtest.h>

#include <argon2.h>

#include "LoginSrv/PasswordHash.h"

namespace
{
// SHA-256 three times over salt 00..0f and "secret-pw", as the older accounts were made.
const std::string kLegacy = "$nyra-sha256$r=3$000102030405060708090a0b0c0d0e0f$"
                            "cfc9b5316e4a99793007f2ecb7824b1b4cb3c5e5fda3cd5c05599cd11eb17277";
} // namespace

TEST(PasswordHash, NewTextsAreArgon2idWithTodaysParametersAndAFreshSalt)
{
    const std::string text = cPasswordHash::Make("secret-pw");
    EXPECT_EQ(text.rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << text;
    EXPECT_LE(text.size(), cPasswordHash::MAX_TEXT);
    EXPECT_NE(cPasswordHash::Make("secret-pw"), text);
    const auto right = cPasswordHash::Verify(text, "secret-pw");
    EXPECT_TRUE(right.match);
    EXPECT_FALSE(right.stale);
    EXPECT_FALSE(cPasswordHash::Verify(text, "secret-pX").match);
    EXPECT_FALSE(cPasswordHash::Verify(text, "").match);
}

TEST(PasswordHash, OlderTextsVerifyAndAreStale)
{
    const auto legacy = cPasswordHash::Verify(kLegacy, "secret-pw");
    EXPECT_TRUE(legacy.match);
    EXPECT_TRUE(legacy.stale);
    EXPECT_FALSE(cPasswordHash::Verify(kLegacy, "secret-px").match);

    // argon2id with other parameters than today's.
    const unsigned char salt[16] = {1};
    char weaker[160] = {};
    ASSERT_EQ(argon2id_hash_encoded(1, 1024, 1, "secret-pw", 9, salt, sizeof(salt), 32, weaker, sizeof(weaker)),
              ARGON2_OK);
    const auto old = cPasswordHash::Verify(weaker, "secret-pw");
    EXPECT_TRUE(old.match);
    EXPECT_TRUE(old.stale);
}

TEST(PasswordHash, MalformedTextsNeverMatch)
{
    const std::string cases[] = {
        "",
        "secret-pw",
        "$nyra-sha256$r=0$000102030405060708090a0b0c0d0e0f$cfc9b5316e4a99793007f2ecb7824b1b4cb3c5e5fda3cd5c05599cd11eb17277",
        "$nyra-sha256$r=1000001$000102030405060708090a0b0c0d0e0f$cfc9b5316e4a99793007f2ecb7824b1b4cb3c5e5fda3cd5c0559",
        "$nyra-sha256$r=3$000102030405060708090a0b0c0d0e$cfc9b5316e4a99793007f2ecb7824b1b4cb3c5e5fda3cd5c05599cd11eb17277",
        "$nyra-sha256$r=3$000102030405060708090a0b0c0d0e0f$cfc9b5316e4a99793007f2ecb7824b1b4cb3c5e5fda3cd5c05599cd11eb172",
        "$nyra-sha256$r=3$0001020304050607zz090a0b0c0d0e0f$cfc9b5316e4a99793007f2ecb7824b1b4cb3c5e5fda3cd5c05599cd11eb17277",
        "$nyra-sha256$r=3",
        "$argon2id$v=19$m=19456,t=2,p=1$",
        "$argon2i$v=19$m=19456,t=2,p=1$AQAAAAAAAAAAAAAAAAAAAA$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
    };
    for (const std::string& text : cases)
        EXPECT_FALSE(cPasswordHash::Verify(text, "secret-pw").match) << text;
}
