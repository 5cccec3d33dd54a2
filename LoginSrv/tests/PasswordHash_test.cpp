#include <gtest/gtest.h>

#include <argon2.h>

#include <fstream>
#include <thread>

#include "LoginSrv/PasswordHash.h"

namespace
{
// SHA-256 three times over salt 00..0f and "secret-pw", as the older accounts were made.
const std::string kLegacy = "$nyra-sha256$r=3$000102030405060708090a0b0c0d0e0f$"
                            "cfc9b5316e4a99793007f2ecb7824b1b4cb3c5e5fda3cd5c05599cd11eb17277";

// argon2id of "secret-pw" with salt 01 00..00 at small parameters, written by the library itself.
std::string LibraryText(std::uint32_t version)
{
    const unsigned char salt[16] = {1};
    char text[160] = {};
    if (argon2_hash(1, 1024, 1, "secret-pw", 9, salt, sizeof(salt), nullptr, 32, text, sizeof(text), Argon2_id,
                    version) != ARGON2_OK)
        return {};
    return text;
}

// The process's resident memory, KiB.
long ResidentKib()
{
    std::ifstream status("/proc/self/status");
    for (std::string word; status >> word;)
        if (word == "VmRSS:" && status >> word)
            return std::stol(word);
    return -1;
}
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
    // The text is the standard one: the library reads it as well.
    EXPECT_EQ(argon2id_verify(text.c_str(), "secret-pw", 9), ARGON2_OK);
}

// The memory a check works in goes back to the system when the check ends, whichever thread ran it: kept by the
// allocator, it stayed with every database worker that had ever checked a password.
TEST(PasswordHash, ChecksGiveTheirMemoryBack)
{
    const std::string text = cPasswordHash::Make("secret-pw");
    const long before = ResidentKib();
    ASSERT_GT(before, 0);
    for (int worker = 0; worker < 4; ++worker)
        std::thread([&text] { EXPECT_TRUE(cPasswordHash::Verify(text, "secret-pw").match); }).join();
    EXPECT_LT(ResidentKib() - before, long{cPasswordHash::MEMORY_KIB} / 2);
}

TEST(PasswordHash, OlderTextsVerifyAndAreStale)
{
    const auto legacy = cPasswordHash::Verify(kLegacy, "secret-pw");
    EXPECT_TRUE(legacy.match);
    EXPECT_TRUE(legacy.stale);
    EXPECT_FALSE(cPasswordHash::Verify(kLegacy, "secret-px").match);

    // argon2id with other parameters than today's, of both versions (the first one's text names none).
    for (const std::uint32_t version : {ARGON2_VERSION_13, ARGON2_VERSION_10})
    {
        const std::string weaker = LibraryText(version);
        ASSERT_FALSE(weaker.empty());
        const auto old = cPasswordHash::Verify(weaker, "secret-pw");
        EXPECT_TRUE(old.match) << weaker;
        EXPECT_TRUE(old.stale);
        EXPECT_FALSE(cPasswordHash::Verify(weaker, "secret-px").match);
    }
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

    // A good text with one part spoiled: a character outside base64, padding, a last character with stray bits, a
    // part missing or cut, a parameter out of the library's range, a version it never wrote.
    const std::string good = LibraryText(ARGON2_VERSION_13);
    ASSERT_TRUE(cPasswordHash::Verify(good, "secret-pw").match) << good;
    const std::size_t hash = good.rfind('$') + 1;
    const std::string parts = good.substr(good.find(",p=1$") + 4); // "$<salt>$<hash>"
    const std::string spoiled[] = {
        good.substr(0, hash) + "*" + good.substr(hash + 1),
        good + "=",
        good.substr(0, good.size() - 1) + "B",
        good.substr(0, hash - 1),
        good.substr(0, hash),
        good.substr(0, good.size() - 4),
        "$argon2id$v=19m=1024,t=1,p=1" + parts,
        "$argon2id$v=19$m=1024,t=1" + parts,
        "$argon2id$v=19$m=1024,t=0,p=1" + parts,
        "$argon2id$v=19$m=1024,t=1,p=-1" + parts,
        "$argon2id$v=19$m=1,t=1,p=1" + parts,
        "$argon2id$v=20$m=1024,t=1,p=1" + parts,
    };
    for (const std::string& text : spoiled)
        EXPECT_FALSE(cPasswordHash::Verify(text, "secret-pw").match) << text;
}
