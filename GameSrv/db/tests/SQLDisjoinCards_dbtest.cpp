// The disjoin's and the cards' requests against the private instance: the fee and the unit in one transaction (a
// purse that cannot pay fails the request and leaves the item), the results taken into new stacks, and the three
// card requests, each storing every row it changes or none.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "GameSrv/db/CardRecords.h"
#include "GameSrv/db/CharacterRecords.h"
#include "GameSrv/db/DisjoinRecords.h"
#include "GameSrv/db/ItemGetRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGame.h"
#include "common/tests/TestConnection.h"

namespace
{
// Request and answer share one zeroed block. As only views it as a record, so references from two
// As calls overlap, and filling one record overwrites the other.
struct DisjoinBuffer
{
    DisjoinBuffer() { std::memset(bytes.get(), 0, SQL_REQUEST_BUFFER); }
    template <class Record> Record& As() { return *reinterpret_cast<Record*>(bytes.get()); }
    std::unique_ptr<char[]> bytes = std::make_unique<char[]>(SQL_REQUEST_BUFFER);
};

// SetUp makes a new character with 150 money through the insert request itself, and the tests hang
// their rows on it. Nothing is deleted afterwards, so queries must name the character or a row's
// index rather than count a whole table.
class SQLDisjoinCards : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mGame.Connected());
        std::random_device random;
        // The sum is at most 0x7FFFFFFE, so it stays positive in 32 bits. It has ten digits, which
        // makes the name eleven characters long and different for each member number.
        const std::int32_t member = 0x70000000 + static_cast<std::int32_t>(random() % 0x0FFFFFFF);
        DisjoinBuffer buffer;
        auto& insert = buffer.As<sCharacterInsertRecord>();
        const std::string name = "D" + std::to_string(member);
        char16_t units[CHARACTER_NAME_UNITS] = {};
        // Widens the ASCII name unit by unit and stops one short of the array, so the last unit
        // stays zero as the end of the string.
        for (std::size_t i = 0; i + 1 < CHARACTER_NAME_UNITS && i < name.size(); ++i)
            units[i] = static_cast<char16_t>(name[i]);
        std::memcpy(insert.name, units, sizeof(units));
        insert.job = 1000;
        insert.hp = insert.mp = 100;
        const std::uint16_t sizes[] = {57, 10, 182, 1};
        std::memcpy(insert.sizes, sizes, sizeof(sizes));
        insert.memberIdx = member;
        ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_INSERT, buffer, sizeof(insert))));
        // insert refers to the buffer the handler answered in, so the new index can be read
        // straight from it.
        mCharacter = insert.characterIdx;
        ASSERT_GT(mCharacter, 0);
        // 150 pays a fee of 100 once, not twice: 50 is left after the first.
        Exec("UPDATE TB_CHARACTER SET money = 150 WHERE character_idx = " + std::to_string(mCharacter));
    }
    // The buffer is not cleared here, so fields a test does not set again keep what the last call
    // left. The offset is a local copy; where the answer ends is not handed back, and tests read
    // the record's own fields instead.
    SQLRETURN Run(std::uint32_t code, DisjoinBuffer& buffer, std::uint32_t length)
    {
        std::uint32_t offset = length;
        mGame.Statement().Reset();
        mGame.Statement().SetRecordCapacity(SQL_REQUEST_BUFFER);
        return GameRequests().Run(mGame.Statement(), code, buffer.bytes.get(), offset);
    }
    std::int64_t Query(const std::string& query)
    {
        cSQLStatement& s = mGame.Statement();
        s.Reset();
        // Stays -1 when the statement fails or gives no row, which keeps a broken query apart from
        // a true 0.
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
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)statement.c_str(), SQL_NTS))) << statement;
        s.Reset();
    }
    // A new bag row of the item; its record as the database holds it.
    TB_INVENTORY Give(std::int32_t itemId, std::int16_t slot, std::int16_t count)
    {
        Exec("INSERT INTO TB_INVENTORY (character_idx, place, item_id, slot, item_count) VALUES (" +
             std::to_string(mCharacter) + ", 0, " + std::to_string(itemId) + ", " + std::to_string(slot) + ", " +
             std::to_string(count) + ")");
        // Built from the arguments, not read back: fields other than these four stay zero,
        // whatever defaults the table gave the row.
        TB_INVENTORY row{};
        // This connection's own insert: other runs insert rows at the same time.
        row.idx = static_cast<std::int32_t>(Query("SELECT LAST_INSERT_ID()"));
        row.itemId = itemId;
        row.slot = slot;
        row.count = count;
        return row;
    }
    std::int64_t Count(const TB_INVENTORY& row)
    {
        // MAX without a group gives one row even when nothing matches, and IFNULL turns its NULL
        // into 0. A deleted row therefore counts 0, not -1.
        return Query("SELECT IFNULL(MAX(item_count), 0) FROM TB_INVENTORY WHERE inventory_idx = " +
                     std::to_string(row.idx));
    }
    std::int64_t Money() { return Query("SELECT money FROM TB_CHARACTER WHERE character_idx = " + std::to_string(mCharacter)); }
    std::int64_t Word(const TB_INVENTORY& row, int position)
    {
        // Positions count from 0 and the columns from 1: position 1 is slot_value2, the same word
        // as slotValues[1] in a record.
        return Query("SELECT slot_value" + std::to_string(position + 1) + " FROM TB_INVENTORY WHERE inventory_idx = " +
                     std::to_string(row.idx));
    }

    cTestConnection mGame{"NYRA_GAMEDB"};
    std::int32_t mCharacter = 0;
};
} // namespace

TEST_F(SQLDisjoinCards, TheFeeAndTheUnitAreOneTransactionAndAFeeThePurseCannotPayFails)
{
    const TB_INVENTORY blade = Give(7201, 60, 2);
    DisjoinBuffer buffer;
    auto& disjoin = buffer.As<sInventoryDisjointRecord>();
    disjoin.characterIdx = mCharacter;
    // The money is a signed change: -100 on 150 leaves 50.
    disjoin.money = -100;
    disjoin.item = blade;
    // The count is what the stack keeps, not what is taken: 2 in the row and 1 here means one unit
    // is spent.
    disjoin.item.count = 1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_DISJOINT, buffer, sizeof(disjoin))));
    EXPECT_EQ(disjoin.item.count, 1);
    EXPECT_EQ(disjoin.item.useMark, 0);
    EXPECT_EQ(Money(), 50);
    EXPECT_EQ(Count(blade), 1);

    // 50 left: the fee fails, and the unit stays with it.
    disjoin.money = -100;
    disjoin.item.count = 0;
    EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_DISJOINT, buffer, sizeof(disjoin))));
    EXPECT_EQ(Money(), 50);
    EXPECT_EQ(Count(blade), 1);

    // A unit the database does not hold fails too, and the fee goes back.
    disjoin.money = -10;
    // The fee of 10 is within the 50 left, so the missing row is what fails the request. Money
    // still at 50 shows that the fee was undone with it.
    disjoin.item.idx = 0x7FFFFFF0;
    EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_DISJOINT, buffer, sizeof(disjoin))));
    EXPECT_EQ(Money(), 50);

    // No fee: the last unit goes with its row.
    disjoin.money = 0;
    // Brings back the real row index after the absent one. A count of 0 then asks for the row's
    // removal, which the answer reports with useMark 1.
    disjoin.item = blade;
    disjoin.item.count = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_DISJOINT, buffer, sizeof(disjoin))));
    EXPECT_EQ(disjoin.item.useMark, 1);
    EXPECT_EQ(Count(blade), 0);
    EXPECT_EQ(Money(), 50);

    // The results taken: a new stack.
    auto& get = buffer.As<sItemGetRecord>();
    // get lies over the same bytes as disjoin; without the clearing, the old request would be read
    // as part of this one. disjoin must not be used from here on.
    std::memset(&get, 0, sizeof(get));
    get.characterIdx = mCharacter;
    get.count = 1;
    get.items[0].itemId = 30002;
    get.items[0].slot = 61;
    get.items[0].count = 4;
    // The length is the eight bytes ahead of the items plus one item, so it has to agree with the
    // count of 1.
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_GET_DISJOINT, buffer, 8 + sizeof(TB_INVENTORY))));
    // The index went in as 0 and comes back as the key of the new row, which Count then looks up.
    EXPECT_GT(get.items[0].idx, 0);
    EXPECT_EQ(get.items[0].count, 4);
    EXPECT_EQ(Count(get.items[0]), 4);
}

TEST_F(SQLDisjoinCards, EachCardRequestStoresEveryRowItChangesOrNone)
{
    const TB_INVENTORY blade = Give(7201, 60, 1);
    // Two units, so that one use leaves a row to look at; the tools and the shell have one each
    // and lose their row when used.
    const TB_INVENTORY fang = Give(7211, 61, 2);
    const TB_INVENTORY chisel = Give(7221, 62, 1);
    const TB_INVENTORY glue = Give(7223, 63, 1);
    const TB_INVENTORY shell = Give(7212, 64, 1);
    DisjoinBuffer buffer;
    auto& card = buffer.As<sInventoryCardRecord>();
    card.itemIdx = blade.idx;
    card.position = 1;
    card.otherIdx = fang.idx;
    card.otherItemId = fang.itemId;
    // The length covers the request's fields and not the answer rows, which the handler fills in
    // the same record.
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_PUT_CARD, buffer, 24)));
    ASSERT_EQ(card.count, 2u);
    EXPECT_EQ(card.rows[0].idx, blade.idx);
    EXPECT_EQ(card.rows[0].slotValues[1], 7211);
    EXPECT_EQ(card.rows[1].count, 1);
    EXPECT_EQ(card.rows[1].useMark, 0);
    // The answer was checked above; this and the next line check that the database holds the same.
    EXPECT_EQ(Word(blade, 1), 7211);
    EXPECT_EQ(Count(fang), 1);

    // A card of another character's row, or an item it does not name, changes nothing.
    card.otherItemId = 7212;
    EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_PUT_CARD, buffer, 24)));
    EXPECT_EQ(Count(fang), 1);

    // The slot tool opens position 3 once; its last unit goes with its row.
    std::memset(&card, 0, sizeof(card));
    card.itemIdx = blade.idx;
    card.position = 3;
    card.otherIdx = chisel.idx;
    card.otherItemId = chisel.itemId;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_ADD_CARDSLOT, buffer, 24)));
    ASSERT_EQ(card.count, 2u);
    EXPECT_EQ(card.rows[1].useMark, 1);
    // The word 1 marks the position as open; a card placed there would leave its item number
    // instead, as 7211 did at position 1.
    EXPECT_EQ(Word(blade, 3), 1);
    EXPECT_EQ(Count(chisel), 0);
    EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_ADD_CARDSLOT, buffer, 24))) << "open already";

    auto& placed = buffer.As<sInventoryFreePutCardRecord>();
    std::memset(&placed, 0, sizeof(placed));
    placed.itemIdx = blade.idx;
    placed.toolIdx = glue.idx;
    placed.cardIdx = shell.idx;
    // Position 1 still holds the fang's 7211 from the first request, so the shell's 7212 takes its
    // place.
    placed.position = 1;
    placed.cardItemId = shell.itemId;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_FREE_PUT_CARD, buffer, 28)));
    // Three rows change in one request: the blade, the tool and the card. The last two had one
    // unit each and are removed.
    ASSERT_EQ(placed.count, 3u);
    EXPECT_EQ(placed.rows[1].useMark, 1);
    EXPECT_EQ(placed.rows[2].useMark, 1);
    EXPECT_EQ(Word(blade, 1), 7212);
    EXPECT_EQ(Count(glue), 0);
    EXPECT_EQ(Count(shell), 0);
}

TEST_F(SQLDisjoinCards, ResultsLeftUntakenGoIntoTheCashBoxAllOrNone)
{
    Exec("INSERT INTO TB_INVENTORY (character_idx, place, item_id, slot, item_count) VALUES (" +
         std::to_string(mCharacter) + ", 3, 30002, 0, 2)");
    // Begins at FROM and ends inside the WHERE, so a query puts its SELECT list before it and may
    // add further conditions after it.
    const std::string box = " FROM TB_INVENTORY WHERE place = 3 AND character_idx = " + std::to_string(mCharacter);
    DisjoinBuffer buffer;
    auto& keep = buffer.As<sDisjointResultKeepRecord>();
    keep.characterIdx = mCharacter;
    keep.count = 2;
    keep.entries[0] = {30002, 4};
    keep.entries[1] = {30006, 1};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_DISJOINT_RESULT_KEEP, buffer, sizeof(keep))));
    EXPECT_EQ(Query("SELECT COUNT(*)" + box), 2) << "the ore joins its row, the ingot is a new one";
    // 2 units in the row and 4 kept make 6 in one stack.
    EXPECT_EQ(Query("SELECT SUM(item_count)" + box + " AND item_id = 30002"), 6);
    EXPECT_EQ(Query("SELECT SUM(item_count)" + box + " AND item_id = 30006 AND value44 = 0"), 1);

    // A second result of no units fails the call, and the first goes back with it.
    keep.entries[0] = {30007, 3};
    keep.entries[1] = {30008, 0};
    EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_DISJOINT_RESULT_KEEP, buffer, sizeof(keep))));
    EXPECT_EQ(Query("SELECT COUNT(*)" + box), 2);

    // No such character: nothing is written.
    keep.characterIdx = 2147483632;
    keep.count = 1;
    EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_DISJOINT_RESULT_KEEP, buffer, sizeof(keep))));
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_INVENTORY WHERE character_idx = 2147483632"), 0);
}
