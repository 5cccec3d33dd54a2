/*
 * Checks the login cipher from the inside out: first the RC5 block routine against known vectors,
 * then whole frames, then the parsing of the key file. The frame tests build a cLoginCipher from
 * the key table on disk and encrypt byte vectors in place under a chosen row. Since the cipher
 * object is const and restarts for each frame, the order of calls does not matter. The parser
 * tests use literal text, so their expected values do not depend on the key file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "LoginSrv/LoginCipher.h"
#include "common/tests/TestPaths.h"

namespace
{
// A load failure is recorded as a test failure, and the default table then lets the caller go on
// without dereferencing an empty optional.
sLoginKeyTable SharedTable()
{
    std::string error;
    auto table = cLoginCipher::LoadKeyTable(nyra::test::LoginKeyFile(), error);
    EXPECT_TRUE(table) << error;
    return table.value_or(sLoginKeyTable{});
}

// Takes two digits per byte without separators, so "21A5" gives 0x21, 0xA5. An odd last digit is
// dropped, and a pair that does not start with a hex digit makes stoul throw.
std::vector<std::uint8_t> Hex(const char* text)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; text[i] && text[i + 1]; i += 2)
        out.push_back(std::uint8_t(std::stoul(std::string(text + i, 2), nullptr, 16)));
    return out;
}
} // namespace

// The published RC5-32/12/16 vectors check the core once; the login cipher runs the same code with 8 rounds.
TEST(Rc5, PublishedTwelveRoundVectors)
{
    struct Vector
    {
        const char *key, *plain, *cipher;
    } vectors[] = {
        {"00000000000000000000000000000000", "0000000000000000", "21A5DBEE154B8F6D"},
        {"915F4619BE41B2516355A50110A9CE91", "21A5DBEE154B8F6D", "F7C013AC5B2B8952"},
    };
    for (const auto& v : vectors)
    {
        const auto key = Hex(v.key);
        auto block = Hex(v.plain);
        cRc5(key, 12).EncryptBlock(block.data());
        EXPECT_EQ(block, Hex(v.cipher)) << v.key;
    }
}

// The lengths surround the 8-byte block: empty, partial, exact, one byte over, and 148, which is
// 18 blocks and a tail of 4.
TEST(LoginCipher, RoundTripEveryRowAndLengthFromTheStartingBlock)
{
    const cLoginCipher cipher(SharedTable());
    for (int row = 0; row < cLoginCipher::KEY_ROWS; ++row)
        for (std::size_t length : {0u, 1u, 7u, 8u, 9u, 148u})
        {
            SCOPED_TRACE(testing::Message() << "row " << row << " length " << length);
            std::vector<std::uint8_t> plain(length);
            std::iota(plain.begin(), plain.end(), std::uint8_t(row * 7));
            auto frame = plain;
            cipher.Encrypt(row, frame);
            // Shorter frames are not required to change: an empty one cannot, and a single byte
            // may happen to encrypt to itself.
            if (length >= 8)
            {
                EXPECT_NE(frame, plain);
            }
            // A second frame enciphers the same way: every frame restarts from the starting block.
            auto again = plain;
            cipher.Encrypt(row, again);
            EXPECT_EQ(again, frame);
            cipher.Decrypt(row, frame);
            EXPECT_EQ(frame, plain);
        }
}

TEST(LoginCipher, RowsUseDifferentKeysAndFeedbackCarriesAcrossBlocks)
{
    const cLoginCipher cipher(SharedTable());
    std::vector<std::uint8_t> a(16, 0), b(16, 0);
    cipher.Encrypt(0, a);
    cipher.Encrypt(15, b);
    EXPECT_NE(a, b);

    // Changing one plaintext byte of the first block changes the whole second block (cipher feedback).
    std::vector<std::uint8_t> x(16, 0), y(16, 0);
    y[3] = 1;
    cipher.Encrypt(4, x);
    cipher.Encrypt(4, y);
    // Bytes 0 to 2 precede the changed byte and depend on nothing after them, so they stay equal.
    // The second block depends on the first block's ciphertext, so it differs.
    EXPECT_EQ(std::memcmp(x.data(), y.data(), 3), 0);
    EXPECT_NE(std::memcmp(x.data() + 8, y.data() + 8, 8), 0);
}

TEST(LoginCipher, KeyFileRules)
{
    std::string error;
    // Covers comments on their own line and after values, hex with and without 0x, and either
    // letter case.
    const std::string good = "// c\nKEY_ROWS: 1 2 3 4 5 6 7 8 9 a b c d e f 0x10\nKEY_MASKS: 0xFFFFFFFF 0\n"
                             "START_BLOCK: 00 01 02 03 04 05 06 FF // tail\n";
    auto table = cLoginCipher::ParseKeyTable(good, error);
    ASSERT_TRUE(table) << error;
    EXPECT_EQ(table->rows[15], 0x10u);
    EXPECT_EQ(table->start[7], 0xFF);
    // Row 1 holds 2. Combined by XOR with the masks it gives 0xFFFFFFFD and 0x00000002, each
    // stored low byte first.
    const auto key = cLoginCipher::MakeKey(*table, 1);
    EXPECT_EQ(key, (std::array<std::uint8_t, 8>{0xFD, 0xFF, 0xFF, 0xFF, 0x02, 0, 0, 0}));

    const char* bad[] = {
        "KEY_ROWS: 1 2 3\nKEY_MASKS: 0 0\nSTART_BLOCK: 0 0 0 0 0 0 0 0\n",                         // short row list
        "KEY_ROWS: 1 2 3 4 5 6 7 8 9 a b c d e f 10\nKEY_MASKS: 0 0\nSTART_BLOCK: 0 0 0 0 0 0 0 100\n", // byte too big
        "KEY_ROWS: 1 2 3 4 5 6 7 8 9 a b c d e f 10\nKEY_MASKS: 0 0\n",                                // no start block
        "KEY_ROWS: 1 2 3 4 5 6 7 8 9 a b c d e f zz\nKEY_MASKS: 0 0\nSTART_BLOCK: 0 0 0 0 0 0 0 0\n",  // not hex
        "KEY_ROWS: 1 2 3 4 5 6 7 8 9 a b c d e f 10\nKEY_MASKS: 0 0\nSTART_BLOCK: 0 0 0 0 0 0 0 0\nX: 1\n",
    };
    for (const char* text : bad)
    {
        // Cleared so that a message left by the previous text cannot satisfy the check below.
        error.clear();
        EXPECT_FALSE(cLoginCipher::ParseKeyTable(text, error)) << text;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(cLoginCipher::LoadKeyTable("/nonexistent/LoginCipher.txt", error));
}
