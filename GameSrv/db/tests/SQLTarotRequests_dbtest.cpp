// The tarot's and the fortune's procedures on the real game database: a spread reads all ten cards, the influences
// a fortune grants, a seeker's payment in one transaction (the reader's readings done counted with it), and the fortune
// stored and loaded again.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGame.h"
#include "GameSrv/db/TarotRecords.h"
#include "common/tests/TestConnection.h"

namespace
{
constexpr std::uint32_t OFFERING = 868201;   // the sample offering: its result grants influence 11
constexpr std::uint32_t READING_ITEM = 868002;

// Run, Scalar and Exec all work on the single statement of mGame and reset it first. Scalar and
// Exec also reset it afterwards, so no open result is left for the next call.
class SQLTarotRequests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mGame.Connected());
        std::random_device random;
        mPrefix = "T" + std::to_string(random() % 10000000);
        // The sum is at most 0x72FFFFFE, so it stays positive in 32 bits.
        mMember = 0x72000000 + static_cast<std::int32_t>(random() % 0x0FFFFFF);
    }
    // The record is both request and answer, and length covers the whole of it.
    SQLRETURN Run(std::uint32_t code, void* record, std::uint32_t length)
    {
        mOffset = length;
        mGame.Statement().Reset();
        mGame.Statement().SetRecordCapacity(SQL_REQUEST_BUFFER);
        return GameRequests().Run(mGame.Statement(), code, static_cast<char*>(record), mOffset);
    }
    std::int64_t Scalar(const std::string& query)
    {
        cSQLStatement& s = mGame.Statement();
        s.Reset();
        // -1 is what the caller gets when the query fails or yields no row.
        std::int64_t value = -1;
        if (SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)query.c_str(), SQL_NTS)) &&
            SQL_SUCCEEDED(SQLFetch(s.GetHandle())))
            SQLGetData(s.GetHandle(), 1, SQL_C_SBIGINT, &value, 0, nullptr);
        s.Reset();
        return value;
    }
    void Exec(const std::string& statement)
    {
        cSQLStatement& s = mGame.Statement();
        s.Reset();
        EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)statement.c_str(), SQL_NTS))) << statement;
        s.Reset();
    }
    std::int32_t Character(int number, std::int64_t money)
    {
        Exec("INSERT INTO TB_CHARACTER (member_idx, name, slot, level, class_group, class_variant, job, hair1, hair2, "
             "face, map_idx, hp, mp, bag_end, wear_end, warehouse_end, makeskill_end, money) VALUES (" +
             std::to_string(mMember) + ", '" + mPrefix + "c" + std::to_string(number) + "', 0, 10, 0, 0, 1200, 1, 1, "
             "1, 33, 1, 1, 57, 10, 182, 1, " + std::to_string(money) + ")");
        // The member index is drawn anew for the test, so the highest character index under it is
        // the character just inserted.
        return static_cast<std::int32_t>(Scalar("SELECT MAX(character_idx) FROM TB_CHARACTER WHERE member_idx = " +
                                                 std::to_string(mMember)));
    }
    // The item's idx is looked up in TB_ITEM_DEFINE by its c11, so an itemId without a definition
    // inserts no row. The index returned is that of the inventory row, not of the item.
    std::int32_t Row(std::int32_t character, std::uint32_t itemId, int slot, int count)
    {
        Exec("INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count) SELECT " +
             std::to_string(character) + ", 0, idx, c11, " + std::to_string(slot) + ", " + std::to_string(count) +
             " FROM TB_ITEM_DEFINE WHERE c11 = " + std::to_string(itemId));
        return static_cast<std::int32_t>(Scalar("SELECT MAX(inventory_idx) FROM TB_INVENTORY WHERE character_idx = " +
                                                 std::to_string(character)));
    }
    std::int64_t Money(std::int32_t character)
    {
        return Scalar("SELECT money FROM TB_CHARACTER WHERE character_idx = " + std::to_string(character));
    }
    std::int64_t Count(std::int32_t row)
    {
        // A row that is gone counts as 0 instead of the -1 Scalar gives for no row, so a used-up
        // stack reads the same whether it was deleted or set to zero.
        return Scalar("SELECT IFNULL((SELECT item_count FROM TB_INVENTORY WHERE inventory_idx = " +
                      std::to_string(row) + "), 0)");
    }

    cTestConnection mGame{"NYRA_GAMEDB"};
    std::string mPrefix;
    std::int32_t mMember = 0;
    std::uint32_t mOffset = 0;
};
} // namespace

TEST_F(SQLTarotRequests, ASpreadReadsAllTenCardsAndTotalsThem)
{
    // All three requests are held to the same results.
    for (const std::uint32_t code : {SQL_GAME_PROCESS_ITEM_SPREAD_VALUE, SQL_GAME_PROCESS_ITEM_SPREAD_VALUE2,
                                     SQL_GAME_PROCESS_ITEM_SPREAD_VALUE3})
    {
        sTarotSpreadRecord spread{};
        spread.offeringIdx = OFFERING;
        spread.spreadValue = 5;
        spread.total = 777; // what the request carried is no part of the total
        // The values sent run from -3 to 6, so negative, zero and positive cards all occur.
        for (std::uint32_t n = 0; n < TAROT_SPREAD_CARDS; ++n)
            spread.cards[n] = {868101 + n, n % 2 == 0 ? 1 : 2, static_cast<std::int32_t>(n) - 3, 0};
        ASSERT_TRUE(SQL_SUCCEEDED(Run(code, &spread, sizeof(spread)))) << code;
        std::int32_t total = 0;
        for (std::uint32_t n = 0; n < TAROT_SPREAD_CARDS; ++n)
        {
            const std::int32_t sent = static_cast<std::int32_t>(n) - 3;
            // The first three positions count twice; each adds the offering's spread value.
            const std::int32_t read = sent * (n < 3 ? 2 : 1) + 5;
            EXPECT_EQ(spread.cards[n].returned, read) << code << " card " << n;
            EXPECT_EQ(spread.cards[n].itemIdx, 868101 + n);
            total += read;
        }
        // The ten readings add up to 59; had the 777 sent along been counted, it would be 836.
        EXPECT_EQ(spread.total, total) << code;
    }
}

TEST_F(SQLTarotRequests, AFortuneGrantsTheInfluencesOfItsOfferingsRange)
{
    const struct
    {
        std::uint32_t offering;
        std::int32_t fortune;
        std::uint32_t first;
    } cases[] = {
        {OFFERING, 120, 11},       // within the range
        {OFFERING, -999'999, 11},  // its low end
        {OFFERING, 2'000'000, 0},  // beyond it: nothing
        {868101, 120, 0},          // a card is no offering
    };
    for (const auto& c : cases)
    {
        sTarotResultRecord granted{static_cast<std::int32_t>(c.offering), c.fortune, {}};
        // The request succeeds even when nothing is granted; only the influences tell the cases
        // apart, and 0 marks an empty place.
        ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_TAROT_RESULT3, &granted, sizeof(granted))));
        EXPECT_EQ(granted.influences[0], c.first) << c.fortune;
        EXPECT_EQ(granted.influences[1], 0u);
        EXPECT_EQ(granted.influences[2], 0u);
    }
}

TEST_F(SQLTarotRequests, APaymentMovesBothPursesAndOneReadingItemOrNothing)
{
    const std::int32_t reader = Character(1, 1000);
    const std::int32_t seeker = Character(2, 500);
    const std::int32_t candles = Row(reader, READING_ITEM, 40, 2);
    const struct
    {
        const char* what;
        std::uint32_t price;
        bool paid;
        // What the database must hold after the case. The cases run in order on the same two
        // characters, so each starts from the amounts the one before left, and a refused case
        // repeats them unchanged.
        std::int64_t reader, seeker, candles, readings;
    } cases[] = {
        {"a price the seeker holds", 300, true, 1300, 200, 1, 1},
        {"a price beyond the seeker's purse", 201, false, 1300, 200, 1, 1},
        {"a free reading takes the last candle", 0, true, 1300, 200, 0, 2},
        {"no candle left", 0, false, 1300, 200, 0, 2},
    };
    // 300 moves from 500 to 1000, leaving 200 and 1300, so 201 is one more than the seeker has.
    // Two candles cover the two paid cases and leave none for the fourth.
    for (const auto& c : cases)
    {
        sTarotPayRecord pay{};
        pay.readerIdx = reader;
        pay.seekerIdx = seeker;
        pay.price = c.price;
        // Names the inventory row of the candles, not the item's id.
        pay.reading.idx = candles;
        pay.result = -1;
        const SQLRETURN result = Run(SQL_GAME_PROCESS_TAROT_PAY, &pay, sizeof(pay));
        // A refusal may come as a failed call or as a nonzero result; either counts as not paid.
        EXPECT_EQ(SQL_SUCCEEDED(result) && pay.result == 0, c.paid) << c.what;
        if (c.paid)
        {
            // The count in the answer is checked only after a payment, while the stored count is
            // checked in every case.
            EXPECT_EQ(pay.reading.count, c.candles) << c.what;
        }
        EXPECT_EQ(Money(reader), c.reader) << c.what;
        EXPECT_EQ(Money(seeker), c.seeker) << c.what;
        EXPECT_EQ(Count(candles), c.candles) << c.what;
        // A free reading counts as done just like a paid one, and a refused one does not.
        EXPECT_EQ(Scalar("SELECT tarot_readings FROM TB_CHARACTER WHERE character_idx = " + std::to_string(reader)),
                  c.readings)
            << c.what;
    }
}

TEST_F(SQLTarotRequests, TheFortuneIsStoredAndLoadedAgain)
{
    const std::int32_t character = Character(3, 0);
    sFortuneSelectRecord none{};
    none.characterIdx = character;
    // Recognisable values go in, so that a select which overwrote the record without finding a row
    // would be noticed.
    none.times[0] = {1900, 1, 1, 0, 0, 0, 0};
    none.value112 = 42;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_FORTUNE_SELECT, &none, sizeof(none))));
    EXPECT_EQ(none.value112, 42); // no row leaves the record as sent
    EXPECT_EQ(none.times[0].year, 1900);

    // The first save has no stored fortune to replace and the second does, so both ways through
    // the update are taken. The load below must then give 91, not 77.
    for (const std::int32_t value : {77, 91})
    {
        sFortuneUpdateRecord save{};
        save.fortune.characterIdx = character;
        // A zeroed timestamp has month 0 and day 0, which is no date, so every time gets a real
        // one before it is sent.
        for (TIMESTAMP_STRUCT& time : save.fortune.times)
            time = {1900, 1, 1, 0, 0, 0, 0};
        save.fortune.times[2] = {2026, 12, 24, 18, 30, 5, 0};
        const char16_t text[] = u"Bright road";
        // The range includes the terminating zero, so the loaded text can be read as a string.
        std::copy(std::begin(text), std::end(text), save.fortune.text);
        save.fortune.value112 = value;
        save.result = -1;
        ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_FORTUNE_UPDATE, &save, sizeof(save))));
        EXPECT_EQ(save.result, 0);
    }
    sFortuneSelectRecord loaded{};
    loaded.characterIdx = character;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_FORTUNE_SELECT, &loaded, sizeof(loaded))));
    EXPECT_EQ(loaded.value112, 91);
    EXPECT_EQ(std::u16string(loaded.text), u"Bright road");
    EXPECT_EQ(loaded.times[2].year, 2026);
    EXPECT_EQ(loaded.times[2].minute, 30);
    EXPECT_EQ(loaded.times[0].year, 1900);

    sFortuneUpdateRecord nobody{};
    // An index far above those the tests create stands for a character that does not exist. The
    // call itself still succeeds and reports this through result 1.
    nobody.fortune.characterIdx = 0x7FFFFFF0;
    for (TIMESTAMP_STRUCT& time : nobody.fortune.times)
        time = {1900, 1, 1, 0, 0, 0, 0};
    nobody.result = -1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_FORTUNE_UPDATE, &nobody, sizeof(nobody))));
    EXPECT_EQ(nobody.result, 1);
}
