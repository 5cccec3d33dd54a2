// Sealing's requests against the private instance: an item sold sealed opened by its owner once, a timed one with
// its bill made in the same transaction; an item sealed with papers, the whole paper stacks answered and deleted,
// the stack used in part left with its rest and the item's seal counted, or nothing changed when a row is not as
// sent.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "GameSrv/db/CharacterRecords.h"
#include "GameSrv/db/ItemSealRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGame.h"
#include "common/tests/TestConnection.h"

namespace
{
// Runs the requests that open an item sold sealed and that seal an item with papers, on inventory
// rows inserted by Give. A test fills the request inside a SealBuffer, Run lets the answer replace
// it in the same memory, and the test compares that answer with the rows read through Column and
// Bills. A refusal is an ordinary answer: the request itself succeeds and only result differs from
// 0, so both are checked. Two characters are created for each test so that an item can be sent
// under the wrong owner.
constexpr std::int32_t SEAL_PAPER = 7901;
constexpr std::int32_t BOUND_BLADE = 7911;
constexpr std::int32_t RENTAL_MANTLE = 7921;

// Request and answer share this memory, so a reference taken once with As stays valid over several
// runs and shows the latest answer after each.
struct SealBuffer
{
    SealBuffer() { std::memset(bytes.get(), 0, SQL_REQUEST_BUFFER); }
    template <class Record> Record& As() { return *reinterpret_cast<Record*>(bytes.get()); }
    std::unique_ptr<char[]> bytes = std::make_unique<char[]>(SQL_REQUEST_BUFFER);
};

class SQLItemSeal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mGame.Connected());
        mCharacter = Create();
        mOther = Create();
        ASSERT_GT(mCharacter, 0);
        ASSERT_GT(mOther, 0);
    }
    // Creates the character with the server's own insert request and returns the index found in
    // the answered record. The buffer starts zeroed, so an index that was never written is 0 and
    // stops the test in SetUp.
    std::int32_t Create()
    {
        std::random_device random;
        const std::int32_t member = 0x50000000 + static_cast<std::int32_t>(random() % 0x0FFFFFFF);
        SealBuffer buffer;
        auto& insert = buffer.As<sCharacterInsertRecord>();
        const std::string name = "S" + std::to_string(member);
        char16_t units[CHARACTER_NAME_UNITS] = {};
        // Stops one unit short of the field, so the zero at its end remains as the terminator.
        for (std::size_t i = 0; i + 1 < CHARACTER_NAME_UNITS && i < name.size(); ++i)
            units[i] = static_cast<char16_t>(name[i]);
        std::memcpy(insert.name, units, sizeof(units));
        insert.job = 1000;
        insert.hp = insert.mp = 100;
        const std::uint16_t sizes[] = {57, 10, 182, 1};
        std::memcpy(insert.sizes, sizes, sizeof(sizes));
        insert.memberIdx = member;
        EXPECT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_INSERT, buffer, sizeof(insert))));
        return insert.characterIdx;
    }
    SQLRETURN Run(std::uint32_t code, SealBuffer& buffer, std::uint32_t length)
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
    // A new bag row of the item with the seal (the character's by default); its record as the database holds it.
    TB_INVENTORY Give(std::int32_t itemId, std::int16_t slot, std::int16_t count, std::int8_t seal = 0,
                      std::int32_t character = 0)
    {
        // A character of 0 stands for the test's main character. The seal state is stored in
        // value41.
        Exec("INSERT INTO TB_INVENTORY (character_idx, place, item_id, slot, item_count, value41) VALUES (" +
             std::to_string(character != 0 ? character : mCharacter) + ", 0, " + std::to_string(itemId) + ", " +
             std::to_string(slot) + ", " + std::to_string(count) + ", " + std::to_string(seal) + ")");
        TB_INVENTORY row{};
        // This connection's own insert: other runs insert rows at the same time.
        row.idx = static_cast<std::int32_t>(Query("SELECT LAST_INSERT_ID()"));
        row.itemId = itemId;
        row.slot = slot;
        row.count = count;
        row.value41 = seal;
        return row;
    }
    // The MAX makes the query return a row even when nothing matches; its NULL then becomes -1. A
    // result of -1 therefore tells that the inventory row is gone, which the sealing test uses for
    // the paper stacks.
    std::int64_t Column(const TB_INVENTORY& row, const std::string& column)
    {
        return Query("SELECT IFNULL(MAX(" + column + "), -1) FROM TB_INVENTORY WHERE inventory_idx = " +
                     std::to_string(row.idx));
    }
    std::int64_t Bills(const TB_INVENTORY& row)
    {
        return Query("SELECT COUNT(*) FROM TB_ITEM_BILL WHERE inventory_idx = " + std::to_string(row.idx));
    }

    cTestConnection mGame{"NYRA_GAMEDB"};
    std::int32_t mCharacter = 0;
    std::int32_t mOther = 0;
};
} // namespace

TEST_F(SQLItemSeal, AnItemSoldSealedIsOpenedOnceByItsOwnerAndATimedOneGetsItsBill)
{
    const TB_INVENTORY mantle = Give(RENTAL_MANTLE, 40, 1, SEAL_SOLD);
    SealBuffer buffer;
    auto& open = buffer.As<sInventorySealRecord>();
    // Builds the whole request anew for each call, because the previous answer has overwritten it.
    // Only the character differs between calls.
    const auto opening = [&](std::int32_t character) {
        std::memset(&open, 0, sizeof(open));
        open.characterIdx = character;
        open.item = mantle;
        // The record carries the state wanted, not the present one: the row is still SEAL_SOLD
        // when the first opening is sent.
        open.item.value41 = SEAL_OPEN;
        open.bill.kind = 2;
        open.bill.periodSeconds = open.bill.remainingSeconds = 3600;
        open.bill.inventoryIdx = static_cast<std::uint32_t>(mantle.idx);
        open.result = -1;
        return Run(SQL_GAME_PROCESS_INVENTORY_SEAL, buffer, sizeof(open));
    };
    // Another character's: nothing changes, no bill is made.
    ASSERT_TRUE(SQL_SUCCEEDED(opening(mOther)));
    EXPECT_EQ(open.result, 3);
    // The zero set by the request shows that no bill index was handed out.
    EXPECT_EQ(open.bill.billIdx, 0u);
    EXPECT_EQ(Column(mantle, "value41"), SEAL_SOLD);
    EXPECT_EQ(Bills(mantle), 0);

    ASSERT_TRUE(SQL_SUCCEEDED(opening(mCharacter)));
    EXPECT_EQ(open.result, 0);
    EXPECT_GT(open.bill.billIdx, 0u);
    EXPECT_EQ(Column(mantle, "value41"), SEAL_OPEN);
    // The common tail of the four queries below; each puts its own column in front of it.
    const std::string bill = " FROM TB_ITEM_BILL WHERE bill_idx = " + std::to_string(open.bill.billIdx);
    EXPECT_EQ(Query("SELECT kind" + bill), 2);
    EXPECT_EQ(Query("SELECT remaining_s" + bill), 3600);
    EXPECT_EQ(Query("SELECT character_idx" + bill), mCharacter);
    EXPECT_EQ(Query("SELECT inventory_idx" + bill), mantle.idx);

    // Opened once: a second opening makes no second bill.
    ASSERT_TRUE(SQL_SUCCEEDED(opening(mCharacter)));
    // The row is SEAL_OPEN by now, and the owner gets the same code 3 as the other character did.
    EXPECT_EQ(open.result, 3);
    EXPECT_EQ(Bills(mantle), 1);
}

TEST_F(SQLItemSeal, SealingUsesTheWholeStacksAndTheRestOfOneOrChangesNothing)
{
    // The whole stacks lie in slots 33 and 34, and the stack used in part lies apart in slot 36,
    // outside the range of slots that the request names.
    const TB_INVENTORY first = Give(SEAL_PAPER, 33, 2);
    const TB_INVENTORY second = Give(SEAL_PAPER, 34, 1);
    const TB_INVENTORY last = Give(SEAL_PAPER, 36, 4);
    const TB_INVENTORY blade = Give(BOUND_BLADE, 40, 1);
    SealBuffer buffer;
    auto& seal = buffer.As<sInventorySealOnRecord>();
    // Asks for the stacks from slot 33 up to lastWhole to be used entirely, and for some units of
    // the last stack on top.
    const auto sealing = [&](const TB_INVENTORY& item, std::int16_t lastWhole, std::int16_t taken) {
        std::memset(&seal, 0, sizeof(seal));
        seal.characterIdx = mCharacter;
        seal.firstSlot = 33;
        seal.lastWholeSlot = lastWhole;
        seal.paperItemId = SEAL_PAPER;
        seal.paper = last;
        // Holds the units to take in the request but the units left in the answer: sent as 1 for
        // the stack of 4, it comes back as 3.
        seal.paper.count = taken;
        seal.item = item;
        seal.item.value41 = SEAL_PAPERS;
        seal.result = -1;
        return Run(SQL_GAME_PROCESS_INVENTORY_SEAL_ON, buffer, sizeof(seal));
    };
    struct Case
    {
        const char* name;
        TB_INVENTORY item;
        std::int16_t taken;
    };
    const TB_INVENTORY sold = Give(BOUND_BLADE, 41, 1, SEAL_SOLD);
    // The same slot as the blade's, which does not clash because the row belongs to the other
    // character.
    const TB_INVENTORY stranger = Give(BOUND_BLADE, 40, 1, SEAL_OPEN, mOther);
    // The last case asks for all 4 units of the last stack. A stack used in part must keep at
    // least one unit, so this is refused although enough papers are there.
    const Case refused[] = {
        {"a sealed item", sold, 1},
        {"another character's item", stranger, 1},
        {"more units than the stack has to spare", blade, 4},
    };
    // The three cases share the same paper stacks, and so does the successful sealing after them;
    // this works only because a refusal leaves the counts at 2, 1 and 4.
    for (const Case& test : refused)
    {
        ASSERT_TRUE(SQL_SUCCEEDED(sealing(test.item, 34, test.taken))) << test.name;
        EXPECT_EQ(seal.result, 1) << test.name;
        EXPECT_EQ(Column(first, "item_count"), 2) << test.name;
        EXPECT_EQ(Column(second, "item_count"), 1) << test.name;
        EXPECT_EQ(Column(last, "item_count"), 4) << test.name;
        // The expected value is the seal the row was given at its insert; the request works on a
        // copy, so test.item still holds it.
        EXPECT_EQ(Column(test.item, "value41"), test.item.value41) << test.name;
    }

    // Two whole stacks and one unit of the third: the whole ones are answered and gone, the item sealed once.
    ASSERT_TRUE(SQL_SUCCEEDED(sealing(blade, 34, 1)));
    EXPECT_EQ(seal.result, 0);
    // Only the stacks used up are listed in rows, in slot order; the last stack is answered
    // separately in paper. In all, 2 + 1 + 1 = 4 units are used.
    ASSERT_EQ(seal.count, 2u);
    EXPECT_EQ(seal.rows[0].idx, first.idx);
    EXPECT_EQ(seal.rows[0].count, 2);
    EXPECT_EQ(seal.rows[1].idx, second.idx);
    EXPECT_EQ(seal.paper.count, 3);
    EXPECT_EQ(seal.item.value41, SEAL_PAPERS);
    // The blade was inserted without a value42, so this first sealing takes the count from 0 to 1.
    EXPECT_EQ(seal.item.value42, 1);
    EXPECT_EQ(Column(first, "item_count"), -1);
    EXPECT_EQ(Column(second, "item_count"), -1);
    EXPECT_EQ(Column(last, "item_count"), 3);
    EXPECT_EQ(Column(blade, "value41"), SEAL_PAPERS);
    EXPECT_EQ(Column(blade, "value42"), 1);

    // Sealed already: refused, the last stack keeps its rest.
    ASSERT_TRUE(SQL_SUCCEEDED(sealing(blade, 0, 3)));
    EXPECT_EQ(seal.result, 1);
    EXPECT_EQ(Column(last, "item_count"), 3);
}
