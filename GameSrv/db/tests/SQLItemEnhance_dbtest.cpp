// The enhancement's procedures on the real game database: an outcome with its material and protection used in one
// transaction (a step that finds its row otherwise than sent leaves every row as it was), a destruction, the reset
// and the enhanced change.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "GameSrv/db/ItemEnhanceRecords.h"
#include "GameSrv/db/SQLGame.h"
#include "common/tests/TestConnection.h"

namespace
{
// Sends the enhancement, reset and key change requests for bag rows inserted by the test and
// checks each outcome twice, in the answered record and in the stored row. Stack inserts a row and
// returns its record, the test puts such records into a request, Run sends it and copies the
// answer back over it, and At reads the row from the table. The tests share no rows, because each
// fixture draws its own random character index and TearDown deletes what belongs to it. In an
// answer, useMark 1 goes with a row that was deleted.
class SQLItemEnhance : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mGame.Connected());
        std::random_device random;
        mCharacter = 0x50000000 + static_cast<std::int32_t>(random() % 0x0FFFFFFF);
    }
    // Deletes by character and not by row, so rows that a failed or refused request left behind go
    // as well.
    void TearDown() override { Exec("DELETE FROM TB_INVENTORY WHERE character_idx = " + std::to_string(mCharacter)); }

    // The request run on a whole request buffer, as the pool runs it; the record read back from it.
    template <std::uint32_t Code>
    bool Run(SQLRecord<Code>& record)
    {
        // The statement is told that it may use SQL_REQUEST_BUFFER bytes, which is more than the
        // record has, so the record is moved into a zero-filled buffer of that full size.
        std::vector<char> buffer(SQL_REQUEST_BUFFER);
        std::memcpy(buffer.data(), &record, sizeof(record));
        std::uint32_t offset = sizeof(record);
        mGame.Statement().Reset();
        mGame.Statement().SetRecordCapacity(SQL_REQUEST_BUFFER);
        const SQLRETURN result = GameRequests().Run(mGame.Statement(), Code, buffer.data(), offset);
        // Copied back even when the request failed, so after a false return the record holds
        // whatever the buffer held at that moment.
        std::memcpy(&record, buffer.data(), sizeof(record));
        return SQL_SUCCEEDED(result);
    }
    std::int64_t Query(const std::string& query)
    {
        mGame.Statement().Reset();
        return mGame.Scalar(query.c_str());
    }
    void Exec(const std::string& statement)
    {
        mGame.Statement().Reset();
        // This ends only Exec; a test that calls it goes on after the failure is reported.
        ASSERT_TRUE(mGame.Run(statement.c_str())) << statement;
    }
    // A stack of the character's bag; the record as the server holds it.
    TB_INVENTORY Stack(std::int16_t slot, std::int16_t count, std::int8_t level = 0, std::int32_t key = 0)
    {
        // The level is stored in value16 and the key in slot_value1, which the record holds as
        // slotValues[0]. The item_idx and item_id written here are not copied into the returned
        // record.
        Exec("INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count, value16, "
             "slot_value1) VALUES (" + std::to_string(mCharacter) + ", 0, 1, 7100, " + std::to_string(slot) + ", " +
             std::to_string(count) + ", " + std::to_string(level) + ", " + std::to_string(key) + ")");
        TB_INVENTORY record{};
        // LAST_INSERT_ID() belongs to the connection, so it must be asked on the same one and
        // before another insert, or the record would point to a different row.
        record.idx = static_cast<std::int32_t>(Query("SELECT LAST_INSERT_ID()"));
        record.slot = slot;
        record.count = count;
        record.value16 = level;
        record.slotValues[0] = key;
        return record;
    }
    // The column may be any SQL expression. The tests pass COUNT(*) to ask whether the row still
    // exists: 0 means that it was deleted.
    std::int64_t At(const TB_INVENTORY& row, const std::string& column)
    {
        return Query("SELECT " + column + " FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(row.idx));
    }

    cTestConnection mGame{"NYRA_GAMEDB"};
    std::int32_t mCharacter = 0;
};

TEST_F(SQLItemEnhance, ASuccessRaisesTheLevelAndUsesOneUnitOfEachStack)
{
    sInventoryEnhancedRecord record{};
    record.characterIdx = mCharacter;
    // The item starts with key 0, and the success writes this key into it along with the level.
    record.key = 7102;
    record.outcome = 0;
    record.item = Stack(40, 1);
    // Three units and one unit cover both ways of using a stack: 3 becomes 2 and the row stays
    // with useMark 0, while the protection's 1 becomes 0 and its row is deleted with useMark 1.
    record.material = Stack(41, 3);
    record.protection = Stack(42, 1);
    ASSERT_TRUE(Run<SQL_GAME_PROCESS_INVENTORY_ENHANCED>(record));
    EXPECT_EQ(record.item.value16, 1);
    EXPECT_EQ(record.item.slotValues[0], 7102);
    EXPECT_EQ(record.item.useMark, 0);
    EXPECT_EQ(record.material.count, 2);
    EXPECT_EQ(record.material.useMark, 0);
    EXPECT_EQ(record.protection.useMark, 1);
    EXPECT_EQ(At(record.item, "value16"), 1);
    EXPECT_EQ(At(record.item, "slot_value1"), 7102);
    EXPECT_EQ(At(record.material, "item_count"), 2);
    EXPECT_EQ(At(record.protection, "COUNT(*)"), 0);
}

TEST_F(SQLItemEnhance, AStepThatFailsLeavesEveryRowAsItWas)
{
    sInventoryEnhancedRecord record{};
    record.characterIdx = mCharacter;
    record.outcome = 0;
    record.item = Stack(40, 1);
    record.material = Stack(41, 3);
    record.protection = Stack(42, 1);
    // The protection is not this character's: the material's unit used before it comes back.
    record.protection.idx += 1000000;
    EXPECT_FALSE(Run<SQL_GAME_PROCESS_INVENTORY_ENHANCED>(record));
    EXPECT_EQ(At(record.item, "value16"), 0);
    // A count of 3 here, and not 2, shows that the whole transaction was undone and not just the
    // step that failed.
    EXPECT_EQ(At(record.material, "item_count"), 3);
    // An item already at level 10 takes no success.
    sInventoryEnhancedRecord top{};
    top.characterIdx = mCharacter;
    top.outcome = 0;
    // The third argument is the level, so value16 is 10 both in the row and in the record sent.
    top.item = Stack(43, 1, 10);
    top.material = record.material;
    EXPECT_FALSE(Run<SQL_GAME_PROCESS_INVENTORY_ENHANCED>(top));
    EXPECT_EQ(At(record.material, "item_count"), 3);
}

TEST_F(SQLItemEnhance, ADestructionDeletesTheItemAndTheLastUnitGoesWithItsRow)
{
    sInventoryEnhancedRecord record{};
    record.characterIdx = mCharacter;
    // Outcome 2 destroys the item, where the other tests use 0 for a success. No protection is
    // given, so that record stays zeroed and is answered with useMark 0.
    record.outcome = 2;
    record.item = Stack(40, 1, 9, 7102);
    // The only unit of the stack: using it leaves nothing, so the row is deleted instead of being
    // kept with a count of 0.
    record.material = Stack(41, 1);
    ASSERT_TRUE(Run<SQL_GAME_PROCESS_INVENTORY_ENHANCED>(record));
    EXPECT_EQ(record.item.useMark, 1);
    EXPECT_EQ(record.material.useMark, 1);
    EXPECT_EQ(record.protection.useMark, 0);
    EXPECT_EQ(At(record.item, "COUNT(*)"), 0);
    EXPECT_EQ(At(record.material, "COUNT(*)"), 0);
}

TEST_F(SQLItemEnhance, TheResetClearsLevelAndKeyAndTheChangeGivesAKeyOnce)
{
    sInventoryEnhancedResetRecord reset{mCharacter, Stack(40, 1, 4, 7102)};
    ASSERT_TRUE(Run<SQL_GAME_PROCESS_INVENTORY_ENHANCED_RESET>(reset));
    EXPECT_EQ(reset.item.value16, 0);
    EXPECT_EQ(reset.item.slotValues[0], 0);
    // The answered record, now with level 0 and key 0, is sent again. The first reset succeeded
    // with level 4 and key 7102, so a reset needs something to clear.
    EXPECT_FALSE(Run<SQL_GAME_PROCESS_INVENTORY_ENHANCED_RESET>(reset)) << "nothing left to reset";

    // The item has level 3 but no key yet, which is the state the change accepts; it sets key 7104
    // and leaves the level at 3.
    sInventoryEnhancedChangeRecord change{mCharacter, 7104, Stack(41, 1, 3)};
    ASSERT_TRUE(Run<SQL_GAME_PROCESS_INVENTORY_ENHANCED_CHANGE>(change));
    EXPECT_EQ(change.item.slotValues[0], 7104);
    EXPECT_EQ(change.item.value16, 3);
    EXPECT_EQ(At(change.item, "slot_value1"), 7104);
    // A different key is asked for, so the stored 7104 afterwards shows that the refused change
    // wrote nothing.
    change.key = 7102;
    EXPECT_FALSE(Run<SQL_GAME_PROCESS_INVENTORY_ENHANCED_CHANGE>(change)) << "the item has a key already";
    EXPECT_EQ(At(change.item, "slot_value1"), 7104);
}
} // namespace
