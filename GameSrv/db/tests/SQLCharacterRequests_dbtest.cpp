// The character screen's and the selection's requests against the private instance: creation with its starting
// items and mail, names, the list with equipment and its deletion wait behind the wide flag column, the selection
// of one's own character only, and deletion; the resets by item and the game masters' blocks, block log, theme
// reset and rename; the inventory loads of the selection (bag, cool times, bills, shortcut bar) and the deletion
// of a refused row; the NPC shop's sale and purchase, the exchange and the stall purchase, each with the purses in
// one transaction; the learned skills with their cool times and a game master's grants; the mailbox, whose written mails and downloads move
// items and money in one transaction; the consignment agent, whose entries, purchases and fees move items and
// money in one transaction.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "GameSrv/db/CharacterRecords.h"
#include "GameSrv/db/CharacterResetRecords.h"
#include "GameSrv/db/CharacterValueRecords.h"
#include "GameSrv/db/ConsignRecords.h"
#include "GameSrv/db/ExchangeRecords.h"
#include "GameSrv/db/EventPostRecords.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/InventoryRecords.h"
#include "GameSrv/db/ItemConsumeRecords.h"
#include "GameSrv/db/ItemChangeRecords.h"
#include "GameSrv/db/ItemCollectRecords.h"
#include "GameSrv/db/ItemGetRecords.h"
#include "GameSrv/db/ItemGrantRecords.h"
#include "GameSrv/db/ItemSealRecords.h"
#include "GameSrv/db/ItemSummonRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/PostRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/ExperienceRecords.h"
#include "GameSrv/db/SQLGame.h"
#include "GameSrv/db/ShopRecords.h"
#include "GameSrv/db/StallRecords.h"
#include "common/tests/TestConnection.h"

namespace
{
// Runs the character requests against a live database and checks the answer written into the
// request's own buffer, the offset where that answer ends, and the rows left in the tables. A test
// makes a fresh character with Create, fills a zeroed buffer through As, sends it with Run and
// looks at the stored rows with Query. These helpers share one connection and one statement, so
// they work strictly one after another. Many tests let a request fail part of the way first and
// then succeed, to show that a failure leaves nothing behind.
struct Buffer
{
    // The initialiser of bytes runs before this body although the member is declared further down,
    // so the pointer is valid here. Zeroed memory gives each field a test does not set a known
    // value.
    Buffer() { std::memset(bytes.get(), 0, SQL_REQUEST_BUFFER); }
    // The record is a view of the buffer's first bytes, not a copy. Two views of different types
    // lie on the same memory, so filling the next request destroys the previous answer; tests copy
    // out whatever they need later.
    template <class Record> Record& As() { return *reinterpret_cast<Record*>(bytes.get()); }
    // The same size is given to the statement as its record capacity, which leaves room behind the
    // fixed record for the rows a request appends.
    std::unique_ptr<char[]> bytes = std::make_unique<char[]>(SQL_REQUEST_BUFFER);
};

void SetName(void* field, const std::string& text)
{
    // The array starts as zeros and the loop stops one unit early, so a text that is too long is
    // cut and still ends in a zero. Each character is widened by itself, which is enough for the
    // plain ASCII names used here.
    char16_t units[CHARACTER_NAME_UNITS] = {};
    for (std::size_t i = 0; i + 1 < CHARACTER_NAME_UNITS && i < text.size(); ++i)
        units[i] = static_cast<char16_t>(text[i]);
    // The whole field is written, not just the text, so nothing of an earlier, longer name stays
    // behind in a reused record. Copying bytes also works for a field that is not aligned for
    // char16_t.
    std::memcpy(field, units, sizeof(units));
}

// Gives each test its own connection, member number and base name. Tests that run beside each
// other on the same database therefore work on different rows, apart from the tables shared by all
// characters.
class SQLCharacterRequests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp keeps the test body from running, so no test has to check the
        // connection again.
        ASSERT_TRUE(mGame.Connected());
        std::random_device random;
        // The sum lies between 0x60000000 and 0x6FFFFFFE. It stays positive in 32 bits, and so
        // does the number after it, which several tests use as a member who is a stranger.
        mMember = 0x60000000 + static_cast<std::int32_t>(random() % 0x0FFFFFFF);
        // The member number has ten digits, so the base name has eleven characters. Tests append
        // one letter for a second character or for a name nobody has.
        mName = "T" + std::to_string(mMember);
    }
    SQLRETURN Run(std::uint32_t code, Buffer& buffer, std::uint32_t offset)
    {
        // The offset goes in as the posted length and is changed by the request. Afterwards
        // mOffset tells where the answer ends, including the rows appended to it.
        mOffset = offset;
        mGame.Statement().Reset();
        mGame.Statement().SetRecordCapacity(SQL_REQUEST_BUFFER);
        const SQLRETURN result = GameRequests().Run(mGame.Statement(), code, buffer.bytes.get(), mOffset);
        // What the database said, for a failure that only concurrent runs show.
        if (const SQLDiagnostic said = mGame.Statement().ReadDiagnostic(); !SQL_SUCCEEDED(result) && said.present)
            std::printf("0x%04X: %s %d %s\n", code, said.state, static_cast<int>(said.nativeError), said.message);
        // The return code tells whether the call itself went through. A refusal by rule, such as a
        // taken name, comes back as success with a code in the record's result field, so tests
        // check the two separately.
        return result;
    }
    // One integer from a query.
    std::int64_t Query(const std::string& query)
    {
        cSQLStatement& s = mGame.Statement();
        s.Reset();
        // This value stays when the statement fails or finds no row. Tests compare with -1 to say
        // that a row is gone, so a query whose real answer could be -1 needs another form.
        std::int64_t value = -1;
        // The conditions run from left to right: execute, then fetch, and only a fetched row is
        // read. The column is read as a 64-bit integer, which holds sums of money past 32 bits.
        if (SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)query.c_str(), SQL_NTS)) &&
            SQL_SUCCEEDED(SQLFetch(s.GetHandle())))
            SQLGetData(s.GetHandle(), 1, SQL_C_SBIGINT, &value, 0, nullptr);
        // Closes the cursor, so that the next request can use the same statement.
        s.Reset();
        return value;
    }
    // A failed assertion leaves only this function, not the calling test. A caller that must stop
    // as well wraps the call in ASSERT_NO_FATAL_FAILURE.
    void Exec(const std::string& statement)
    {
        cSQLStatement& s = mGame.Statement();
        s.Reset();
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)statement.c_str(), SQL_NTS))) << statement;
        s.Reset();
    }
    // The row at the character's slot (the starting items fill the bag from 33); 0 when none.
    std::int32_t RowAt(std::int32_t character, int slot)
    {
        // MAX yields one row even when nothing matches, and IFNULL turns its NULL into 0. An empty
        // slot therefore reads as 0 here, not as the -1 a plain query would give.
        return static_cast<std::int32_t>(Query("SELECT IFNULL(MAX(inventory_idx), 0) FROM TB_INVENTORY WHERE slot = " +
                                               std::to_string(slot) + " AND character_idx = " +
                                               std::to_string(character)));
    }
    // A new character of the member; its index.
    std::int32_t Create(const std::string& name, std::int32_t job = 1000)
    {
        // Characters are made through the real creation request rather than by inserting rows, so
        // each one comes with its starting items, its welcome mail and the defaults of its table
        // row.
        Buffer buffer;
        auto& insert = buffer.As<sCharacterInsertRecord>();
        SetName(insert.name, name);
        insert.classGroup = 0;
        insert.job = job;
        insert.hair1 = 3;
        insert.hair2 = 4;
        insert.face = 5;
        insert.posX = 6000.5f;
        insert.posY = 6001.5f;
        insert.hp = insert.mp = 10000;
        // The selection test finds the first of these again as bagEnd and the last as
        // makeSkillEnd.
        const std::uint16_t sizes[] = {57, 10, 182, 1};
        std::memcpy(insert.sizes, sizes, sizeof(sizes));
        insert.memberIdx = mMember;
        // The preset is a value that a finished creation does not answer, so an untouched result
        // stands out.
        insert.result = -1;
        // This holds for a refused creation as well: the call succeeds and the refusal shows in a
        // character index of 0.
        EXPECT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_INSERT, buffer, sizeof(insert))));
        if (insert.characterIdx == 0) // a refusal some tests expect; printed for one that only concurrent runs show
            std::printf("creation of %s for member %d refused: %d\n", name.c_str(), mMember, insert.result);
        // The buffer ends with this function, so the record is copied for tests that look at the
        // result, the item count or the mail flag. The rows behind the record are not kept, and
        // the next creation overwrites the copy.
        mInsert = insert;
        return insert.characterIdx;
    }

    // Every helper works through this connection, so a session setting made with Exec also applies
    // to the requests run after it.
    cTestConnection mGame{"NYRA_GAMEDB"};
    std::uint32_t mOffset = 0;
    std::int32_t mMember = 0;
    std::string mName;
    sCharacterInsertRecord mInsert{};
};
} // namespace

// The expected number of items comes from the defaults table, not from a constant, so the test
// follows the sample content. It then checks each loaded row against the table and covers both
// ends of a bag's life: one refused row deleted, and no rows at all.
TEST_F(SQLCharacterRequests, StartingItemsFillTheBagAndLoadAsWholeRecords)
{
    const std::int64_t defaults = Query("SELECT COUNT(*) FROM TB_DEFAULT_ITEMS WHERE job = 1000");
    ASSERT_GT(defaults, 0);
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::string id = std::to_string(character);
    // These columns lie far apart in the row and get different values where it matters. A binding
    // shifted by one column would show, since slot_value6 has to arrive in slotValues[5] and
    // value42 must not take the place of value41.
    Exec("UPDATE TB_INVENTORY SET value16 = 3, slot_value6 = 9, value41 = 1, value42 = 4, value46 = 6 "
         "WHERE character_idx = " + id);
    Buffer buffer;
    buffer.As<sCharacterLoadRecord>().characterIdx = character;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_SELECT, buffer, sizeof(sCharacterLoadRecord))));
    const std::uint32_t count = buffer.As<sCharacterLoadRecord>().count;
    // A fatal check, because the loop below walks as many rows as the answer claims.
    ASSERT_EQ(count, static_cast<std::uint32_t>(defaults));
    // The rows follow the fixed record without a gap, each with the full size of TB_INVENTORY.
    EXPECT_EQ(mOffset, sizeof(sCharacterLoadRecord) + count * sizeof(TB_INVENTORY));
    // The pointer looks into the buffer, which stays untouched until the end of the test; rows[0]
    // is still read after the loop.
    const auto* rows = reinterpret_cast<const TB_INVENTORY*>(buffer.bytes.get() + sizeof(sCharacterLoadRecord));
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const TB_INVENTORY& row = rows[i];
        EXPECT_GT(row.idx, 0) << i;
        // The rows come in slot order and fill the bag without a gap from slot 33: the third row
        // must lie in slot 35.
        EXPECT_EQ(row.slot, static_cast<std::int16_t>(33 + i)) << i;
        EXPECT_GE(row.count, 1) << i;
        // The definition's index is the lowest one among the definitions whose c11 holds the item
        // id, so several definitions with one id still give a single answer.
        EXPECT_EQ(Query("SELECT MIN(idx) FROM TB_ITEM_DEFINE WHERE c11 = " + std::to_string(row.itemId)), row.itemIdx);
        EXPECT_EQ(row.value16, 3);
        EXPECT_EQ(row.slotValues[5], 9);
        EXPECT_EQ(row.value41, 1);
        EXPECT_EQ(row.value42, 4);
        EXPECT_EQ(row.useMark, 0);
        EXPECT_EQ(row.value46, 6);
    }

    // A refused row goes; a character without items loads none.
    Buffer refused;
    // The request carries a whole row as loaded, although the check afterwards goes by its index
    // alone.
    refused.As<sInventoryDeleteRecord>().item = rows[0];
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_DELETE, refused, sizeof(sInventoryDeleteRecord))));
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(rows[0].idx)), 0);
    Exec("DELETE FROM TB_INVENTORY WHERE character_idx = " + id);
    Buffer empty;
    empty.As<sCharacterLoadRecord>().characterIdx = character;
    // A load without rows is a success with count 0, not a failure, and the offset stays at the
    // posted length.
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_SELECT, empty, sizeof(sCharacterLoadRecord))));
    EXPECT_EQ(empty.As<sCharacterLoadRecord>().count, 0u);
    EXPECT_EQ(mOffset, sizeof(sCharacterLoadRecord));
}

// The bag's moves each in one transaction: a move, an exchange, a split, a merge, a list of moves and a
// destruction with their outputs, and an exchange that fails half-way leaving both rows as they were.
TEST_F(SQLCharacterRequests, TheBagsMovesAreStoredWholeOrNotAtAll)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::string id = std::to_string(character);
    // An empty slot gives -1 here, so the checks for a positive index below also prove that the
    // items are there.
    const auto idxAt = [&](int slot) {
        return static_cast<std::int32_t>(
            Query("SELECT inventory_idx FROM TB_INVENTORY WHERE character_idx = " + id + " AND slot = " +
                  std::to_string(slot)));
    };
    const auto slotOf = [&](std::int32_t idx) {
        return Query("SELECT slot FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(idx));
    };
    const auto countOf = [&](std::int32_t idx) {
        return Query("SELECT item_count FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(idx));
    };
    // The starting items of job 1000 lie in fixed order: the sword in 33, the armour in 34 and a
    // stack of five potions in 35. Many tests below rely on these slots.
    const std::int32_t sword = idxAt(33);
    const std::int32_t armour = idxAt(34);
    const std::int32_t potions = idxAt(35);
    ASSERT_GT(sword, 0);
    ASSERT_GT(armour, 0);
    ASSERT_EQ(countOf(potions), 5);

    Buffer move;
    // The braces fill the record in member order, with the row first and its target slot second.
    move.As<sInventoryMoveRecord>() = {sword, 1, 0, 0};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_MOVE, move, sizeof(sInventoryMoveRecord))));
    EXPECT_EQ(slotOf(sword), 1);

    Buffer swap;
    // Each item is named with the slot it lies in now and ends in the other's: the armour goes
    // from 34 to 35 while the potions go from 35 to 34.
    swap.As<sInventorySwapRecord>() = {armour, 34, {}, potions, 35, {}, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_SWAP, swap, sizeof(sInventorySwapRecord))));
    EXPECT_EQ(swap.As<sInventorySwapRecord>().result, 0);
    EXPECT_EQ(slotOf(armour), 35);
    EXPECT_EQ(slotOf(potions), 34);

    // The second item is not where the request says: the first stays where it was.
    Buffer half;
    // After the exchange the potions lie in 34, but the request says 36. The armour's slot is
    // right, so its half could run and has to be taken back.
    half.As<sInventorySwapRecord>() = {armour, 35, {}, potions, 36, {}, -1};
    EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_SWAP, half, sizeof(sInventorySwapRecord))));
    EXPECT_EQ(slotOf(armour), 35);
    EXPECT_EQ(slotOf(potions), 34);

    Buffer divide;
    auto& split = divide.As<sInventoryDivideRecord>();
    split.characterIdx = character;
    // The source's count is what stays on the stack and the created row's count is what leaves it:
    // the five potions become 3 and 2.
    split.source.idx = potions;
    split.source.count = 3;
    // The new row's item is filled in from the stored stack, so both halves are the same item.
    split.created.itemIdx = static_cast<std::int32_t>(Query("SELECT item_idx FROM TB_INVENTORY WHERE inventory_idx = " +
                                                            std::to_string(potions)));
    split.created.itemId = static_cast<std::int32_t>(Query("SELECT item_id FROM TB_INVENTORY WHERE inventory_idx = " +
                                                           std::to_string(potions)));
    split.created.count = 2;
    split.created.slot = 40;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_DIVIDE, divide, sizeof(sInventoryDivideRecord))));
    // The request writes the new row's index into the record. It is copied at once because the
    // same record is changed and sent again below.
    const std::int32_t created = split.created.idx;
    ASSERT_GT(created, potions);
    EXPECT_EQ(countOf(potions), 3);
    EXPECT_EQ(countOf(created), 2);
    EXPECT_EQ(slotOf(created), 40);
    // Splitting off more than the stack holds changes nothing.
    split.source.count = 1;
    // One unit kept and seven split off would need a stack of eight, and this one holds three.
    split.created.count = 7;
    EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_DIVIDE, divide, sizeof(sInventoryDivideRecord))));
    EXPECT_EQ(countOf(potions), 3);
    // The three starting items and the one split-off stack; the refused split added no row.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_INVENTORY WHERE character_idx = " + id), 4);

    // The split-off units go back onto the stack: the target first, the source marked gone.
    Buffer merge;
    // The source comes first and the target second, while the answer lists them the other way
    // round.
    merge.As<sInventoryMergeRecord>() = {created, potions, 99, {}, 0};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_MERGE, merge, sizeof(sInventoryMergeRecord))));
    ASSERT_EQ(merge.As<sInventoryMergeRecord>().rowCount, 2u);
    const auto* rows = reinterpret_cast<const TB_INVENTORY*>(merge.bytes.get() + sizeof(sInventoryMergeRecord));
    EXPECT_EQ(rows[0].idx, potions);
    // The two units join the three on the target. The answer still names the source with its old
    // slot, so a caller knows which place became free.
    EXPECT_EQ(rows[0].count, 5);
    EXPECT_EQ(rows[0].useMark, 0);
    EXPECT_EQ(rows[1].idx, created);
    EXPECT_EQ(rows[1].slot, 40);
    EXPECT_EQ(rows[1].useMark, 1);
    EXPECT_EQ(countOf(potions), 5);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(created)), 0);

    // A list of moves: all or none.
    Buffer except;
    auto& list = except.As<sInventoryExceptRecord>();
    list.count = 2;
    // Only the first count entries are filled and meant to run.
    list.entries[0] = {sword, 41, {}};
    list.entries[1] = {armour, 42, {}};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_EXCEPT, except, sizeof(sInventoryExceptRecord))));
    EXPECT_EQ(slotOf(sword), 41);
    EXPECT_EQ(slotOf(armour), 42);
    list.entries[0] = {sword, 43, {}};
    // The merge deleted this row. The sword's move to 43 stands before it in the list and has to
    // be undone, which is why the sword must still be in 41.
    list.entries[1] = {created, 44, {}};
    EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_EXCEPT, except, sizeof(sInventoryExceptRecord))));
    EXPECT_EQ(slotOf(sword), 41);

    Buffer remove;
    // A removal names the slot along with the row. The same request sent again finds no row and
    // fails instead of passing silently.
    remove.As<sInventoryRemoveRecord>() = {sword, 41, {}};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_REMOVE, remove, sizeof(sInventoryRemoveRecord))));
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(sword)), 0);
    EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_REMOVE, remove, sizeof(sInventoryRemoveRecord))));
}

// One request does two jobs by its number of entries: with two it splits a stack, with one it
// moves a whole stack. The last part breaks the second entry and checks the first one's slot and
// count together.
TEST_F(SQLCharacterRequests, WarehouseMovesSplitOrMoveAStackWholeOrNotAtAll)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::string id = std::to_string(character);
    // The column name is pasted into the query, so it has to be a fixed name written in the test.
    const auto value = [&](const char* column, std::int32_t idx) {
        return Query(std::string("SELECT ") + column + " FROM TB_INVENTORY WHERE inventory_idx = " +
                     std::to_string(idx));
    };
    const auto potions = static_cast<std::int32_t>(
        Query("SELECT inventory_idx FROM TB_INVENTORY WHERE character_idx = " + id + " AND slot = 35"));
    ASSERT_EQ(value("item_count", potions), 5);
    TB_INVENTORY stack{};
    stack.idx = potions;
    stack.itemIdx = static_cast<std::int32_t>(value("item_idx", potions));
    stack.itemId = static_cast<std::int32_t>(value("item_id", potions));
    stack.slot = 35;
    // The record states the result, not the change: three units stay here, and two go into the
    // part below.
    stack.count = 3;
    TB_INVENTORY part = stack;
    // Index 0 asks for a new row; its real index comes back in the same place of the answer.
    part.idx = 0;
    part.slot = 160;
    part.count = 2;

    Buffer split;
    // The order of the entries matters: the stack that gives comes first and the new part second.
    split.As<sInventoryMove2Record>() = {character, 2, {stack, part}};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_MOVE2, split, sizeof(sInventoryMove2Record))));
    const std::int32_t created = split.As<sInventoryMove2Record>().items[1].idx;
    ASSERT_GT(created, potions);
    EXPECT_EQ(split.As<sInventoryMove2Record>().items[0].idx, potions);
    EXPECT_EQ(value("item_count", potions), 3);
    EXPECT_EQ(value("item_count", created), 2);
    EXPECT_EQ(value("slot", created), 160);

    // The whole stack to another slot.
    TB_INVENTORY whole = part;
    // With an existing index the entry means that row itself, and its count of two is the whole
    // stack.
    whole.idx = created;
    whole.slot = 36;
    Buffer move;
    // A single entry; the second place stays empty and is not read as a part.
    move.As<sInventoryMove2Record>() = {character, 1, {whole, {}}};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_MOVE2, move, sizeof(sInventoryMove2Record))));
    EXPECT_EQ(value("slot", created), 36);

    // The second stack is no stack of the character: the first stays as it was.
    stack.slot = 161;
    // The first entry would take the potions to slot 161, while this one names a row that does not
    // exist. Both the slot 35 and the count 3 must survive.
    whole.idx = created + 1'000'000;
    Buffer half;
    half.As<sInventoryMove2Record>() = {character, 2, {stack, whole}};
    EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_MOVE2, half, sizeof(sInventoryMove2Record))));
    EXPECT_EQ(value("slot", potions), 35);
    EXPECT_EQ(value("item_count", potions), 3);
    // Three starting items and the one stack made by the split: neither the whole move nor the
    // failed request changed the number of rows.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_INVENTORY WHERE character_idx = " + id), 4);
}

// Rows of place 3 are loaded by a request of their own, each together with its bill if it has one.
// The test counts both loads before and after one item moves over, so a row that showed in both or
// in neither would be noticed.
TEST_F(SQLCharacterRequests, TheCashBoxLoadsApartFromTheBagAndItsItemsMoveIntoTheBag)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::string id = std::to_string(character);
    // Both rows share the slot -90, so in the cash box the index tells items apart, not the slot.
    Exec("INSERT INTO TB_INVENTORY (character_idx, place, item_id, slot, item_count, value41) VALUES (" + id +
         ", 3, 6001, -90, 1, 0), (" + id + ", 3, 6002, -90, 2, 1)");
    // The lower index belongs to the row inserted first, which is the one that gets the bill.
    const auto first = static_cast<std::int32_t>(
        Query("SELECT MIN(inventory_idx) FROM TB_INVENTORY WHERE place = 3 AND character_idx = " + id));
    Exec("INSERT INTO TB_ITEM_BILL (character_idx, inventory_idx, kind, ends_at, remaining_s, state) VALUES (" + id +
         ", " + std::to_string(first) + ", 1, NOW() + INTERVAL 1 HOUR, 0, 0)");

    Buffer cash;
    cash.As<sCharacterLoadRecord>().characterIdx = character;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_CASH_SELECT, cash, sizeof(sCharacterLoadRecord))));
    ASSERT_EQ(cash.As<sCharacterLoadRecord>().count, 2u);
    // Each row holds an item and room for one bill, and hasBill says whether that room was filled.
    // The second row has none.
    const auto* rows = reinterpret_cast<const InventoryCashRow*>(cash.bytes.get() + sizeof(sCharacterLoadRecord));
    EXPECT_EQ(rows[0].item.idx, first);
    EXPECT_EQ(rows[0].item.slot, CASH_STORED_SLOT);
    EXPECT_EQ(rows[0].hasBill, 1);
    EXPECT_EQ(rows[0].bill.inventoryIdx, static_cast<std::uint32_t>(first));
    // The bill ends one hour after its insertion, which is 3600 seconds; the margin allows for the
    // time until the load.
    EXPECT_GT(rows[0].bill.periodSeconds, 3590u);
    EXPECT_EQ(rows[1].item.itemId, 6002);
    EXPECT_EQ(rows[1].item.count, 2);
    EXPECT_EQ(rows[1].item.value41, 1);
    EXPECT_EQ(rows[1].hasBill, 0);

    // The bag's load leaves the cash box out.
    Buffer bag;
    bag.As<sCharacterLoadRecord>().characterIdx = character;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_SELECT, bag, sizeof(sCharacterLoadRecord))));
    // The three starting items alone.
    EXPECT_EQ(bag.As<sCharacterLoadRecord>().count, 3u);

    // Taken out into the bag, it loads with the bag and no more with the box.
    Buffer move;
    // The third value is 1 here, while the move inside the bag sends 0. The row keeps its index
    // and takes the bag slot 40.
    move.As<sInventoryMoveRecord>() = {first, 40, 1, 0};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_MOVE, move, sizeof(sInventoryMoveRecord))));
    Buffer bagAgain;
    bagAgain.As<sCharacterLoadRecord>().characterIdx = character;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_SELECT, bagAgain, sizeof(sCharacterLoadRecord))));
    // The item from the box joins the three starting items here, and the box's own load drops from
    // two rows to one.
    EXPECT_EQ(bagAgain.As<sCharacterLoadRecord>().count, 4u);
    Buffer cashAgain;
    cashAgain.As<sCharacterLoadRecord>().characterIdx = character;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_CASH_SELECT, cashAgain, sizeof(sCharacterLoadRecord))));
    EXPECT_EQ(cashAgain.As<sCharacterLoadRecord>().count, 1u);
}

// Inserts two items by one request and deletes them by another, each time with a broken list
// before or after the good one. The row count tells the outcome: 3 at the start, 5 with both
// items, and 3 again at the end.
TEST_F(SQLCharacterRequests, AGameMastersItemsAndResetAreStoredWholeOrNotAtAll)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::string id = std::to_string(character);
    const auto rows = [&] { return Query("SELECT COUNT(*) FROM TB_INVENTORY WHERE character_idx = " + id); };
    Buffer insert;
    auto& items = insert.As<sInventoryInsertRecord>();
    items.characterIdx = character;
    items.count = 2;
    // The two items differ in slot and in one slot value, 7200 and 7201. A row that received its
    // neighbour's values would therefore show in the query for the second index.
    for (int i = 0; i < 2; ++i)
    {
        items.items[i].itemIdx = 1;
        items.items[i].itemId = 7100;
        items.items[i].slot = static_cast<std::int16_t>(50 + i);
        items.items[i].count = 3;
        items.items[i].value16 = 4;
        items.items[i].slotValues[1] = 7200 + i;
    }
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_INSERT, insert, sizeof(sInventoryInsertRecord))));
    // Each row gets its own index; other tests inserting at the same time may take indexes between the two.
    const std::int32_t first = items.items[0].idx;
    // The indexes are copied because the failing request below uses the same record again.
    const std::int32_t second = items.items[1].idx;
    ASSERT_GT(first, 0);
    EXPECT_GT(second, first);
    // The array counts from 0 and the columns from 1, so slotValues[1] is stored as slot_value2.
    EXPECT_EQ(Query("SELECT slot_value2 FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(second)), 7201);
    EXPECT_EQ(Query("SELECT value16 FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(first)), 4);
    EXPECT_EQ(rows(), 5);

    // The second slot is taken (by the first of this list): neither is made.
    items.items[1].slot = 52;
    // Both entries now ask for slot 52. The first could be inserted, so the unchanged count of 5
    // shows that it was withdrawn.
    items.items[0].slot = 52;
    EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_INSERT, insert, sizeof(sInventoryInsertRecord))));
    EXPECT_EQ(rows(), 5);

    // The reset fails on an item that is gone and keeps the others; then takes both.
    Buffer reset;
    auto& list = reset.As<sInventoryResetRecord>();
    list.count = 2;
    // An entry names the slot as well as the row. The first one is right and stands before the
    // missing one, so it would be gone if the list were not undone as a whole.
    list.entries[0] = {50, {}, first};
    list.entries[1] = {99, {}, first + 1'000'000};
    EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_RESET, reset, sizeof(sInventoryResetRecord))));
    EXPECT_EQ(rows(), 5);
    list.entries[1] = {51, {}, second};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_RESET, reset, sizeof(sInventoryResetRecord))));
    EXPECT_EQ(rows(), 3);
}

// Two loads with different habits: cool times are removed from their table by being loaded, while
// bills stay and are answered with the time left, worked out at the moment of the load.
TEST_F(SQLCharacterRequests, CoolTimesLoadOnceAndBillsWithTheirTimes)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::string id = std::to_string(character);
    // A row inserted straight into the table stands for one that was saved at an earlier logout.
    Exec("INSERT INTO TB_INVENTORY_COOLTIME VALUES (" + id + ", 20001, 7, 30000, 16000)");
    Buffer cool;
    cool.As<sCharacterLoadRecord>().characterIdx = character;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_COOLTIME_SELECT, cool, sizeof(sCharacterLoadRecord))));
    ASSERT_EQ(cool.As<sCharacterLoadRecord>().count, 1u);
    const auto& row = *reinterpret_cast<const InventoryCooltimeRow*>(cool.bytes.get() + sizeof(sCharacterLoadRecord));
    EXPECT_EQ(row.itemIndex, 20001u);
    EXPECT_EQ(row.group, 7u);
    EXPECT_EQ(row.durationMs, 30000u);
    EXPECT_EQ(row.remainingMs, 16000u);
    // The load takes the rows with it. A cool time that is still running has to be saved again, or
    // it is lost with the session.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_INVENTORY_COOLTIME WHERE character_idx = " + id), 0);

    // The two bills show both forms: the first has an end time and no stored remainder, the second
    // has no end time and 700 seconds left.
    Exec("INSERT INTO TB_ITEM_BILL (character_idx, inventory_idx, kind, ends_at, remaining_s, state) VALUES (" + id +
         ", 41, 1, NOW() + INTERVAL 1 DAY, 0, 0), (" + id + ", 42, 2, NULL, 700, 2)");
    Buffer bills;
    bills.As<sCharacterLoadRecord>().characterIdx = character;
    // The posted length is a constant of this request, but the rows still begin right behind the
    // load record.
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_BILL_SELECT, bills, ITEM_BILL_SELECT_LENGTH)));
    ASSERT_EQ(bills.As<sCharacterLoadRecord>().count, 2u);
    const auto* bill = reinterpret_cast<const ItemBillRow*>(bills.bytes.get() + sizeof(sCharacterLoadRecord));
    EXPECT_GT(bill[0].billIdx, 0u);
    EXPECT_EQ(bill[0].kind, 1);
    // One day is 86,400 seconds. The lower bound leaves ten seconds for the time between the
    // insertion and the load, and the upper one catches a period counted too long.
    EXPECT_GE(bill[0].periodSeconds, 86'390u);
    EXPECT_LE(bill[0].periodSeconds, 86'400u);
    EXPECT_EQ(bill[0].inventoryIdx, 41u);
    EXPECT_EQ(bill[1].kind, 2);
    // Without an end time the period is 0 and the remainder carries the time instead.
    EXPECT_EQ(bill[1].periodSeconds, 0u);
    EXPECT_EQ(bill[1].remainingSeconds, 700u);
    EXPECT_EQ(bill[1].state, 2);
}

// A cool time saved at logout comes back at the next load; a bill's charge never leaves less than nothing; a bill's
// end takes its item with it.
TEST_F(SQLCharacterRequests, CoolTimesAreSavedAndBillsChargedAndEnded)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::string id = std::to_string(character);
    Buffer save;
    // The same five columns the load returns, in the order character, item, group, duration and
    // remainder.
    save.As<sInventoryCooltimeInsertRecord>() = {character, 20002, 3, 60'000, 16'000};
    ASSERT_TRUE(SQL_SUCCEEDED(
        Run(SQL_GAME_PROCESS_INVENTORY_COOLTIME_INSERT, save, sizeof(sInventoryCooltimeInsertRecord))));
    // The query asks for every other column in its condition, so a single wrong one yields -1
    // instead of the 16,000.
    EXPECT_EQ(Query("SELECT remaining_ms FROM TB_INVENTORY_COOLTIME WHERE character_idx = " + id +
                    " AND item_index = 20002 AND group_idx = 3 AND duration_ms = 60000"),
              16'000);

    // The lowest index is the character's first starting item, a real row that has to disappear
    // together with its bill.
    const std::int64_t item = Query("SELECT MIN(inventory_idx) FROM TB_INVENTORY WHERE character_idx = " + id);
    Exec("INSERT INTO TB_ITEM_BILL (character_idx, inventory_idx, kind, ends_at, remaining_s, state) VALUES (" + id +
         ", " + std::to_string(item) + ", 2, NULL, 100, 0)");
    const std::int64_t billIdx = Query("SELECT MAX(bill_idx) FROM TB_ITEM_BILL WHERE character_idx = " + id);
    Buffer update;
    // A charge of 700 meets a remainder of 100; the stored value stops at 0 instead of becoming
    // -600.
    update.As<sItemBillUpdateRecord>() = {character, static_cast<std::int32_t>(billIdx), 700, 0, 100, 0, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_BILL_UPDATE, update, sizeof(sItemBillUpdateRecord))));
    EXPECT_EQ(update.As<sItemBillUpdateRecord>().result, 0);
    EXPECT_EQ(Query("SELECT remaining_s FROM TB_ITEM_BILL WHERE bill_idx = " + std::to_string(billIdx)), 0);

    Buffer end;
    end.As<sItemBillRemoveRecord>().billIdx = static_cast<std::int32_t>(billIdx);
    // The end names both the bill and the item, and both rows are gone after the one request.
    end.As<sItemBillRemoveRecord>().item.idx = static_cast<std::int32_t>(item);
    end.As<sItemBillRemoveRecord>().result = -1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_BILL_REMOVE, end, sizeof(sItemBillRemoveRecord))));
    EXPECT_EQ(end.As<sItemBillRemoveRecord>().result, 0);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_ITEM_BILL WHERE bill_idx = " + std::to_string(billIdx)), 0);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(item)), 0);
}

// A bar is one block of bytes per character. It is loaded before it was ever saved, then saved
// twice, so the test covers both the first insertion and the replacement of a stored bar.
TEST_F(SQLCharacterRequests, TheShortcutBarIsSavedAndLoaded)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    Buffer none;
    none.As<sShortcutSelectRecord>().characterIdx = character;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_SHORTCUT_SELECT, none, sizeof(sShortcutSelectRecord))));
    // A missing bar is no failure: the call succeeds with found 0 and the bytes stay empty.
    EXPECT_EQ(none.As<sShortcutSelectRecord>().found, 0);
    EXPECT_EQ(none.As<sShortcutSelectRecord>().shortcut[0], 0);

    // The second round stores different bytes, so a save that kept the old bar would fail the
    // comparison.
    for (std::uint8_t round = 1; round <= 2; ++round)
    {
        Buffer save;
        auto& bar = save.As<sShortcutUpdateRecord>();
        bar.characterIdx = character;
        // Byte i holds i times the round, cut to eight bits. The differing bytes show a shifted or
        // shortened copy, which equal ones would hide.
        for (std::size_t i = 0; i < sizeof(bar.shortcut); ++i)
            bar.shortcut[i] = static_cast<std::uint8_t>(i * round);
        ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_SHORTCUT_UPDATE, save, sizeof(sShortcutUpdateRecord))));
        Buffer load;
        load.As<sShortcutSelectRecord>().characterIdx = character;
        ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_SHORTCUT_SELECT, load, sizeof(sShortcutSelectRecord))));
        EXPECT_EQ(load.As<sShortcutSelectRecord>().found, 1);
        // bar still refers to the save buffer, which lives until the end of this round.
        EXPECT_EQ(std::memcmp(load.As<sShortcutSelectRecord>().shortcut, bar.shortcut, sizeof(bar.shortcut)), 0);
    }
}

// Checks what a creation answers besides the index, and what it writes besides the character: one
// level-up entry and one mail. A second creation under the same name must add to neither.
TEST_F(SQLCharacterRequests, CreationReturnsItsItemsAndMailsOnlyANewCharacter)
{
    const std::int64_t defaults = Query("SELECT COUNT(*) FROM TB_DEFAULT_ITEMS WHERE job = 1000");
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    EXPECT_EQ(mInsert.result, 0);
    EXPECT_EQ(mInsert.mailFailed, 0);
    // The answer lists no more than CHARACTER_INSERT_MAX_ITEMS rows, so the expected count is the
    // smaller of the defaults and that limit.
    EXPECT_EQ(mInsert.count, static_cast<std::uint32_t>(std::min<std::int64_t>(defaults, CHARACTER_INSERT_MAX_ITEMS)));
    // Run left the end of the answer in mOffset during Create; a Query in between does not change
    // it.
    EXPECT_EQ(mOffset, sizeof(sCharacterInsertRecord) + mInsert.count * sizeof(TB_INVENTORY));
    const std::string mails = "SELECT COUNT(*) FROM TB_EVENT_POST_LEVELUP WHERE character_idx = ";
    EXPECT_EQ(Query(mails + std::to_string(character) + " AND kind = 6 AND level = 1 AND item_count = 0"), 1);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_POST WHERE kind2 = 1 AND event_value = 1 AND receiver_idx = " +
                    std::to_string(character)),
              1)
        << "the welcome in the mailbox";

    // A name that is taken creates nothing and mails nothing.
    Create(mName);
    // The refused creation overwrote mInsert, so these lines read the second answer.
    EXPECT_EQ(mInsert.result, 1);
    EXPECT_EQ(mInsert.count, 0u);
    // The count goes by name, because a refused creation has no index to ask for.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_EVENT_POST_LEVELUP WHERE name = '" + mName + "'"), 1);

    Buffer name;
    SetName(name.As<sCharacterNameRecord>().name, mName);
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_NAME, name, sizeof(sCharacterNameRecord))));
    // Result 1 says that the name is taken and 0 that it is free. The same record is sent twice,
    // and only its name changes in between.
    EXPECT_EQ(name.As<sCharacterNameRecord>().result, 1);
    SetName(name.As<sCharacterNameRecord>().name, mName + "x");
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_NAME, name, sizeof(sCharacterNameRecord))));
    EXPECT_EQ(name.As<sCharacterNameRecord>().result, 0);
}

// Places items where the list must show them and where it must not, then reads the one row that
// comes back. The columns after the equipment are checked too, since they would move if the flag
// before them had another width.
TEST_F(SQLCharacterRequests, TheListCarriesEquipmentAndKeepsTheWaitBehindTheWideFlag)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::string id = std::to_string(character);
    // An item moved into an equipment slot in the world shows as well; cash-box items never do.
    Exec("INSERT INTO TB_INVENTORY (character_idx, place, item_id, slot, value16) VALUES (" + id + ", 1, 7001, 3, 2), (" +
         id + ", 1, 7002, 25, 1), (" + id + ", 1, 7003, -1, 1), (" + id + ", 0, 7004, 5, 0), (" + id +
         ", 3, 7005, 6, 0)");
    // The rename mark comes back as the row's flag and must not run into the deletion wait behind
    // it. The end time is set 100 seconds ahead.
    Exec("UPDATE TB_CHARACTER SET combine_rename = 1, delete_state = 2, delete_at = NOW() + INTERVAL 100 SECOND "
         "WHERE character_idx = " + id);
    Buffer buffer;
    // The list goes by member, and the member's only character is the one made above.
    buffer.As<sCharacterListRecord>().memberIdx = mMember;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_LIST, buffer, CHARACTER_LIST_LENGTH)));
    const auto& list = buffer.As<sCharacterListRecord>();
    ASSERT_EQ(list.count, 1u);
    EXPECT_EQ(mOffset, CHARACTER_LIST_LENGTH + sizeof(sCharacterListRow));
    sCharacterListRow row;
    // The row is copied out as bytes, because its place behind the record need not suit its
    // alignment.
    std::memcpy(&row, buffer.bytes.get() + sizeof(list), sizeof(row));
    EXPECT_EQ(row.characterIdx, character);
    EXPECT_EQ(row.job, 1000);
    EXPECT_EQ(row.equipItem[3], 7001);
    EXPECT_EQ(row.equipValue[3], 2);
    EXPECT_EQ(row.equipItem[5], 7004);
    // Every slot except 3 and 5 has to be empty. That covers the rows in slots 25 and -1 and the
    // cash-box item in slot 6, none of which may leave a trace.
    for (int slot = 0; slot < static_cast<int>(EQUIP_SLOTS); ++slot)
    {
        if (slot != 3 && slot != 5)
        {
            EXPECT_EQ(row.equipItem[slot], 0) << slot;
        }
    }
    EXPECT_EQ(row.flag, 1);
    // The wait is answered in seconds left, at most the 100 set above, with room for the time
    // until the load.
    EXPECT_GT(row.deleteWait, 90);
    EXPECT_LE(row.deleteWait, 100);
    EXPECT_EQ(row.deleteState, 2);

    // A member without characters: no rows, the offset as posted.
    Buffer none;
    none.As<sCharacterListRecord>().memberIdx = mMember + 1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_LIST, none, CHARACTER_LIST_LENGTH)));
    EXPECT_EQ(none.As<sCharacterListRecord>().count, 0u);
    EXPECT_EQ(mOffset, CHARACTER_LIST_LENGTH);
}

// The same character is requested twice, first by another member and then by its own. The refusal
// has to come back empty, equipment included, so that nothing of the character reaches a stranger.
TEST_F(SQLCharacterRequests, SelectionFindsOnlyTheMembersOwnCharacter)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    // This item gives the refused answer something it could wrongly contain, and the granted one
    // something to show.
    Exec("INSERT INTO TB_INVENTORY (character_idx, place, item_id, slot, value16) VALUES (" +
         std::to_string(character) + ", 1, 7100, 15, 4)");
    Buffer other;
    auto& refused = other.As<sCharacterSelectRecord>();
    refused.requestedIdx = character;
    refused.memberIdx = mMember + 1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_SELECT, other, sizeof(refused))));
    // Asking for another member's character is not an error of the call: it succeeds and answers
    // index 0.
    EXPECT_EQ(refused.characterIdx, 0);
    EXPECT_EQ(refused.equipItem[15], 0);

    Buffer own;
    auto& selected = own.As<sCharacterSelectRecord>();
    selected.requestedIdx = character;
    selected.memberIdx = mMember;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_SELECT, own, sizeof(selected))));
    EXPECT_EQ(selected.characterIdx, character);
    char16_t name[CHARACTER_NAME_UNITS];
    // The name is copied into an aligned array before it is read as a string. Building the string
    // relies on the closing zero that SetName left in the field at creation.
    std::memcpy(name, selected.name, sizeof(name));
    EXPECT_EQ(std::u16string(name), std::u16string(mName.begin(), mName.end()));
    EXPECT_EQ(selected.level, 1);
    EXPECT_EQ(selected.value213, 1) << "a new character's SXP level";
    EXPECT_EQ(selected.value214[1], 0) << "its SXP";
    EXPECT_EQ(selected.job, 1000);
    EXPECT_EQ(selected.mapIdx, 0);
    // These values were given by Create, so this part also proves that the creation stored them.
    EXPECT_FLOAT_EQ(selected.posX, 6000.5f);
    EXPECT_FLOAT_EQ(selected.posY, 6001.5f);
    EXPECT_EQ(selected.hp, 10000);
    // The first of the four sizes sent at creation; the last one follows in the next line.
    EXPECT_EQ(selected.bagEnd, 57);
    EXPECT_EQ(selected.makeSkillEnd, 1);
    EXPECT_EQ(selected.mCombineRename, 0);
    EXPECT_EQ(selected.equipItem[15], 7100);
    EXPECT_EQ(selected.equipValue[15], 4);
}

// Walks through the stages in order: the wait is started and cancelled, a stranger's deletion is
// refused, and the owner's goes through. Each request names the character and the member, and the
// member decides.
TEST_F(SQLCharacterRequests, DeletionWaitsCancelsAndDeletesOnlyTheMembersCharacter)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    Buffer wait;
    wait.As<sCharacterDeleteWaitRecord>().row.characterIdx = character;
    wait.As<sCharacterDeleteWaitRecord>().memberIdx = mMember;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_DELETE_WAIT, wait, 44)));
    EXPECT_EQ(wait.As<sCharacterDeleteWaitRecord>().result, 0);
    // The wait is about one day, 86,400 seconds, and the bound leaves a few minutes.
    EXPECT_GT(wait.As<sCharacterDeleteWaitRecord>().waitSeconds, 86000);
    EXPECT_EQ(wait.As<sCharacterDeleteWaitRecord>().row.job, 1000);

    Buffer cancel;
    cancel.As<sCharacterDeleteCancelRecord>().row.characterIdx = character;
    cancel.As<sCharacterDeleteCancelRecord>().memberIdx = mMember;
    // The cancel needs the wait started just before it and ends the state that request set.
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_DELETE_CANCEL, cancel, 40)));
    EXPECT_EQ(cancel.As<sCharacterDeleteCancelRecord>().result, 0);

    Buffer stranger;
    stranger.As<sCharacterDeleteRecord>().row.characterIdx = character;
    stranger.As<sCharacterDeleteRecord>().memberIdx = mMember + 1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_DELETE, stranger, 44)));
    // The stranger's call succeeds with result 1, and the character must still be there for the
    // owner's deletion below.
    EXPECT_EQ(stranger.As<sCharacterDeleteRecord>().result, 1);

    Buffer remove;
    remove.As<sCharacterDeleteRecord>().row.characterIdx = character;
    remove.As<sCharacterDeleteRecord>().memberIdx = mMember;
    remove.As<sCharacterDeleteRecord>().requested = 1;
    // No wait is running any more after the cancel, and the deletion still answers 0: this request
    // does not ask for one.
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_DELETE, remove, 44)));
    EXPECT_EQ(remove.As<sCharacterDeleteRecord>().result, 0);
    EXPECT_EQ(remove.As<sCharacterDeleteRecord>().requested, 1); // the requester's byte stays
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_CHARACTER WHERE character_idx = " + std::to_string(character)), 0);
    // The character's items go with it, including the starting items it never touched.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_INVENTORY WHERE character_idx = " + std::to_string(character)), 0);
}

// Each case builds on the purse the one before it left, so the order of the list is part of the
// test. A refused change is told apart from a missing character by its result, 1 against 2.
TEST_F(SQLCharacterRequests, MoneyChangesByTheWholeAmountAndNeverBelowZero)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::string money = "SELECT money FROM TB_CHARACTER WHERE character_idx = " + std::to_string(character);
    const std::string deposit =
        "SELECT deposit_money FROM TB_CHARACTER WHERE character_idx = " + std::to_string(character);
    struct Case
    {
        std::uint32_t code;
        std::int64_t amount;
        std::int32_t result;
        std::int64_t money;
        std::int64_t deposit;
    };
    // An amount past 32 bits arrives whole; a change below zero is refused and changes nothing.
    constexpr std::int64_t wide = (std::int64_t{1} << 32) + 500;
    // The purse runs from 0 to 1,000, then to 4,294,968,796. Taking one more than that is refused,
    // and taking exactly that leaves 0. If only the low 32 bits of the second amount arrived, it
    // would add 500.
    const Case cases[] = {
        {SQL_GAME_PROCESS_CHARACTER_MONEY, 1000, 0, 1000, 0},
        {SQL_GAME_PROCESS_CHARACTER_MONEY, wide, 0, wide + 1000, 0},
        {SQL_GAME_PROCESS_CHARACTER_MONEY, -wide - 1001, 1, wide + 1000, 0},
        {SQL_GAME_PROCESS_CHARACTER_MONEY, -wide - 1000, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        Buffer buffer;
        auto& record = buffer.As<sCharacterMoneyRecord>();
        // The whole record is assigned anew, so no result of the case before can pass for this
        // one's.
        record = {character, {}, c.amount, 1, 7, 0, 0, 0, -1};
        ASSERT_TRUE(SQL_SUCCEEDED(Run(c.code, buffer, sizeof(record))));
        EXPECT_EQ(record.result, c.result) << c.amount;
        EXPECT_EQ(record.amount, c.amount) << "the log's amount stays as written";
        EXPECT_EQ(Query(money), c.money) << c.amount;
        // The warehouse sum stands in the same row and must not move with the purse.
        EXPECT_EQ(Query(deposit), c.deposit) << c.amount;
    }
    Buffer unknown;
    // Index 0 belongs to no character; the call still succeeds and answers 2.
    unknown.As<sCharacterMoneyRecord>() = {0, {}, 5, 1, 0, 0, 0, 0, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_MONEY, unknown, sizeof(sCharacterMoneyRecord))));
    EXPECT_EQ(unknown.As<sCharacterMoneyRecord>().result, 2);
}

// A positive amount goes from the purse into the warehouse and a negative one comes back. Either
// side can refuse: the giving one for too little (result 1), the receiving one for too much
// (result 3).
TEST_F(SQLCharacterRequests, AWarehouseTransferMovesBothSumsOrNeither)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::string where = " WHERE character_idx = " + std::to_string(character);
    const std::string row = " FROM TB_CHARACTER" + where;
    // Both sums may hold up to 3,000,000,000. 2,999,999,990 + 10 just reaches it, and + 11 is
    // refused; a purse of 2,999,999,999 takes 1 more but not 2.
    const struct
    {
        std::int64_t money, deposit; // before
        std::int64_t amount;         // positive: into the warehouse
        std::int32_t result;         // 0 moved; otherwise both sums stay
    } cases[] = {
        {1'000, 0, 400, 0},
        {1'000, 0, 1'001, 1},                   // the purse does not hold it
        {1'000, 500, -500, 0},                  // the whole warehouse back
        {1'000, 500, -501, 1},                  // the warehouse does not hold it
        {10, 2'999'999'990, 10, 0},             // the warehouse ends at the cap
        {11, 2'999'999'990, 11, 3},             // a full warehouse
        {2'999'999'999, 5, -2, 3},              // a full purse
        {2'999'999'999, 5, -1, 0},
    };
    for (const auto& c : cases)
    {
        // Each case starts from its own sums, so these cases do not depend on each other. If the
        // update failed, the checks would compare against the sums of the case before, so the test
        // stops.
        ASSERT_NO_FATAL_FAILURE(Exec("UPDATE TB_CHARACTER SET money = " + std::to_string(c.money) +
                                     ", deposit_money = " + std::to_string(c.deposit) + where));
        Buffer buffer;
        auto& record = buffer.As<sCharacterMoneyRecord>();
        record = {character, {}, c.amount, 4, 7, 103, 0, 0, -1};
        ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_DEPOSIT, buffer, sizeof(record))));
        EXPECT_EQ(record.result, c.result) << c.money << " " << c.deposit << " " << c.amount;
        // One side loses what the other gains, and a refusal moves 0. For -500 the purse rises by
        // 500 and the warehouse falls by 500.
        const std::int64_t moved = c.result == 0 ? c.amount : 0;
        EXPECT_EQ(Query("SELECT money" + row), c.money - moved) << c.amount;
        EXPECT_EQ(Query("SELECT deposit_money" + row), c.deposit + moved) << c.amount;
    }
    Buffer unknown;
    unknown.As<sCharacterMoneyRecord>() = {0, {}, 5, 4, 0, 0, 0, 0, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_DEPOSIT, unknown, sizeof(sCharacterMoneyRecord))));
    EXPECT_EQ(unknown.As<sCharacterMoneyRecord>().result, 2);
}

// Five small requests each store one value or one group of values. They all run before the first
// column is checked, so a request that overwrote another's column would show.
TEST_F(SQLCharacterRequests, SingleValuesReachTheRow)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const auto id = static_cast<std::uint32_t>(character);
    // Each request has its own buffer because the results are read only after all five have run.
    Buffer tarot, weapon, option, force, sizes;
    tarot.As<sCharacterTarotPointRecord>() = {character, 321};
    weapon.As<sCharacterActiveWeaponRecord>() = {id, 1, {}};
    option.As<sCharacterOptionRecord>() = {character, 0x55, -1};
    force.As<sCharacterForceRecord>() = {id, 3, {}, -1};
    sizes.As<sCharacterInvenSizeRecord>() = {character, 80, 11, 200, 2, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_TAROT_POINT, tarot, sizeof(sCharacterTarotPointRecord))));
    ASSERT_TRUE(
        SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_ACTIVE_WEAPON, weapon, sizeof(sCharacterActiveWeaponRecord))));
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_OPTION, option, sizeof(sCharacterOptionRecord))));
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_FORCETYPE, force, sizeof(sCharacterForceRecord))));
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_INVEN_SIZE, sizes, sizeof(sCharacterInvenSizeRecord))));
    EXPECT_EQ(option.As<sCharacterOptionRecord>().result, 0);
    EXPECT_EQ(force.As<sCharacterForceRecord>().result, 0);
    EXPECT_EQ(sizes.As<sCharacterInvenSizeRecord>().result, 0);
    const std::string row = " FROM TB_CHARACTER WHERE character_idx = " + std::to_string(character);
    EXPECT_EQ(Query("SELECT tarot_point" + row), 321);
    EXPECT_EQ(Query("SELECT active_weapon" + row), 1);
    EXPECT_EQ(Query("SELECT option_word" + row), 0x55);
    EXPECT_EQ(Query("SELECT force_type" + row), 3);
    // The four sizes are packed into one number, so a single query covers them: 80, 11, 200 and 2
    // give 80,112,002. Two sizes that changed places would give another number.
    EXPECT_EQ(Query("SELECT bag_end * 1000000 + wear_end * 10000 + warehouse_end * 10 + makeskill_end" + row),
              80 * 1000000 + 11 * 10000 + 200 * 10 + 2);

    Buffer missing;
    // Sizes for an index without a character: the call succeeds, changes no row and answers 1.
    missing.As<sCharacterInvenSizeRecord>() = {0, 1, 1, 1, 1, -1};
    ASSERT_TRUE(
        SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_INVEN_SIZE, missing, sizeof(sCharacterInvenSizeRecord))));
    EXPECT_EQ(missing.As<sCharacterInvenSizeRecord>().result, 1);
}

// Two look-ups by name are run side by side through three states: no presence yet, a live one, and
// one that has run out. The last must read exactly like the first.
TEST_F(SQLCharacterRequests, ThePresenceAnswersTheChannelAndKickLookUps)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    // Returns the channel from one look-up, and the character and its state from the other, so
    // each state can be compared in one line.
    auto lookUp = [&](const std::string& name) {
        Buffer channel, kick;
        SetName(channel.As<sCharacterChannelRecord>().name, name);
        SetName(kick.As<sCharacterGmKickRecord>().name, name);
        // The preset is neither 0 nor a channel used here, so an answer of 0 must have been
        // written by the request.
        channel.As<sCharacterChannelRecord>().channel = -5;
        EXPECT_TRUE(
            SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_CHANNEL, channel, sizeof(sCharacterChannelRecord))));
        EXPECT_TRUE(
            SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_GM_KICK_SELECT, kick, sizeof(sCharacterGmKickRecord))));
        const auto& k = kick.As<sCharacterGmKickRecord>();
        return std::tuple{channel.As<sCharacterChannelRecord>().channel, k.characterIdx, k.state};
    };
    // Not in the world yet: known, on no channel.
    EXPECT_EQ(lookUp(mName), std::tuple(0, character, -1));
    // An unknown name differs from a known character outside the world only in the index, 0
    // instead of the character's.
    EXPECT_EQ(lookUp(mName + "q"), std::tuple(0, 0, -1));

    // The presence's channel is the low 16 bits of the requester's value.
    Buffer ttl;
    // 0x70003 has the low half 3 and the high half 7, so the channel must read 3 and not the whole
    // value.
    ttl.As<sCharacterTtlRecord>() = {character, 90000, 0x70003};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_TTL, ttl, sizeof(sCharacterTtlRecord))));
    EXPECT_EQ(lookUp(mName), std::tuple(3, character, 3));

    // A presence that has run out is no presence.
    ttl.As<sCharacterTtlRecord>() = {character, 0, 3};
    // A time to live of 0 ends the presence at once. It replaces the live row, so the character
    // has no second one left to be found by.
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_TTL, ttl, sizeof(sCharacterTtlRecord))));
    EXPECT_EQ(lookUp(mName), std::tuple(0, character, -1));
}

// The same item is used three times: with two units, with its last, and when it is gone. The
// skills change only while a unit is there to pay for the reset.
TEST_F(SQLCharacterRequests, ASkillResetUsesOneUnitAndLeavesTheJobsDefaultSkills)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::string id = std::to_string(character);
    Exec("INSERT INTO TB_INVENTORY (character_idx, place, item_id, slot, item_count) VALUES (" + id + ", 0, 9100, 40, 2)");
    // The row just inserted has the highest index of this character, which saves a query by slot.
    // Several tests below find their item the same way.
    const std::int64_t item = Query("SELECT MAX(inventory_idx) FROM TB_INVENTORY WHERE character_idx = " + id);
    // A skill outside the job's defaults, which the reset has to remove.
    Exec("INSERT INTO TB_CHARACTER_SKILL (character_idx, skill_idx, level) VALUES (" + id + ", 999001, 5)");
    // Counted without repeats, because the answer holds one row for each default skill.
    const std::int64_t defaults = Query("SELECT COUNT(DISTINCT skill_idx) FROM TB_DEFAULT_SKILL WHERE job_idx = 1000");
    // Returns a copy of the record, since the buffer ends with the call. The rows behind it are
    // not returned; only their count and the final offset are checked.
    auto reset = [&](std::int32_t inventoryIdx) {
        Buffer buffer;
        auto& record = buffer.As<sCharacterSkillResetRecord>();
        record.characterIdx = static_cast<std::uint32_t>(character);
        record.job = 1000;
        record.inventoryIdx = inventoryIdx;
        record.result = -1;
        record.item.idx = 77; // what the requester wrote stays unless an item comes back
        EXPECT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_SKILLRESET, buffer, SKILL_RESET_LENGTH)));
        return record;
    };
    auto first = reset(static_cast<std::int32_t>(item));
    EXPECT_EQ(first.result, 0);
    EXPECT_EQ(first.count, static_cast<std::uint32_t>(defaults));
    // The rows start at the posted length, and each default skill adds one sSkillResetRow.
    EXPECT_EQ(mOffset, SKILL_RESET_LENGTH + first.count * sizeof(sSkillResetRow));
    EXPECT_EQ(first.item.idx, item);
    EXPECT_EQ(first.item.count, 1);
    EXPECT_EQ(first.item.slot, 40);
    EXPECT_EQ(first.item.useMark, 0);
    // The learned skill is gone, while the defaults are counted in the answer above.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_CHARACTER_SKILL WHERE skill_idx = 999001 AND character_idx = " + id), 0);

    // The last unit: the record comes back marked and empty, the row is gone.
    auto last = reset(static_cast<std::int32_t>(item));
    EXPECT_EQ(last.result, 0);
    EXPECT_EQ(last.item.count, 0);
    EXPECT_EQ(last.item.useMark, 1);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(item)), 0);

    auto none = reset(static_cast<std::int32_t>(item));
    // Without a unit the reset is refused with 1. No skill rows come back, and the item in the
    // record is still the 77 the request was sent with.
    EXPECT_EQ(none.result, 1);
    EXPECT_EQ(none.count, 0u);
    EXPECT_EQ(none.item.idx, 77);
}

// The character has two entries in different channels and modes. A reset has to name one exactly;
// the other one's time must still lie in the future afterwards.
TEST_F(SQLCharacterRequests, AThemeResetEndsTheWaitOfOneEntry)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::string id = std::to_string(character);
    // Both entries are valid for a day, so a time that has passed can only come from the reset.
    Exec("INSERT INTO TB_THEME_USER (character_idx, channel_num, room_idx, mode, valid_thru) VALUES (" + id +
         ", 201, 3, 1, NOW() + INTERVAL 1 DAY), (" + id + ", 202, 4, 0, NOW() + INTERVAL 1 DAY)");
    Exec("INSERT INTO TB_INVENTORY (character_idx, place, item_id, slot, item_count) VALUES (" + id + ", 0, 9200, 41, 1)");
    const std::int64_t item = Query("SELECT MAX(inventory_idx) FROM TB_INVENTORY WHERE character_idx = " + id);
    auto reset = [&](std::int16_t channel, std::int8_t mode) {
        Buffer buffer;
        auto& record = buffer.As<sCharacterThemeResetRecord>();
        record.characterIdx = character;
        record.themeHigh = channel;
        record.themeLow = mode;
        record.inventoryIdx = static_cast<std::int32_t>(item);
        record.result = -1;
        EXPECT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_THEMERESET, buffer, sizeof(record))));
        // The first row is copied out while the buffer lives. It stays zero when the answer has no
        // rows.
        ThemeRoomRow first{};
        if (record.count > 0)
            std::memcpy(&first, buffer.bytes.get() + sizeof(record), sizeof(first));
        return std::tuple{record, first};
    };
    // No entry of that mode: nothing changes, the item stays.
    auto [missing, none] = reset(201, 2);
    EXPECT_EQ(missing.result, 2);
    EXPECT_EQ(missing.count, 0u);
    EXPECT_EQ(Query("SELECT item_count FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(item)), 1);

    auto [done, row] = reset(201, 1);
    EXPECT_EQ(done.result, 0);
    // The answer lists all of the character's entries, not just the one that was reset.
    EXPECT_EQ(done.count, 2u);
    EXPECT_EQ(row.channelNo, 201);
    EXPECT_EQ(row.roomIdx, 3);
    EXPECT_EQ(row.mode, 1);
    // The item had a single unit, so its use empties the row and the answer carries the mark.
    EXPECT_EQ(done.item.useMark, 1);
    // The comparison is made in the database and gives 1 when it holds, so the clocks of the two
    // machines do not matter.
    EXPECT_EQ(Query("SELECT valid_thru <= NOW() FROM TB_THEME_USER WHERE channel_num = 201 AND character_idx = " + id),
              1);
    EXPECT_EQ(Query("SELECT valid_thru > NOW() FROM TB_THEME_USER WHERE channel_num = 202 AND character_idx = " + id),
              1);

    // A game master's reset needs no item.
    Buffer gm;
    auto& byGm = gm.As<sCharacterGMThemeResetRecord>();
    // The record has no place for an item. A channel the character has no entry for is refused
    // below with the same 2 as in the player's reset.
    byGm = {1, character, 202, 0, {}, -1, 0};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_GM_THEMERESET, gm, sizeof(byGm))));
    EXPECT_EQ(byGm.result, 0);
    EXPECT_EQ(byGm.count, 2u);
    byGm = {1, character, 203, 0, {}, -1, 0};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_GM_THEMERESET, gm, sizeof(byGm))));
    EXPECT_EQ(byGm.result, 2);
    EXPECT_EQ(byGm.count, 0u);
}

// A block is set, read by the character's index, found in the log by name and then lifted. One
// request does both jobs: a number of seconds sets a block, and 0 lifts it.
TEST_F(SQLCharacterRequests, GameMastersBlockLiftAndListBlocks)
{
    const std::int32_t character = Create(mName);
    const std::int32_t gm = Create(mName + "g");
    ASSERT_GT(character, 0);
    ASSERT_GT(gm, 0);
    // Both answers start at 99, which no case expects, so each value compared below was written by
    // the request.
    auto block = [&](const std::string& name, std::int32_t seconds) {
        Buffer buffer;
        auto& record = buffer.As<sCharacterBlockInsertRecord>();
        SetName(record.name, name);
        record.gmIdx = gm;
        record.seconds = seconds;
        record.targetIdx = record.state = 99;
        EXPECT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_BLOCK_INSERT, buffer, sizeof(record))));
        return std::pair{record.targetIdx, record.state};
    };
    EXPECT_EQ(block(mName, 3600), std::pair(character, 0));
    Buffer select;
    select.As<sCharacterBlockSelectRecord>() = {character, 0, 0};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_BLOCK_SELECT, select, sizeof(sCharacterBlockSelectRecord))));
    EXPECT_EQ(select.As<sCharacterBlockSelectRecord>().count, 1);
    // The remaining time is a little under 3600, depending on how long the calls took.
    EXPECT_GT(select.As<sCharacterBlockSelectRecord>().seconds, 3500);

    Buffer log;
    SetName(log.As<sCharacterBlockLogRecord>().name, mName);
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_BLOCK_SELECT_LOG, log, sizeof(sCharacterBlockLogRecord))));
    EXPECT_EQ(log.As<sCharacterBlockLogRecord>().result, 0);
    ASSERT_EQ(log.As<sCharacterBlockLogRecord>().count, 1u);
    sCharacterBlockLogRow row;
    std::memcpy(&row, log.bytes.get() + sizeof(sCharacterBlockLogRecord), sizeof(row));
    char16_t gmName[CHARACTER_NAME_UNITS];
    // The expected name is built with the same helper, so the whole field can be compared,
    // including the zeros behind the text.
    SetName(gmName, mName + "g");
    EXPECT_EQ(std::memcmp(row.gmName, gmName, sizeof(gmName)), 0);
    // The log keeps both ends of the block, and their distance is exact because it does not depend
    // on the time of the query.
    EXPECT_EQ(Query("SELECT TIMESTAMPDIFF(SECOND, blocked_from, blocked_until) FROM TB_CHARACTER_BLOCK_LOG WHERE "
                    "character_idx = " + std::to_string(character)),
              3600);

    EXPECT_EQ(block(mName, 0), std::pair(character, 0));
    // The character is found but has no block any more: the index is set and the state is -1. An
    // unknown name, in the next line, gives the index 0 instead.
    EXPECT_EQ(block(mName, 0), std::pair(character, -1)); // nothing left to lift
    EXPECT_EQ(block(mName + "q", 60).first, 0);
    // The record is used again with a name nobody has, so the earlier answer of 0 has to be
    // replaced by 1.
    SetName(log.As<sCharacterBlockLogRecord>().name, mName + "q");
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_BLOCK_SELECT_LOG, log, sizeof(sCharacterBlockLogRecord))));
    EXPECT_EQ(log.As<sCharacterBlockLogRecord>().result, 1);
}

// The three answers are told apart in one go: 1 for a name in use, 0 for a rename carried out, and
// 2 for an index without a character.
TEST_F(SQLCharacterRequests, AGameMasterRenamesACharacterToAFreeName)
{
    const std::int32_t character = Create(mName);
    const std::int32_t other = Create(mName + "o");
    ASSERT_GT(character, 0);
    ASSERT_GT(other, 0);
    // Returns the result alone; what was stored is asked for separately.
    auto rename = [&](std::int32_t idx, const std::string& name) {
        Buffer buffer;
        auto& record = buffer.As<sCharacterGMNameRecord>();
        record.characterIdx = idx;
        SetName(record.name, name);
        record.result = -1;
        EXPECT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_GM_NAME, buffer, sizeof(record))));
        return record.result;
    };
    EXPECT_EQ(rename(character, mName + "o"), 1); // taken
    EXPECT_EQ(rename(character, mName + "n"), 0);
    // Name and index are both in the condition, so the count is 1 only if this very character
    // carries the new name.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_CHARACTER WHERE name = '" + mName + "n' AND character_idx = " +
                    std::to_string(character)),
              1);
    // The name is free here, so the answer can only be about the index.
    EXPECT_EQ(rename(0x7FFFFFF0, mName + "z"), 2);
}

// A face change and a hair change share one record type and each takes one of two units. Each may
// write its own columns only, which the test checks by reading the face again after the hair was
// changed.
TEST_F(SQLCharacterRequests, FaceAndHairChangesStoreTheLooksAndUseOneUnit)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::string id = std::to_string(character);
    Exec("INSERT INTO TB_INVENTORY (character_idx, place, item_id, slot, item_count) VALUES (" + id + ", 0, 9300, 42, 2)");
    const std::int64_t item = Query("SELECT MAX(inventory_idx) FROM TB_INVENTORY WHERE character_idx = " + id);
    // The item is always sent with a count of 2. The second change still answers 0, so the count
    // comes from the stored row and not from the request.
    auto change = [&](std::uint32_t code, std::int8_t kind, std::int32_t target, std::int32_t face, std::int32_t hair1,
                      std::int32_t hair2) {
        Buffer buffer;
        auto& record = buffer.As<sCharacterOutlookRecord>();
        record.kind = kind;
        record.characterIdx = target;
        record.face = face;
        record.hair1 = hair1;
        record.hair2 = hair2;
        record.result = -1;
        record.item.idx = static_cast<std::int32_t>(item);
        record.item.count = 2;
        EXPECT_TRUE(SQL_SUCCEEDED(Run(code, buffer, sizeof(record))));
        return record;
    };
    const auto face = change(SQL_GAME_PROCESS_CHARACTER_FACE_CHANGE, 2, character, 77, 0, 0);
    EXPECT_EQ(face.result, 0);
    EXPECT_EQ(face.item.count, 1);
    EXPECT_EQ(face.item.useMark, 0);
    // The request sent 0 for the hair. The answer carries the 3 given at creation, so a client can
    // show the whole look from it.
    EXPECT_EQ(face.hair1, 3); // unchanged and answered as stored
    const std::string row = " FROM TB_CHARACTER WHERE character_idx = " + id;
    EXPECT_EQ(Query("SELECT face" + row), 77);

    const auto hair = change(SQL_GAME_PROCESS_CHARACTER_HAIR_CHANGE, 3, character, 0, 31, 32);
    EXPECT_EQ(hair.result, 0);
    EXPECT_EQ(hair.item.count, 0);
    EXPECT_EQ(hair.item.useMark, 1); // the last unit: the row is gone
    // The two hair values in one number: 31 and 32 give 3132.
    EXPECT_EQ(Query("SELECT hair1 * 100 + hair2" + row), 3132);
    // The hair request carried a face of 0, which must not reach the row.
    EXPECT_EQ(Query("SELECT face" + row), 77);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(item)), 0);

    // No such character: refused, no unit used.
    const auto none = change(SQL_GAME_PROCESS_CHARACTER_FACE_CHANGE, 2, 0x7FFFFFF0, 5, 0, 0);
    EXPECT_EQ(none.result, 1);
    EXPECT_EQ(none.item.count, 2);
}

// The count in these requests is what is to remain, not what is taken: the first sends 1 out of
// two, the second 0. Both ways of using an item follow the same rule.
TEST_F(SQLCharacterRequests, AnItemsUseTakesOneUnitAndTheLastWithItsRowAlsoWhenItSummonsTheWarehouse)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::string id = std::to_string(character);
    Exec("INSERT INTO TB_INVENTORY (character_idx, place, item_id, slot, item_count) VALUES (" + id + ", 0, 9300, 42, 2)");
    const std::int64_t item = Query("SELECT MAX(inventory_idx) FROM TB_INVENTORY WHERE character_idx = " + id);
    // The sum over no rows is replaced by 0, so the query has an answer even once the row is gone.
    const std::string count = "SELECT COALESCE(SUM(item_count), 0) FROM TB_INVENTORY WHERE inventory_idx = " +
                              std::to_string(item);
    Buffer use;
    auto& used = use.As<TB_INVENTORY>();
    used.idx = static_cast<std::int32_t>(item);
    used.slot = 42;
    used.count = 1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_USE, use, sizeof(used))));
    EXPECT_EQ(used.count, 1);
    EXPECT_EQ(used.useMark, 0);
    EXPECT_EQ(Query(count), 1);

    Buffer summon;
    auto& warehouse = summon.As<sItemSummonWarehouseRecord>();
    warehouse.characterIdx = character;
    // The row as answered by the first use goes into the second request, with only the count
    // lowered.
    warehouse.item = used;
    warehouse.item.count = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_SUMMON_WAREHOUSE, summon, sizeof(warehouse))));
    EXPECT_EQ(warehouse.item.count, 0);
    // With nothing left the row is deleted, and the mark in the answer is what tells the caller.
    EXPECT_EQ(warehouse.item.useMark, 1);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(item)), 0);
}

// The widest of the three looks changes writes all four columns at once, paid with an item's only
// unit.
TEST_F(SQLCharacterRequests, AnOutlookChangeStoresTheVariantTheFaceAndTheHair)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::string id = std::to_string(character);
    Exec("INSERT INTO TB_INVENTORY (character_idx, place, item_id, slot, item_count) VALUES (" + id + ", 0, 9300, 42, 1)");
    Buffer buffer;
    auto& record = buffer.As<sCharacterOutlookRecord>();
    record.kind = 1;
    record.characterIdx = character;
    record.classVariant = 1;
    record.face = 66;
    record.hair1 = 41;
    record.hair2 = 42;
    record.result = -1;
    // The request identifies the item by its row index; its count is left at 0 in the zeroed
    // record.
    record.item.idx = static_cast<std::int32_t>(Query("SELECT MAX(inventory_idx) FROM TB_INVENTORY WHERE character_idx = " + id));
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_OUTLOOK_CHANGE, buffer, sizeof(record))));
    EXPECT_EQ(record.result, 0);
    EXPECT_EQ(record.item.useMark, 1);
    // The four values take fixed places in one number: variant 1, face 66 and hair 41 and 42 give
    // 1,664,142.
    EXPECT_EQ(Query("SELECT class_variant * 1000000 + face * 10000 + hair1 * 100 + hair2 FROM TB_CHARACTER "
                    "WHERE character_idx = " + id),
              1664142);
}

// Makes the second step of a looks change fail on purpose, by a lock held on the item from
// outside, and then checks that the first step, the character's new face, was taken back.
TEST_F(SQLCharacterRequests, ALooksChangeWhoseItemUseFailsLeavesBothRowsAsTheyWere)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::string id = std::to_string(character);
    Exec("INSERT INTO TB_INVENTORY (character_idx, place, item_id, slot, item_count) VALUES (" + id +
         ", 0, 9300, 42, 2)");
    const std::string item =
        std::to_string(Query("SELECT MAX(inventory_idx) FROM TB_INVENTORY WHERE character_idx = " + id));
    // Another connection holds the item's row: the use, the second call, fails on the lock after the update ran.
    cTestConnection holder{"NYRA_GAMEDB"};
    ASSERT_TRUE(holder.Connected());
    // Does for the second connection what Exec does for the first. The two must not share a
    // statement, since the lock belongs to the other session.
    auto hold = [&](const std::string& statement) {
        cSQLStatement& s = holder.Statement();
        s.Reset();
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)statement.c_str(), SQL_NTS))) << statement;
        s.Reset();
    };
    hold("START TRANSACTION");
    // The row lock lasts as long as the transaction, so it stands until the ROLLBACK below.
    hold("SELECT item_count FROM TB_INVENTORY WHERE inventory_idx = " + item + " FOR UPDATE");
    // The wait for a lock is shortened to one second for this session, so the request fails soon
    // instead of holding up the run.
    Exec("SET SESSION innodb_lock_wait_timeout = 1");

    Buffer buffer;
    auto& record = buffer.As<sCharacterOutlookRecord>();
    record.kind = 2;
    record.characterIdx = character;
    record.face = 77;
    record.result = -1;
    record.item.idx = std::stoi(item);
    record.item.count = 2;
    EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_FACE_CHANGE, buffer, sizeof(record))));
    // The face is the 5 given at creation, not the 77 of the request. A plain SELECT reads without
    // waiting for the lock.
    EXPECT_EQ(Query("SELECT face FROM TB_CHARACTER WHERE character_idx = " + id), 5);
    // The lock is given back before the count is checked; the two units show that the failed use
    // took none.
    hold("ROLLBACK");
    EXPECT_EQ(Query("SELECT item_count FROM TB_INVENTORY WHERE inventory_idx = " + item), 2);
}

namespace
{
// A shop record for a stored row: idx, item id, slot and count as the request carries them.
TB_INVENTORY ShopRow(std::int32_t idx, std::int32_t itemId, std::int16_t slot, std::int16_t count)
{
    // Everything else stays zero. The meaning of the count depends on the request: a purchase
    // takes it as the new size of the stack, a sale as a negative change, a find as units added,
    // and a summoning as what is left.
    TB_INVENTORY row{};
    row.idx = idx;
    row.itemId = itemId;
    row.slot = slot;
    row.count = count;
    return row;
}
} // namespace

// A purchase has two kinds of lines, one that fills up a stack and one that makes a new one, and a
// payment. It is first sent with a price the purse cannot pay, so that neither line may leave a
// trace.
TEST_F(SQLCharacterRequests, APurchaseTopsUpAddsAndPaysInOneTransaction)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::string id = std::to_string(character);
    Exec("UPDATE TB_CHARACTER SET money = 1000 WHERE character_idx = " + id);
    // The five starting potions lie in slot 35.
    const std::int32_t potions =
        static_cast<std::int32_t>(Query("SELECT inventory_idx FROM TB_INVENTORY WHERE slot = 35 AND character_idx = " + id));
    ASSERT_GT(potions, 0);
    const std::string rows = "SELECT COUNT(*) FROM TB_INVENTORY WHERE character_idx = " + id;
    // Taken before any request, so the check does not depend on how many starting items there are.
    const std::int64_t rowsBefore = Query(rows);

    Buffer buffer;
    auto& buy = buffer.As<sItemBuyRecord>();
    buy.characterIdx = character;
    buy.npcId = 1001;
    buy.currency = SHOP_CURRENCY_MONEY;
    buy.count = 2;
    // 10 is the size the stack of five is to reach, not the number bought; adding it would give
    // 15.
    buy.items[0] = ShopRow(potions, 20001, 35, 10);
    // An index that belongs to no row marks the line as a new stack. The real index replaces it in
    // the answer.
    buy.items[1] = ShopRow(0x7FFFFFFF, 20001, 36, 3);
    // More than the purse: the payment is refused and no row changes.
    buy.price = -1001;
    EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_BUY, buffer, sizeof(buy))));
    EXPECT_EQ(Query("SELECT money FROM TB_CHARACTER WHERE character_idx = " + id), 1000);
    EXPECT_EQ(Query("SELECT item_count FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(potions)), 5);
    EXPECT_EQ(Query(rows), rowsBefore);

    buy.price = -130;
    // The lines are written again because the failed request had the same record in its hands and
    // may have changed it.
    buy.items[0] = ShopRow(potions, 20001, 35, 10);
    buy.items[1] = ShopRow(0x7FFFFFFF, 20001, 36, 3);
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_BUY, buffer, sizeof(buy))));
    // 1,000 less the 130 of the price.
    EXPECT_EQ(Query("SELECT money FROM TB_CHARACTER WHERE character_idx = " + id), 870);
    EXPECT_EQ(buy.items[0].idx, potions);
    EXPECT_EQ(buy.items[0].count, 10);
    EXPECT_GT(buy.items[1].idx, potions);
    EXPECT_EQ(buy.items[1].count, 3);
    EXPECT_EQ(Query("SELECT item_count FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(potions)), 10);
    EXPECT_EQ(Query("SELECT slot FROM TB_INVENTORY WHERE item_id = 20001 AND inventory_idx = " +
                    std::to_string(buy.items[1].idx)),
              36);
    // The request sent no definition index; the stored one is looked up from the item id.
    EXPECT_EQ(Query("SELECT item_idx FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(buy.items[1].idx)),
              Query("SELECT MIN(idx) FROM TB_ITEM_DEFINE WHERE c11 = 20001"));
}

// A sale runs its lines and then pays. The second line is broken first, so the first line's units
// and the payment have to be withheld together; then the stack is sold in two parts until its row
// is gone.
TEST_F(SQLCharacterRequests, ASaleWhoseSecondRecordFailsLeavesStackAndPurseAsTheyWere)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::string id = std::to_string(character);
    Exec("UPDATE TB_CHARACTER SET money = 40 WHERE character_idx = " + id);
    const std::int32_t potions =
        static_cast<std::int32_t>(Query("SELECT inventory_idx FROM TB_INVENTORY WHERE slot = 35 AND character_idx = " + id));
    const std::string count = "SELECT item_count FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(potions);

    Buffer buffer;
    auto& sell = buffer.As<sItemSellRecord>();
    sell.characterIdx = character;
    sell.npcId = 1001;
    sell.currency = SHOP_CURRENCY_MONEY;
    sell.price = 4;
    sell.count = 2;
    // A negative count is the number of units sold: two out of five.
    sell.items[0] = ShopRow(potions, 20001, 35, -2);
    sell.items[1] = ShopRow(potions + 100000, 30001, 40, 5); // a row that is not there
    EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_SELL, buffer, sizeof(sell))));
    EXPECT_EQ(Query(count), 5);
    // A payment that slipped through would show as 44.
    EXPECT_EQ(Query("SELECT money FROM TB_CHARACTER WHERE character_idx = " + id), 40);

    // Part of the stack, then the rest: the row goes and answers count 0; the purse is paid each time.
    sell.count = 1;
    // The same line again without the broken one. It now goes through, so the failure above came
    // from the second line alone.
    sell.items[0] = ShopRow(potions, 20001, 35, -2);
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_SELL, buffer, sizeof(sell))));
    EXPECT_EQ(sell.items[0].count, 3);
    EXPECT_EQ(Query(count), 3);
    sell.price = 6;
    // The remaining three units. The line asks for exactly what is left, which deletes the row
    // instead of keeping one with count 0.
    sell.items[0] = ShopRow(potions, 20001, 35, -3);
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_SELL, buffer, sizeof(sell))));
    EXPECT_EQ(sell.items[0].count, 0);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(potions)), 0);
    // 40 and the two payments of 4 and 6.
    EXPECT_EQ(Query("SELECT money FROM TB_CHARACTER WHERE character_idx = " + id), 50);
    // Selling what is no longer there fails.
    sell.items[0] = ShopRow(potions, 20001, 35, -1);
    EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_SELL, buffer, sizeof(sell))));
    EXPECT_EQ(Query("SELECT money FROM TB_CHARACTER WHERE character_idx = " + id), 50);
}

// Prices can be in points instead of money, and the points obey the same all-or-nothing rule. The
// steps run on one character in a fixed order, and each one's expected state is the start of the
// next.
TEST_F(SQLCharacterRequests, PricesInPointsMoveInsideTheShopsTransaction)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::string id = std::to_string(character);
    // The tarot points start 294 below 4,294,967,294, the highest sum the steps accept.
    Exec("UPDATE TB_CHARACTER SET money = 1000, force_point = 100, tarot_point = 4294967000 WHERE character_idx = " +
         id);
    const std::int32_t potions =
        static_cast<std::int32_t>(Query("SELECT inventory_idx FROM TB_INVENTORY WHERE slot = 35 AND character_idx = " + id));
    ASSERT_GT(potions, 0);
    const std::string rows = "SELECT COUNT(*) FROM TB_INVENTORY WHERE character_idx = " + id;
    const std::int64_t rowsBefore = Query(rows);
    // Force points, tarot points, money and the potions in slot 35, as stored.
    const auto stored = [&] {
        return std::to_string(Query("SELECT force_point FROM TB_CHARACTER WHERE character_idx = " + id)) + "/" +
               std::to_string(Query("SELECT tarot_point FROM TB_CHARACTER WHERE character_idx = " + id)) + "/" +
               std::to_string(Query("SELECT money FROM TB_CHARACTER WHERE character_idx = " + id)) + "/" +
               std::to_string(Query("SELECT item_count FROM TB_INVENTORY WHERE inventory_idx = " +
                                    std::to_string(potions)));
    };

    Buffer buffer;
    const struct
    {
        const char* what;
        bool buy;
        std::uint32_t currency;
        std::int32_t price;
        std::int32_t idx;
        std::int16_t count;
        bool succeeds;
        const char* after;
    } steps[] = {
        {"a purchase above the force points", true, SHOP_CURRENCY_FORCE, -101, potions, 10, false,
         "100/4294967000/1000/5"},
        {"a purchase of all the force points", true, SHOP_CURRENCY_FORCE, -100, potions, 10, true,
         "0/4294967000/1000/10"},
        {"a purchase whose record fails after its tarot points", true, SHOP_CURRENCY_TAROT, -5, potions + 100000, 3,
         false, "0/4294967000/1000/10"},
        {"a sale up to the tarot points' cap", false, SHOP_CURRENCY_TAROT, 294, potions, -2, true,
         "0/4294967294/1000/8"},
        {"a sale past the tarot points' cap", false, SHOP_CURRENCY_TAROT, 1, potions, -2, false,
         "0/4294967294/1000/8"},
        {"a sale for force points", false, SHOP_CURRENCY_FORCE, 15, potions, -3, true, "15/4294967294/1000/5"},
    };
    for (const auto& step : steps)
    {
        bool ran = false;
        if (step.buy)
        {
            auto& buy = buffer.As<sItemBuyRecord>();
            // Both records lie in the same buffer, so each step starts from an empty one and
            // nothing of the step before can be read as its own.
            buy = sItemBuyRecord{};
            buy.characterIdx = character;
            buy.npcId = 1001;
            buy.currency = step.currency;
            // The sign follows the direction: a purchase sends its price as a negative change, a
            // sale as a positive sum.
            buy.price = step.price;
            buy.count = 1;
            buy.items[0] = ShopRow(step.idx, 20001, 35, step.count);
            ran = SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_BUY, buffer, sizeof(buy)));
        }
        else
        {
            auto& sell = buffer.As<sItemSellRecord>();
            sell = sItemSellRecord{};
            sell.characterIdx = character;
            sell.npcId = 1001;
            sell.currency = step.currency;
            sell.price = static_cast<std::uint32_t>(step.price);
            sell.count = 1;
            sell.items[0] = ShopRow(step.idx, 20001, 35, step.count);
            ran = SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_SELL, buffer, sizeof(sell)));
        }
        EXPECT_EQ(ran, step.succeeds) << step.what;
        EXPECT_EQ(stored(), step.after) << step.what;
        // No step makes or empties a stack, so the number of rows stays the same even where units
        // change.
        EXPECT_EQ(Query(rows), rowsBefore) << step.what;
    }
}

// Each half names who receives, how that purse changes and which rows come in from the partner.
// The test breaks first an item, then a payment, always in a place where other parts of the trade
// could already have run.
TEST_F(SQLCharacterRequests, AnExchangeMovesRowsAndMoneyOrNothingAtAll)
{
    const std::int32_t first = Create(mName);
    ASSERT_GT(first, 0);
    const std::int32_t second = Create(mName + "b");
    ASSERT_GT(second, 0);
    const std::string a = std::to_string(first), b = std::to_string(second);
    Exec("UPDATE TB_CHARACTER SET money = 5000 WHERE character_idx IN (" + a + ", " + b + ")");
    const auto rowAt = [&](const std::string& character, int slot) {
        return static_cast<std::int32_t>(Query("SELECT inventory_idx FROM TB_INVENTORY WHERE slot = " +
                                               std::to_string(slot) + " AND character_idx = " + character));
    };
    // The sword belongs to the first character, the potions and the armour to the second.
    const std::int32_t sword = rowAt(a, 33), potions = rowAt(b, 35), armour = rowAt(b, 34);
    ASSERT_GT(sword, 0);
    ASSERT_GT(potions, 0);
    const auto owner = [&](std::int32_t row) {
        return Query("SELECT character_idx FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(row));
    };
    // The purse is read by the index as text, so the same helper serves both characters.
    const auto money = [&](const std::string& character) {
        return Query("SELECT money FROM TB_CHARACTER WHERE character_idx = " + character);
    };

    // First gets the potions and pays 1,000; second gets the sword. The second half's second row is one the
    // first character does not own: nothing moves, on either side.
    Buffer buffer;
    auto& trade = buffer.As<sItemExchangeRecord>();
    trade.halves = 2;
    // The halves are mirror images: the first pays 1,000 and ends at 4,000, the second receives it
    // and ends at 6,000. The number before the items says how many of them count.
    trade.half[0] = {first, -1000, second, 5000, 4000, 0, 1, {}};
    trade.half[0].items[0].idx = potions;
    trade.half[0].items[0].slot = 40;
    trade.half[1] = {second, 1000, first, 5000, 6000, 0, 2, {}};
    trade.half[1].items[0].idx = sword;
    trade.half[1].items[0].slot = 41;
    // The second half brings rows from the first character, but the armour already belongs to the
    // second. The sword before it is a proper row and must still stay.
    trade.half[1].items[1].idx = armour;
    trade.half[1].items[1].slot = 42;
    EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_EXCHANGE, buffer, sizeof(trade))));
    EXPECT_EQ(owner(potions), second);
    EXPECT_EQ(owner(sword), first);
    EXPECT_EQ(owner(armour), second);
    EXPECT_EQ(money(a), 5000);
    EXPECT_EQ(money(b), 5000);

    // With the count at 1 the armour is no longer part of the trade, although its entry is still
    // in the record.
    trade.half[1].count = 1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_EXCHANGE, buffer, sizeof(trade))));
    EXPECT_EQ(owner(potions), first);
    // The slot is the receiver's choice, sent along with the row: 40 for the potions and 41 for
    // the sword.
    EXPECT_EQ(Query("SELECT slot FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(potions)), 40);
    EXPECT_EQ(owner(sword), second);
    EXPECT_EQ(Query("SELECT slot FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(sword)), 41);
    EXPECT_EQ(money(a), 4000);
    EXPECT_EQ(money(b), 6000);

    // A purse that cannot pay stops the whole trade.
    trade.half[0] = {first, -4001, second, 4000, 0, 0, 0, {}};
    trade.half[1] = {second, 4001, first, 6000, 10001, 0, 1, {}};
    trade.half[1].items[0].idx = potions;
    trade.half[1].items[0].slot = 43;
    EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_EXCHANGE, buffer, sizeof(trade))));
    EXPECT_EQ(owner(potions), first);
    EXPECT_EQ(money(a), 4000);
    EXPECT_EQ(money(b), 6000);
}

// A skill learned and raised a step with the points left, refused when it is not the next step; its cool time saved
// at logout and loaded once with the skill's step.
TEST_F(SQLCharacterRequests, SkillsLearnedSavedAndLoaded)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const auto characterIdx = static_cast<std::uint32_t>(character);
    const std::string id = std::to_string(character);
    const std::string level = "SELECT level FROM TB_CHARACTER_SKILL WHERE skill_idx = 700 AND character_idx = " + id;
    const std::string points = "SELECT skill_point FROM TB_CHARACTER WHERE character_idx = " + id;

    Buffer insert;
    // The 12 is the number of points left after learning, and the request stores it as given.
    insert.As<sSkillInsertRecord>() = {characterIdx, 700, 3, 0, 0, 12, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_SKILL_INSERT, insert, sizeof(sSkillInsertRecord))));
    EXPECT_EQ(insert.As<sSkillInsertRecord>().result, 0);
    EXPECT_EQ(Query(level), 1);
    EXPECT_EQ(Query(points), 12);
    // The skill is already held. The answer is 1, and the 9 points sent along must not be stored.
    insert.As<sSkillInsertRecord>() = {characterIdx, 700, 3, 0, 0, 9, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_SKILL_INSERT, insert, sizeof(sSkillInsertRecord))));
    EXPECT_EQ(insert.As<sSkillInsertRecord>().result, 1);
    EXPECT_EQ(Query(points), 12);

    // The level lies one above the step: step 1 raises level 1 to level 2. The first case skips a
    // step and the last repeats one, and both leave level and points alone.
    struct Case
    {
        std::uint8_t step;
        std::int32_t result;
        std::int64_t level;
        std::int64_t points;
    } steps[] = {{2, 1, 1, 12}, {1, 0, 2, 7}, {1, 1, 2, 7}};
    for (const Case& c : steps)
    {
        Buffer update;
        // The same step stands twice in the record, and 7 is the number of points left afterwards.
        update.As<sSkillUpdateRecord>() = {characterIdx, 700, c.step, 0, 5, c.step, {}, 7, -1};
        ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_SKILL_UPDATE, update, sizeof(sSkillUpdateRecord))));
        EXPECT_EQ(update.As<sSkillUpdateRecord>().result, c.result) << int(c.step);
        EXPECT_EQ(Query(level), c.level) << int(c.step);
        EXPECT_EQ(Query(points), c.points) << int(c.step);
    }

    Buffer save;
    // The record carries the number of entries, and the entries follow it as plain bytes.
    save.As<sSkillCoolTimeRecord>() = {character, 2, 0};
    const SkillCoolTimeEntry entries[] = {{700, 1, 16'000}, {701, 0, 9'000}};
    std::memcpy(save.bytes.get() + sizeof(sSkillCoolTimeRecord), entries, sizeof(entries));
    // The posted length is three bytes longer than the two entries. The request must go by the
    // count in the record, or it would read a third entry from the rest.
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_SKILL_COOLTIME, save,
                                  sizeof(sSkillCoolTimeRecord) + sizeof(entries) + 3)));
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_CHARACTER_SKILL_COOLTIME WHERE character_idx = " + id), 2);

    Buffer load;
    load.As<sCharacterLoadRecord>().characterIdx = character;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_SKILL_SELECT, load, SKILL_SELECT_LENGTH)));
    // Skill 701 was saved with a cool time but never learned, so only 700 comes back.
    ASSERT_EQ(load.As<sCharacterLoadRecord>().count, 1u); // a cool time without its learned skill is not a skill
    const auto& row = *reinterpret_cast<const SkillCoolTimeEntry*>(load.bytes.get() + sizeof(sCharacterLoadRecord));
    EXPECT_EQ(row.skillIdx, 700u);
    // The load answers the step again, one below the stored level of 2.
    EXPECT_EQ(row.step, 1);
    EXPECT_EQ(row.coolTime, 16'000);
    // Both cool times are gone after the load, also the one that was not returned.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_CHARACTER_SKILL_COOLTIME WHERE character_idx = " + id), 0);
}

// A game master's grant stores the skill at the step, held or not, under either code; a character that does not
// exist answers 1 and nothing is stored. The selection loads the granted step.
TEST_F(SQLCharacterRequests, GrantedSkillsAreStoredAtTheirStep)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const auto characterIdx = static_cast<std::uint32_t>(character);
    const std::string level =
        "SELECT level FROM TB_CHARACTER_SKILL WHERE skill_idx = 710 AND character_idx = " + std::to_string(character);
    // A grant stores step + 1 as the level, whatever was there before, so it can lower a skill as
    // well as raise it. The cases build on each other, and the last expects the level the third
    // one left.
    struct Case
    {
        std::uint32_t code;
        std::uint32_t characterIdx;
        std::uint8_t step;
        std::int32_t result;
        std::int64_t level; // -1: no row
    } cases[] = {
        {SQL_GAME_PROCESS_SKILL_CHEAT_UPDATE, characterIdx, 2, 0, 3}, // not held: stored
        {SQL_GAME_PROCESS_SKILL_CHEAT_INSERT, characterIdx, 4, 0, 5}, // held: set
        {SQL_GAME_PROCESS_SKILL_CHEAT_UPDATE, characterIdx, 0, 0, 1}, // lower
        {SQL_GAME_PROCESS_SKILL_CHEAT_INSERT, 0x7FFFFFF0u, 6, 1, 1},  // nobody: nothing changes
    };
    for (const Case& c : cases)
    {
        Buffer buffer;
        // The 7 is the level the skill had before, which the request must hand back untouched.
        buffer.As<sSkillCheatRecord>() = {c.characterIdx, 710, c.step, 7, {}, -1};
        ASSERT_TRUE(SQL_SUCCEEDED(Run(c.code, buffer, sizeof(sSkillCheatRecord)))) << int(c.step);
        EXPECT_EQ(buffer.As<sSkillCheatRecord>().result, c.result) << int(c.step);
        EXPECT_EQ(buffer.As<sSkillCheatRecord>().heldLevel, 7) << "the answer finds what the grant held";
        EXPECT_EQ(Query(level), c.level) << int(c.step);
    }
    // This is 0x7FFFFFF0 in decimal, the index of the last case.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_CHARACTER_SKILL WHERE character_idx = 2147483632"), 0);

    Buffer load;
    load.As<sCharacterLoadRecord>().characterIdx = character;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_SKILL_SELECT, load, SKILL_SELECT_LENGTH)));
    ASSERT_EQ(load.As<sCharacterLoadRecord>().count, 1u);
    const auto& row = *reinterpret_cast<const SkillCoolTimeEntry*>(load.bytes.get() + sizeof(sCharacterLoadRecord));
    EXPECT_EQ(row.skillIdx, 710u);
    // The last level stored was 1, which loads as step 0.
    EXPECT_EQ(row.step, 0);
}

// A stall purchase pays the seller, charges the buyer and moves the units into the buyer's new row, or, when any
// step fails, leaves both characters' rows and purses as they were.
TEST_F(SQLCharacterRequests, AStallSaleMovesUnitsAndMoneyOrNothingAtAll)
{
    const std::int32_t seller = Create(mName);
    ASSERT_GT(seller, 0);
    const std::int32_t buyer = Create(mName + "b");
    ASSERT_GT(buyer, 0);
    const std::string s = std::to_string(seller), b = std::to_string(buyer);
    Exec("UPDATE TB_CHARACTER SET money = 100 WHERE character_idx = " + s);
    Exec("UPDATE TB_CHARACTER SET money = 1000 WHERE character_idx = " + b);
    // The five starting potions lie in slot 35.
    const std::int32_t potions =
        static_cast<std::int32_t>(Query("SELECT inventory_idx FROM TB_INVENTORY WHERE slot = 35 AND character_idx = " + s));
    ASSERT_GT(potions, 0);
    const auto money = [&](const std::string& character) {
        return Query("SELECT money FROM TB_CHARACTER WHERE character_idx = " + character);
    };
    const std::string left = "SELECT item_count FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(potions);
    const std::string buyerRows = "SELECT COUNT(*) FROM TB_INVENTORY WHERE character_idx = " + b;
    // The buyer has starting items too, so the check is for an unchanged number rather than for
    // none.
    const std::int64_t buyerRowsBefore = Query(buyerRows);

    Buffer buffer;
    auto& sale = buffer.As<sStallSellGetRecord>();
    // Rebuilds the whole record for each attempt. The sold row describes the seller's stack with
    // what it holds, and the bought row says where the units go and how many they are.
    const auto prepare = [&](std::int16_t slot, std::int16_t count, std::uint32_t price) {
        sale = {};
        sale.sellerType = 1;
        sale.sellerIdx = seller;
        sale.price = price;
        sale.sold = ShopRow(potions, 20001, 35, 5);
        sale.buyerType = 1;
        sale.buyerIdx = buyer;
        // The price is sent twice: as it stands for the seller, and as a negative change for the
        // buyer's purse.
        sale.buyerMoney = -static_cast<std::int32_t>(price);
        sale.bought = ShopRow(0, 20001, slot, count);
        sale.result = -1;
    };
    const struct
    {
        const char* why;
        std::int16_t slot;
        std::int16_t count;
        std::uint32_t price;
    } failing[] = {
        {"the buyer's slot holds its own potions", 35, 2, 20},
        {"the buyer cannot pay", 40, 2, 1001},
        {"the row holds fewer units", 40, 6, 60},
    };
    for (const auto& c : failing)
    {
        prepare(c.slot, c.count, c.price);
        EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_STALL_SELL_GET, buffer, sizeof(sale)))) << c.why;
        EXPECT_EQ(money(s), 100) << c.why;
        EXPECT_EQ(money(b), 1000) << c.why;
        // Five units are still there even when the seller's side had nothing wrong with it.
        EXPECT_EQ(Query(left), 5) << c.why;
        EXPECT_EQ(Query(buyerRows), buyerRowsBefore) << c.why;
    }

    // Part of the stack: the row keeps the rest.
    prepare(40, 2, 20);
    // Two units for 20: the seller goes from 100 to 120, the buyer from 1,000 to 980, and the
    // stack from 5 to 3.
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_STALL_SELL_GET, buffer, sizeof(sale))));
    EXPECT_EQ(sale.result, 0);
    EXPECT_EQ(sale.sold.count, 3);
    EXPECT_GT(sale.bought.idx, potions);
    EXPECT_EQ(Query(left), 3);
    EXPECT_EQ(money(s), 120);
    EXPECT_EQ(money(b), 980);
    const std::string bought = std::to_string(sale.bought.idx);
    // The buyer's row is found only if its slot, item and count are all right, and the answer is
    // its owner.
    EXPECT_EQ(Query("SELECT character_idx FROM TB_INVENTORY WHERE slot = 40 AND item_id = 20001 AND item_count = 2 "
                    "AND inventory_idx = " + bought),
              buyer);
    // The rest: the seller's row goes.
    prepare(41, 3, 30);
    // prepare always writes 5 for the stack, but three are left after the first sale; the record
    // has to state what the row holds now.
    sale.sold.count = 3;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_STALL_SELL_GET, buffer, sizeof(sale))));
    EXPECT_EQ(sale.sold.count, 0);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(potions)), 0);
    EXPECT_EQ(money(s), 150);
    EXPECT_EQ(money(b), 950);
    // The buyer's own potions in slot 35 stay a stack of their own. The bought units, 2 and 3,
    // come on top of them in two new rows.
    EXPECT_EQ(Query("SELECT SUM(item_count) FROM TB_INVENTORY WHERE item_id = 20001 AND character_idx = " + b),
              Query("SELECT item_count FROM TB_INVENTORY WHERE slot = 35 AND character_idx = " + b) + 5);
}

// Follows one mail through its life: written, counted, listed, emptied and deleted. While the item
// is under way it belongs to nobody, so ownership is checked at every stage. All requests share
// one buffer, and what a later step needs is copied out of the earlier answer.
TEST_F(SQLCharacterRequests, AWrittenMailMovesItemAndMoneyInOneTransactionAndTheDownloadTakesThem)
{
    const std::int32_t sender = Create(mName);
    const std::int32_t receiver = Create(mName + "b");
    ASSERT_GT(sender, 0);
    ASSERT_GT(receiver, 0);
    const std::string from = std::to_string(sender);
    const std::string to = std::to_string(receiver);
    Exec("UPDATE TB_CHARACTER SET money = 5000 WHERE character_idx = " + from);
    Exec("UPDATE TB_CHARACTER SET money = 10 WHERE character_idx = " + to);
    const std::int32_t potions = static_cast<std::int32_t>(
        Query("SELECT inventory_idx FROM TB_INVENTORY WHERE slot = 35 AND character_idx = " + from));
    ASSERT_GT(potions, 0);
    const std::string owner = "SELECT character_idx FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(potions);
    const std::string purse = "SELECT money FROM TB_CHARACTER WHERE character_idx = ";

    Buffer buffer;
    auto& mail = buffer.As<sPostInsertRecord>();
    // Builds the mail from nothing each time, since the refused attempts before it used the same
    // record. A second attachment of 0 means there is none.
    const auto write = [&](const std::string& name, std::int32_t second) {
        std::memset(&mail, 0, sizeof(mail));
        SetName(mail.receiver, name);
        SetName(mail.sender, mName);
        mail.kind = POST_KIND_PLAYER;
        mail.senderIdx = sender;
        SetName(mail.title, "hello");
        mail.items[0].idx = potions;
        mail.items[1].idx = second;
        mail.money = 1000;
        // Postage is 100 and another 300 for each attachment: 400 for one and 700 for two.
        mail.fee = 100 + 300 * (second != 0 ? 2 : 1);
        mail.result = -1;
        return Run(SQL_GAME_PROCESS_POST_INSERT, buffer, sizeof(mail));
    };
    // A second attachment that is not the sender's fails the mail: the first row and the purse stay.
    EXPECT_FALSE(SQL_SUCCEEDED(write(mName + "b", potions + 100000)));
    EXPECT_EQ(Query(owner), sender);
    EXPECT_EQ(Query(purse + from), 5000);
    // An unknown receiver is refused and moves nothing.
    ASSERT_TRUE(SQL_SUCCEEDED(write(mName + "x", 0)));
    // Unlike the broken attachment, an unknown name is answered in the record, and the call itself
    // succeeds.
    EXPECT_EQ(mail.result, 1);
    EXPECT_EQ(Query(owner), sender);
    EXPECT_EQ(Query(purse + from), 5000);
    // Names are compared without regard to case; money and postage (400) leave the sender with the row.
    std::string lower = mName + "b";
    lower[0] = 't';
    ASSERT_TRUE(SQL_SUCCEEDED(write(lower, 0)));
    EXPECT_EQ(mail.result, 0);
    // The request found the receiver by name and writes the index back.
    EXPECT_EQ(mail.receiverIdx, receiver);
    // An item in the mail has the owner 0, neither the sender nor the receiver.
    EXPECT_EQ(Query(owner), 0);
    // 5,000 less the 1,000 in the mail and the 400 of postage.
    EXPECT_EQ(Query(purse + from), 3600);

    auto& check = buffer.As<sPostCheckRecord>();
    // This view lies on the same memory as the mail, so the mail's fields are not valid from here
    // on.
    check = {receiver, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_POST_CHECK, buffer, sizeof(check))));
    EXPECT_EQ(check.newMails, 2) << "the mail and the new character's welcome";

    auto& list = buffer.As<sPostSelectRecord>();
    std::memset(&list, 0, sizeof(list));
    list.characterIdx = receiver;
    list.page = 1;
    // The posted length ends where the rows begin: the request brings the fixed part only, and the
    // answer fills in the rows.
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_POST_SELECT, buffer, offsetof(sPostSelectRecord, rows))));
    ASSERT_EQ(list.count, 2u);
    EXPECT_EQ(list.total, 2);
    EXPECT_EQ(list.rows[1].kind, 1) << "the welcome: a message without a title";
    EXPECT_EQ(list.rows[1].value20, 1);
    // Copied, because the download and deletion records below overwrite the list. The newest mail
    // comes first, which puts the written one before the welcome.
    const PostRow row = list.rows[0];
    EXPECT_EQ(row.kind, 0);
    EXPECT_EQ(row.senderIdx, sender);
    EXPECT_EQ(row.title[0], u'h');
    EXPECT_EQ(row.item1.idx, 0);
    // The attachment sent as the first item is answered in the second place, and the first place
    // stays empty.
    EXPECT_EQ(row.item2.idx, potions);
    EXPECT_EQ(row.item2.itemId, 20001);
    EXPECT_EQ(row.item2.count, 5);
    EXPECT_EQ(row.money, 1000);

    auto& download = buffer.As<sPostUpdateRecord>();
    // Sends the slot for the item and asks for the money. The money field says 1 on the way in and
    // holds the amount taken on the way out.
    const auto take = [&](std::int16_t slot) {
        std::memset(&download, 0, sizeof(download));
        download.characterIdx = receiver;
        download.postIdx = row.postIdx;
        download.slots[0] = slot;
        download.money = 1;
        return Run(SQL_GAME_PROCESS_POST_UPDATE, buffer, offsetof(sPostUpdateRecord, rows));
    };
    // Into a slot the receiver already fills: nothing moves.
    const std::int16_t taken = static_cast<std::int16_t>(
        Query("SELECT slot FROM TB_INVENTORY WHERE place = 0 AND character_idx = " + to + " ORDER BY slot LIMIT 1"));
    EXPECT_FALSE(SQL_SUCCEEDED(take(taken)));
    EXPECT_EQ(Query(owner), 0);
    // The money was asked for in the same request, and it too stays in the mail when the item
    // finds no room.
    EXPECT_EQ(Query(purse + to), 10);

    ASSERT_TRUE(SQL_SUCCEEDED(take(120)));
    EXPECT_EQ(download.result, 0);
    EXPECT_EQ(download.money, 1000);
    ASSERT_EQ(download.count, 1u);
    EXPECT_EQ(download.rows[0].idx, potions);
    EXPECT_EQ(download.rows[0].slot, 120);
    // The row that left the sender is the row that arrives, with the same index, so the item's
    // other values travel with it.
    EXPECT_EQ(Query(owner), receiver);
    EXPECT_EQ(Query(purse + to), 1010);
    // Taken once: a second download finds nothing left.
    ASSERT_TRUE(SQL_SUCCEEDED(take(121)));
    // An emptied mail can be asked again without harm: the call succeeds with no rows and no
    // money.
    EXPECT_EQ(download.count, 0u);
    EXPECT_EQ(download.money, 0);
    EXPECT_EQ(Query(purse + to), 1010);

    auto& remove = buffer.As<sPostDeleteRecord>();
    std::memset(&remove, 0, sizeof(remove));
    remove.characterIdx = receiver;
    // The mail's index comes from the copied list row, as the list itself is long overwritten.
    remove.posts[0] = row.postIdx;
    remove.page = 1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_POST_DELETE, buffer, offsetof(sPostDeleteRecord, rows))));
    EXPECT_EQ(remove.result, 0);
    // What is left on the page is the welcome mail.
    EXPECT_EQ(remove.count, 1u);
    EXPECT_EQ(remove.total, 1);
}

// Three kinds of event mail are written one after another to the same player, and the number of
// mails is followed from 1 to 5. Every kind is sent once in a form that has to be refused, and a
// refusal must leave neither a mail nor a gift behind.
TEST_F(SQLCharacterRequests, EventMailsWriteTheirGiftsIntoTheMailboxOrNothingAtAll)
{
    const std::int32_t master = Create(mName);
    const std::int32_t player = Create(mName + "b");
    ASSERT_GT(master, 0);
    ASSERT_GT(player, 0);
    const std::string mails = "SELECT COUNT(*) FROM TB_POST WHERE STATUS = 0 AND receiver_idx = " + std::to_string(player);
    // Gifts waiting in this player's mails (runs beside this one leave unowned rows of the same items).
    const std::string gifts = "SELECT COUNT(*) FROM TB_INVENTORY i JOIN TB_POST p ON i.inventory_idx IN (p.item1, "
                              "p.item2, p.item3) WHERE i.character_idx = 0 AND i.place = 5 AND p.receiver_idx = " +
                              std::to_string(player) + " AND i.item_id = ";
    ASSERT_EQ(Query(mails), 1) << "the welcome";
    Buffer buffer;

    // A prize mail: to an unknown name and to oneself refused, else listed with its title.
    auto& prize = buffer.As<sEventPrizePostRecord>();
    // Returns the result, while the rest of the answer stays readable in the record.
    const auto award = [&](const std::string& to) {
        std::memset(&prize, 0, sizeof(prize));
        SetName(prize.receiver, to);
        prize.kind = EVENT_POST_KIND;
        prize.kind2 = EVENT_PRIZE_KIND2;
        prize.senderIdx = master;
        SetName(prize.sender, mName);
        SetName(prize.title, "prize");
        prize.result = -1;
        EXPECT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_EVENT_PRIZE_POST_INSERT, buffer, sizeof(prize))));
        return prize.result;
    };
    EXPECT_EQ(award(mName + "x"), 1);
    // The writer's own name is known, so it gets an answer of its own, 2, apart from the 1 for an
    // unknown name.
    EXPECT_EQ(award(mName), 2);
    EXPECT_EQ(award(mName + "b"), 0);
    EXPECT_EQ(prize.receiverIdx, player);
    EXPECT_EQ(Query(mails), 2);

    // Internet-cafe gifts: one unknown item writes nothing, known ones wait in the mail as rows of their own.
    auto& cafe = buffer.As<sEventCafePostRecord>();
    // The first gift is always a good one. The second decides: -5 names no item, and 0 means there
    // is no second gift.
    const auto gift = [&](std::int32_t second) {
        std::memset(&cafe, 0, sizeof(cafe));
        cafe.characterIdx = player;
        cafe.kind = EVENT_POST_KIND;
        cafe.gifts[0] = {20001, 3, {}};
        cafe.gifts[1] = {second, 1, {}};
        cafe.result = -1;
        EXPECT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_EVENT_PCBANG_POST_INSERT, buffer, sizeof(cafe))));
        return cafe.result;
    };
    // The count is compared with this starting value, so only the gifts added by this test matter.
    const std::int64_t loose = Query(gifts + "20001");
    // The good first gift must not stay behind as a row when the second is refused.
    EXPECT_EQ(gift(-5), 3);
    EXPECT_EQ(Query(mails), 2);
    EXPECT_EQ(Query(gifts + "20001"), loose);
    EXPECT_EQ(gift(0), 0);
    EXPECT_EQ(Query(mails), 3);
    EXPECT_EQ(Query(gifts + "20001"), loose + 1);

    // Level-up mails: each entry by its kind (5 is none), a failing entry does not hold back the next.
    auto& levelUp = buffer.As<sEventLevelUpPostRecord>();
    std::memset(&levelUp, 0, sizeof(levelUp));
    levelUp.characterIdx = player;
    SetName(levelUp.name, mName + "b");
    levelUp.level = 10;
    levelUp.job = 1000;
    levelUp.count = 4;
    // All results start at -1, which for an entry of kind 5 is also the end, because nothing is
    // run for it. The second entry names an unknown item, and the two behind it must still be
    // carried out.
    levelUp.entries[0] = {5, 1, {}, 0, 0, 0, 0, 0, {}, 0, -1};
    levelUp.entries[1] = {LEVELUP_ENTRY_ITEM, 4, {}, 0, -5, 1, 0, 0, {}, 0, -1};
    levelUp.entries[2] = {LEVELUP_ENTRY_MESSAGE, 5, {}, 0, 0, 0, 0, 0, {}, 0, -1};
    levelUp.entries[3] = {LEVELUP_ENTRY_ITEM, 6, {}, 0, 20001, 2, 20001, 1, {}, 0, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_EVENT_POST_INSERT_LEVELUP_MSG, buffer, sizeof(levelUp))));
    EXPECT_EQ(levelUp.entries[0].result, -1) << "no call for kind 5";
    EXPECT_EQ(levelUp.entries[1].result, 3);
    EXPECT_EQ(levelUp.entries[2].result, 0);
    EXPECT_EQ(levelUp.entries[3].result, 0);
    // Three mails before, and one each for the message and for the last entry.
    EXPECT_EQ(Query(mails), 5);
    // One row from the cafe's gift and two from the last entry, which sends the same item twice,
    // with counts 2 and 1.
    EXPECT_EQ(Query(gifts + "20001"), loose + 3);

    auto& list = buffer.As<sPostSelectRecord>();
    std::memset(&list, 0, sizeof(list));
    list.characterIdx = player;
    list.page = 1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_POST_SELECT, buffer, offsetof(sPostSelectRecord, rows))));
    ASSERT_EQ(list.count, 5u);
    // The newest mail comes first: the two level-up mails, the cafe's gift, the prize and the
    // welcome at the end.
    const PostRow items = list.rows[0];
    EXPECT_EQ(items.kind, 1);
    EXPECT_EQ(items.value20, 6);
    // The two gifts of a level-up mail stand in the second and third place, just as a player's
    // attachment starts in the second.
    EXPECT_EQ(items.item2.itemId, 20001);
    EXPECT_EQ(items.item2.count, 2);
    EXPECT_EQ(items.item3.count, 1);
    EXPECT_EQ(list.rows[1].value20, 5);
    EXPECT_EQ(list.rows[2].item2.count, 3) << "the cafe's gift";
    EXPECT_EQ(list.rows[3].kind, EVENT_PRIZE_KIND2);
    EXPECT_EQ(list.rows[3].title[0], u'p');
    EXPECT_EQ(list.rows[3].senderIdx, master);
}

// Values are put into the row by a request and by hand and have to come back in the right places
// of the selection's arrays. No two of them are alike, so an exchange between neighbours would be
// seen.
TEST_F(SQLCharacterRequests, PointsAndSkillExperienceComeBackAtTheSelection)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    Buffer save;
    auto& force = save.As<sForcePointUpdateRecord>();
    force.characterIdx = static_cast<std::uint32_t>(character);
    // Larger than a signed 32-bit number can be. It has to travel through the request, the column
    // and the selection without turning negative.
    force.forcePoints = 4'000'000'000u;
    force.result = -1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_FORCEPOINT_UPDATE, save, sizeof(force))));
    EXPECT_EQ(force.result, 0);
    Exec("UPDATE TB_CHARACTER SET total_skill_point = 321, stored_exp = 77, tarot_point = 4294967294, "
         "sxp_level = 9, sxp = 1234, exp = 5678, skill_point = 12 WHERE character_idx = " +
         std::to_string(character));
    Buffer own;
    auto& selected = own.As<sCharacterSelectRecord>();
    selected.requestedIdx = character;
    selected.memberIdx = mMember;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_SELECT, own, sizeof(selected))));
    // This array holds the force points, the stored experience and the tarot points, in that
    // order.
    EXPECT_EQ(selected.value251[0], 4'000'000'000u);
    EXPECT_EQ(selected.value251[1], 77u);
    EXPECT_EQ(selected.value251[2], 4'294'967'294u);
    EXPECT_EQ(selected.value213, 9);
    // This one holds the experience, the skill experience, the skill points and their total.
    EXPECT_EQ(selected.value214[0], 5678);
    EXPECT_EQ(selected.value214[1], 1234);
    EXPECT_EQ(selected.value214[2], 12);
    EXPECT_EQ(selected.value214[3], 321);

    // The record still carries the 0 of the first answer, so the 1 below must have been written by
    // the second call.
    force.characterIdx = 0x7FFFFFF0;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_FORCEPOINT_UPDATE, save, sizeof(force))));
    EXPECT_EQ(force.result, 1);
}

// Takes one stack through every way an entry can end: refused, taken back, sold and expired. Place
// 6 with owner 0 means that the item lies at the agent, and place 5 with owner 0 that it waits in
// a mail. The purses are followed all along, so a fee or price charged twice would show.
TEST_F(SQLCharacterRequests, AConsignmentPaysItsFeeIsTakenBackBoughtByMailOrExpiresToItsOwner)
{
    const std::int32_t seller = Create(mName);
    const std::int32_t buyer = Create(mName + "b");
    ASSERT_GT(seller, 0);
    ASSERT_GT(buyer, 0);
    const std::string from = std::to_string(seller);
    const std::string to = std::to_string(buyer);
    const std::string purse = "SELECT money FROM TB_CHARACTER WHERE character_idx = ";
    // The fee for this entry is 1,500, as the purse shows further down, so 1,499 is one short.
    Exec("UPDATE TB_CHARACTER SET money = 1499 WHERE character_idx = " + from);
    Exec("UPDATE TB_CHARACTER SET money = 10 WHERE character_idx = " + to);
    const std::int32_t potions = static_cast<std::int32_t>(
        Query("SELECT inventory_idx FROM TB_INVENTORY WHERE slot = 35 AND character_idx = " + from));
    ASSERT_GT(potions, 0);
    const std::string where = "FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(potions);
    const std::string entries = "SELECT COUNT(*) FROM TB_ITEM_AGENT WHERE APPLY = 0 AND owner_idx = " + from;

    Buffer buffer;
    auto& insert = buffer.As<sItemAgentInsertRecord>();
    // The stack is sent by its index alone; what it is and how many units it has come from the
    // stored row.
    const auto consign = [&](std::int32_t row) {
        std::memset(&insert, 0, sizeof(insert));
        insert.characterIdx = seller;
        insert.item.idx = row;
        insert.hours = 72;
        insert.unitPrice = 10;
        insert.page = 1;
        insert.result = -1;
        return Run(SQL_GAME_PROCESS_ITEM_AGENT_INSERT, buffer, offsetof(sItemAgentInsertRecord, rows));
    };
    // The stack leaves the bag before the fee, which the purse cannot pay: the whole request rolls back.
    EXPECT_FALSE(SQL_SUCCEEDED(consign(potions)));
    // Owner and slot are read as one number, which must be that of the seller and slot 35.
    EXPECT_EQ(Query("SELECT character_idx * 1000 + slot " + where), seller * 1000 + 35);
    EXPECT_EQ(Query(purse + from), 1499);
    EXPECT_EQ(Query(entries), 0);
    // A row that is not the seller's fails alike.
    Exec("UPDATE TB_CHARACTER SET money = 5000 WHERE character_idx = " + from);
    EXPECT_FALSE(SQL_SUCCEEDED(consign(potions + 100000)));
    EXPECT_EQ(Query(purse + from), 5000);

    ASSERT_TRUE(SQL_SUCCEEDED(consign(potions)));
    EXPECT_EQ(insert.result, 0);
    // The time until the next entry runs out, in milliseconds: a little under 72 hours, so more
    // than 71.
    EXPECT_GT(insert.nextMs, 71 * 3'600'000);
    // 5,000 less the fee of 1,500.
    EXPECT_EQ(Query(purse + from), 3500);
    // An owner of 0 and place 6 give 6.
    EXPECT_EQ(Query("SELECT character_idx * 10 + place " + where), 6);
    ASSERT_EQ(insert.count, 1u);
    EXPECT_EQ(insert.page, 1);
    EXPECT_EQ(insert.rows[0].item.idx, potions);
    EXPECT_EQ(insert.rows[0].item.itemId, 20001);
    EXPECT_EQ(insert.rows[0].item.count, 5);
    EXPECT_EQ(insert.rows[0].unitPrice, 10);
    EXPECT_GT(insert.rows[0].timeLeft, 71 * 3600);
    // Copied, because the next request writes into the same buffer.
    const std::int32_t entry = insert.rows[0].agentIdx;

    auto& remove = buffer.As<sItemAgentDeleteRecord>();
    // Names the entry and the free bag slot the stack is to return to.
    const auto takeBack = [&](std::int16_t slot) {
        std::memset(&remove, 0, sizeof(remove));
        remove.characterIdx = seller;
        remove.agentIdx = entry;
        remove.slot = slot;
        remove.page = 1;
        remove.result = -1;
        return Run(SQL_GAME_PROCESS_ITEM_AGENT_DELETE, buffer, offsetof(sItemAgentDeleteRecord, rows));
    };
    // Into a slot the seller fills: the entry and the row stay at the agent.
    const std::int16_t taken = static_cast<std::int16_t>(Query(
        "SELECT slot FROM TB_INVENTORY WHERE place = 0 AND slot >= 33 AND character_idx = " + from + " LIMIT 1"));
    EXPECT_FALSE(SQL_SUCCEEDED(takeBack(taken)));
    EXPECT_EQ(Query(entries), 1);
    EXPECT_EQ(Query("SELECT place " + where), 6);
    ASSERT_TRUE(SQL_SUCCEEDED(takeBack(120)));
    EXPECT_EQ(remove.result, 0);
    EXPECT_EQ(remove.item.idx, potions);
    EXPECT_EQ(remove.item.slot, 120);
    EXPECT_EQ(remove.item.count, 5);
    EXPECT_EQ(remove.count, 0u);
    // The same row as before the sale, back with its owner and in the slot asked for. The fee is
    // not returned.
    EXPECT_EQ(Query("SELECT character_idx * 1000 + slot " + where), seller * 1000 + 120);
    // Taken once.
    ASSERT_TRUE(SQL_SUCCEEDED(takeBack(121)));
    // The entry is closed, so asking again is answered with 5 and moves nothing.
    EXPECT_EQ(remove.result, 5);

    // On sale again, found by the seller's name.
    Exec("UPDATE TB_INVENTORY SET slot = 35 WHERE inventory_idx = " + std::to_string(potions));
    ASSERT_TRUE(SQL_SUCCEEDED(consign(potions)));
    // The search takes a name among its conditions; the others stay zero and are left open.
    auto& market = buffer.As<sItemAgentByAllRecord>();
    std::memset(&market, 0, sizeof(market));
    market.search.page = 1;
    SetName(market.search.name, mName);
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_AGENT_SELECT_BY_ALL, buffer,
                                  offsetof(sItemAgentByAllRecord, rows))));
    ASSERT_GE(market.count, 1u);
    EXPECT_EQ(market.rows[0].item.idx, potions);
    EXPECT_EQ(market.rows[0].seller[0], static_cast<char16_t>(mName[0]));
    // This is a new entry with a new index, although the stack is the same one.
    const std::int32_t onSale = market.rows[0].agentIdx;

    auto& buy = buffer.As<sItemAgentUpdateRecord>();
    // The same request is sent for different buyers. It lists the search as well, since the answer
    // brings a page of the market back.
    const auto purchase = [&](std::int32_t who) {
        std::memset(&buy, 0, sizeof(buy));
        buy.characterIdx = who;
        buy.agentIdx = onSale;
        buy.slot = 40;
        buy.search.page = 1;
        buy.result = -1;
        return Run(SQL_GAME_PROCESS_ITEM_AGENT_UPDATE, buffer, offsetof(sItemAgentUpdateRecord, rows));
    };
    const std::string mailed = "SELECT COUNT(*) FROM TB_POST WHERE item1 = " + std::to_string(potions);
    // A purse of 10 cannot pay 5 x 10; the seller cannot buy his own entry: nothing moves.
    ASSERT_TRUE(SQL_SUCCEEDED(purchase(buyer)));
    // Refusals are told apart by their codes: 6 for a purse that is too small, 5 for one's own
    // entry, and further down 4 for an entry already sold.
    EXPECT_EQ(buy.result, 6);
    ASSERT_TRUE(SQL_SUCCEEDED(purchase(seller)));
    EXPECT_EQ(buy.result, 5);
    EXPECT_EQ(Query("SELECT place " + where), 6);
    EXPECT_EQ(Query(mailed), 0);

    Exec("UPDATE TB_CHARACTER SET money = 80 WHERE character_idx = " + to);
    ASSERT_TRUE(SQL_SUCCEEDED(purchase(buyer)));
    EXPECT_EQ(buy.result, 0);
    EXPECT_EQ(buy.price, 50);
    EXPECT_EQ(buy.sellerIdx, seller);
    EXPECT_EQ(buy.bought.idx, potions);
    EXPECT_EQ(buy.bought.count, 5);
    EXPECT_EQ(buy.sold.itemId, 20001);
    // 80 less the price of 5 units at 10 each.
    EXPECT_EQ(Query(purse + to), 30);
    // 3,500 less the second fee of 1,500. The 50 of the sale are not in the purse; they come by
    // mail.
    EXPECT_EQ(Query(purse + from), 2000);
    // The stack is in the buyer's mail, not in the bag: no owner and place 5.
    EXPECT_EQ(Query("SELECT character_idx * 10 + place " + where), 5);
    EXPECT_EQ(Query(mailed + " AND receiver_idx = " + to), 1);
    // The welcome mail holds no money, so the sum is the price alone.
    EXPECT_EQ(Query("SELECT SUM(money) FROM TB_POST WHERE receiver_idx = " + from), 50);
    // Sold once.
    ASSERT_TRUE(SQL_SUCCEEDED(purchase(buyer)));
    EXPECT_EQ(buy.result, 4);
    EXPECT_EQ(Query(purse + to), 30);

    // An entry whose time ran out comes back by mail at the owner's check; none left turns the check off.
    const std::int32_t other = static_cast<std::int32_t>(Query(
        "SELECT inventory_idx FROM TB_INVENTORY WHERE place = 0 AND slot >= 33 AND character_idx = " + from +
        " LIMIT 1"));
    ASSERT_GT(other, 0);
    ASSERT_TRUE(SQL_SUCCEEDED(consign(other)));
    // Setting the end an hour back makes the entry expire without any waiting.
    Exec("UPDATE TB_ITEM_AGENT SET expires_at = NOW() - INTERVAL 1 HOUR WHERE APPLY = 0 AND owner_idx = " + from);
    auto& check = buffer.As<sItemAgentCheckRecord>();
    check = {seller, -1, -1, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_AGENT_CHECK, buffer, sizeof(check))));
    // The check sends back what has expired and says how many. The 0 for the next time means that
    // no entry is left to wait for.
    EXPECT_EQ(check.result, 0);
    EXPECT_EQ(check.returned, 1);
    EXPECT_EQ(check.nextMs, 0);
    EXPECT_EQ(Query(entries), 0);
    // An expired item goes back by mail to its owner, and like a purchase it waits there in place
    // 5 with no owner.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_POST WHERE item1 = " + std::to_string(other) + " AND receiver_idx = " +
                    from),
              1);
    EXPECT_EQ(Query("SELECT character_idx * 10 + place FROM TB_INVENTORY WHERE inventory_idx = " +
                    std::to_string(other)),
              5);
}

// The market's lists by five filter values and by the seller's name: a page cut to the pages there are, every
// listed item completed from its row; the name finds its seller's entries alone.
TEST_F(SQLCharacterRequests, TheMarketIsListedByFiltersAndBySellersName)
{
    const std::int32_t seller = Create(mName);
    ASSERT_GT(seller, 0);
    Exec("UPDATE TB_CHARACTER SET money = 5000 WHERE character_idx = " + std::to_string(seller));
    // RowAt gives 0 for an empty slot, so the check below catches a missing stack.
    const std::int32_t potions = RowAt(seller, 35);
    ASSERT_GT(potions, 0);
    Buffer buffer;
    auto& insert = buffer.As<sItemAgentInsertRecord>();
    insert.characterIdx = seller;
    insert.item.idx = potions;
    insert.hours = 24;
    insert.unitPrice = 7;
    insert.page = 1;
    insert.result = -1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_AGENT_INSERT, buffer, offsetof(sItemAgentInsertRecord, rows))));
    ASSERT_EQ(insert.result, 0);
    ASSERT_EQ(insert.count, 1u);
    const std::int32_t entry = insert.rows[0].agentIdx;
    // Compares a listed row with what was consigned. Item id and count were not sent with the
    // entry, so they show that the list completes a row from the inventory.
    const auto expectEntry = [&](const ConsignMarketRow& row) {
        EXPECT_EQ(row.item.idx, potions);
        EXPECT_EQ(row.item.itemId, 20001);
        EXPECT_EQ(row.item.count, 5);
        EXPECT_EQ(row.unitPrice, 7);
        // Consigned for 24 hours a moment ago, so more than 23 must be left.
        EXPECT_GT(row.timeLeft, 23 * 3600);
        char16_t name[CHAT_NAME_UNITS];
        std::memcpy(name, row.seller, sizeof(name));
        EXPECT_EQ(std::u16string(name), std::u16string(mName.begin(), mName.end()));
    };

    // By filters, which choose nothing yet: the newest entries of every seller; a page below 1 is the first.
    auto& select = buffer.As<sItemAgentSelectRecord>();
    // The record starts with page 0, which the request has to turn into 1.
    std::memset(&select, 0, sizeof(select));
    const std::int8_t filters[] = {1, 2, 3, 4, 5};
    std::memcpy(select.filters, filters, sizeof(filters));
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_AGENT_SELECT, buffer, offsetof(sItemAgentSelectRecord, rows))));
    EXPECT_EQ(select.page, 1);
    EXPECT_GE(select.pages, 1);
    ASSERT_GE(select.count, 1u);
    ASSERT_LE(select.count, CONSIGN_PAGE_ENTRIES);
    // The rows are of a different type from the seller's own list, with the seller's name in each.
    EXPECT_EQ(mOffset, offsetof(sItemAgentSelectRecord, rows) + select.count * sizeof(ConsignMarketRow));
    // Entries of other sellers may stand on the page too, so the test looks for its own by index
    // instead of expecting it in first place.
    const ConsignMarketRow* listed = nullptr;
    for (std::uint32_t i = 0; i < select.count; ++i)
        if (select.rows[i].agentIdx == entry)
            listed = &select.rows[i];
    ASSERT_NE(listed, nullptr);
    expectEntry(*listed);

    // By name: the seller's own finds his one entry, on the one page there is; another name finds none.
    struct Case
    {
        std::string name;
        std::uint32_t count;
    };
    // Page 5 is asked for in both cases and comes back as 1. A search without a hit still counts
    // one page, an empty one.
    for (const Case& test : {Case{mName, 1}, Case{mName + "x", 0}})
    {
        auto& byName = buffer.As<sItemAgentByNameRecord>();
        std::memset(&byName, 0, sizeof(byName));
        byName.page = 5;
        byName.kind = 1;
        SetName(byName.name, test.name);
        ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_AGENT_SELECT_BY_NAME, buffer,
                                      offsetof(sItemAgentByNameRecord, rows))))
            << test.name;
        EXPECT_EQ(byName.page, 1) << test.name;
        EXPECT_EQ(byName.pages, 1) << test.name;
        ASSERT_EQ(byName.count, test.count) << test.name;
        if (test.count == 1)
        {
            EXPECT_EQ(byName.rows[0].agentIdx, entry);
            expectEntry(byName.rows[0]);
        }
    }
}

// An item sealed with seal papers opened: only its owner's record, only while it is sealed with papers, and only
// to seal 0.
TEST_F(SQLCharacterRequests, AnItemSealedWithPapersIsOpenedOnceByItsOwner)
{
    const std::int32_t owner = Create(mName);
    const std::int32_t other = Create(mName + "b");
    ASSERT_GT(owner, 0);
    ASSERT_GT(other, 0);
    const std::int32_t sword = RowAt(owner, 33);
    ASSERT_GT(sword, 0);
    const std::string seal = "SELECT value41 FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(sword);
    // Sets the seal by hand, so the test needs no sealing request before it.
    Exec("UPDATE TB_INVENTORY SET value41 = 2 WHERE inventory_idx = " + std::to_string(sword));
    Buffer buffer;
    auto& open = buffer.As<sInventorySealOffRecord>();
    // Sends who opens the item and the seal it is to have afterwards.
    const auto opening = [&](std::int32_t character, std::int8_t to) {
        std::memset(&open, 0, sizeof(open));
        open.characterIdx = character;
        open.item.idx = sword;
        open.item.value41 = to;
        open.result = -1;
        return Run(SQL_GAME_PROCESS_INVENTORY_SEAL_OFF, buffer, sizeof(open));
    };
    // Another character's, or to a seal other than open: nothing changes.
    ASSERT_TRUE(SQL_SUCCEEDED(opening(other, 0)));
    // A stranger's attempt is answered with 2.
    EXPECT_EQ(open.result, 2);
    // A target other than 0 fails the call itself, although the owner is right and the item is
    // sealed.
    EXPECT_FALSE(SQL_SUCCEEDED(opening(owner, 1)));
    EXPECT_EQ(Query(seal), 2);
    ASSERT_TRUE(SQL_SUCCEEDED(opening(owner, 0)));
    EXPECT_EQ(open.result, 0);
    EXPECT_EQ(Query(seal), 0);
    // Opened once.
    ASSERT_TRUE(SQL_SUCCEEDED(opening(owner, 0)));
    // The seal is already open. That gives the same 2 as the stranger got: there was no such
    // sealed item to open.
    EXPECT_EQ(open.result, 2);
}

// A mail deleted with its contents turns into a second mail to the writer. That one has no writer
// of its own, and so the test also covers the end of the chain, where a deletion has to be
// refused.
TEST_F(SQLCharacterRequests, ADeletedMailSendsWhatItStillHoldsBackToItsWriter)
{
    const std::int32_t sender = Create(mName);
    const std::int32_t receiver = Create(mName + "b");
    ASSERT_GT(sender, 0);
    ASSERT_GT(receiver, 0);
    const std::string from = std::to_string(sender);
    const std::string to = std::to_string(receiver);
    Exec("UPDATE TB_CHARACTER SET money = 5000 WHERE character_idx = " + from);
    const std::int32_t potions = static_cast<std::int32_t>(
        Query("SELECT inventory_idx FROM TB_INVENTORY WHERE slot = 35 AND character_idx = " + from));
    ASSERT_GT(potions, 0);

    Buffer buffer;
    auto& mail = buffer.As<sPostInsertRecord>();
    // A new buffer is all zeros, so only the fields that matter are set.
    SetName(mail.receiver, mName + "b");
    SetName(mail.sender, mName);
    mail.kind = POST_KIND_PLAYER;
    mail.senderIdx = sender;
    mail.items[0].idx = potions;
    mail.money = 1000;
    mail.fee = 400;
    mail.result = -1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_POST_INSERT, buffer, sizeof(mail))));
    ASSERT_EQ(mail.result, 0);
    // Each character's welcome mail is in its mailbox too: the mails here are told by their writer.
    const std::string sent = "SELECT post_idx FROM TB_POST WHERE STATUS <> 2 AND sender_idx = " + from +
                             " AND receiver_idx = ";
    // A returned mail is told by its missing writer together with an item in it, which the welcome
    // mail does not have.
    const std::string returns = "SELECT post_idx FROM TB_POST WHERE STATUS <> 2 AND sender_idx = 0 AND item1 <> 0 AND "
                                "receiver_idx = ";
    const std::int32_t posted = static_cast<std::int32_t>(Query(sent + to));
    ASSERT_GT(posted, 0);

    auto& remove = buffer.As<sPostDeleteRecord>();
    // The result is preset to -1, as both an accepted and a refused deletion have an answer of
    // their own.
    const auto drop = [&](std::int32_t character, std::int32_t post) {
        std::memset(&remove, 0, sizeof(remove));
        remove.characterIdx = character;
        remove.posts[0] = post;
        remove.page = 1;
        remove.result = -1;
        return Run(SQL_GAME_PROCESS_POST_DELETE, buffer, offsetof(sPostDeleteRecord, rows));
    };
    // The receiver deletes it unopened: the stack and the money go back to the writer, nothing stays unowned.
    ASSERT_TRUE(SQL_SUCCEEDED(drop(receiver, posted)));
    EXPECT_EQ(remove.result, 0);
    // No row is left that counts as present, which Query reports as -1.
    EXPECT_EQ(Query(sent + to), -1);
    const std::int32_t returned = static_cast<std::int32_t>(Query(returns + from));
    ASSERT_GT(returned, 0);
    const std::string back = " FROM TB_POST WHERE post_idx = " + std::to_string(returned);
    // The item stands in the first place of the returned mail.
    EXPECT_EQ(Query("SELECT item1" + back), potions);
    EXPECT_EQ(Query("SELECT money" + back), 1000);
    EXPECT_EQ(Query("SELECT sender_idx" + back), 0);
    // The old mail's row is kept, but it holds neither item nor money any more; otherwise both
    // mails would claim them.
    EXPECT_EQ(Query("SELECT item1 + money FROM TB_POST WHERE post_idx = " + std::to_string(posted)), 0);
    // The returned mail has no writer to go back to: it stays until its items and money are taken.
    ASSERT_TRUE(SQL_SUCCEEDED(drop(sender, returned)));
    EXPECT_EQ(remove.result, 2);
    EXPECT_EQ(Query("SELECT STATUS" + back), 0);
    EXPECT_EQ(Query("SELECT item1" + back), potions);
}

// One list can both add to a stack and make a new one. The test breaks the second line by its
// slot, then corrects it, and in the end hands units to a stack from a second character.
TEST_F(SQLCharacterRequests, ItemsTakenTopUpAStackAndAddNewOnesOrNothingAtAll)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::string id = std::to_string(character);
    const std::int32_t potions =
        static_cast<std::int32_t>(Query("SELECT inventory_idx FROM TB_INVENTORY WHERE slot = 35 AND character_idx = " + id));
    ASSERT_GT(potions, 0);
    const std::string count = "SELECT item_count FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(potions);
    const std::string rows = "SELECT COUNT(*) FROM TB_INVENTORY WHERE character_idx = " + id;
    const std::int64_t rowsBefore = Query(rows);

    Buffer buffer;
    auto& get = buffer.As<sItemGetRecord>();
    get.characterIdx = character;
    get.count = 2;
    // Three more potions on the stack, then a new stack in a slot that already holds the potions: refused whole.
    get.items[0] = ShopRow(potions, 20001, 35, 3);
    get.items[1] = ShopRow(0, 20001, 35, 4);
    EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_GET, buffer, sizeof(get))));
    EXPECT_EQ(Query(count), 5);
    EXPECT_EQ(Query(rows), rowsBefore);

    // Both lines are written anew, as the failed request worked on the same record.
    get.items[0] = ShopRow(potions, 20001, 35, 3);
    get.items[1] = ShopRow(0, 20001, 60, 4);
    // The seal is set on the new item only and must be stored with it.
    get.items[1].value41 = 1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_GET, buffer, sizeof(get))));
    EXPECT_EQ(get.items[0].idx, potions);
    EXPECT_EQ(get.items[0].count, 8);
    EXPECT_EQ(Query(count), 8);
    ASSERT_GT(get.items[1].idx, potions);
    EXPECT_EQ(get.items[1].count, 4);
    const std::string added = " FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(get.items[1].idx);
    EXPECT_EQ(Query("SELECT slot" + added), 60);
    EXPECT_EQ(Query("SELECT value41" + added), 1);
    EXPECT_EQ(Query("SELECT character_idx" + added), character);
    EXPECT_EQ(Query("SELECT item_idx" + added), Query("SELECT MIN(idx) FROM TB_ITEM_DEFINE WHERE c11 = 20001"));

    // A hand-over fills the receiver's stack; a stack of another character is not the receiver's.
    const std::int32_t other = Create("U" + std::to_string(mMember));
    ASSERT_GT(other, 0);
    auto& give = buffer.As<sItemGetPartyGiveRecord>();
    std::memset(&give, 0, sizeof(give));
    // The giver is named, but the row that grows is the receiver's.
    give.giverIdx = other;
    give.characterIdx = character;
    give.count = 1;
    give.items[0] = ShopRow(potions, 20001, 35, 2);
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_GET_PARTY_GIVE, buffer, sizeof(give))));
    // 8 from before and the 2 handed over.
    EXPECT_EQ(give.items[0].count, 10);
    // The potions belong to the first character, so with the other one as the receiver the same
    // row must be refused.
    give.characterIdx = other;
    give.items[0] = ShopRow(potions, 20001, 35, 2);
    EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_GET_PARTY_GIVE, buffer, sizeof(give))));
    EXPECT_EQ(Query(count), 10);
}

// The gift goes into the cash box and is told apart there by value44. The first request makes
// rows, the second adds to one, and the last names no character.
TEST_F(SQLCharacterRequests, TheInternetCafeGiftRunsTenEntriesAndTopsUpItsOwnRows)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::string cash = "SELECT COUNT(*) FROM TB_INVENTORY WHERE place = 3 AND value44 = 2 AND character_idx = " +
                             std::to_string(character);
    Buffer buffer;
    auto& gift = buffer.As<sItemPcGiveRecord>();
    gift.characterIdx = character;
    // Two more entries than the request carries out; the eleventh must come back untouched.
    gift.count = 12;
    for (std::uint32_t i = 0; i < gift.count; ++i)
    {
        // Each entry has its own item id, so no two of them can fall onto the same row.
        gift.entries[i].item.itemId = static_cast<std::int32_t>(50001 + i);
        gift.entries[i].item.count = 1;
    }
    gift.entries[1].item.value41 = 1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_PC_GIVE, buffer, sizeof(gift))));
    EXPECT_EQ(Query(cash), 10) << "only the first ten entries run";
    for (std::uint32_t i = 0; i < 10; ++i)
    {
        EXPECT_GT(gift.entries[i].item.idx, 0) << i;
        EXPECT_EQ(gift.entries[i].item.itemId, static_cast<std::int32_t>(50001 + i)) << i;
        EXPECT_EQ(gift.entries[i].item.count, 1) << i;
        EXPECT_EQ(gift.entries[i].item.value44, 2) << i;
        // 0 says that a new row was made. The second request below gets 1 for a row that was
        // already there.
        EXPECT_EQ(gift.entries[i].added, 0) << i;
    }
    EXPECT_EQ(gift.entries[1].item.value41, 1);
    EXPECT_EQ(gift.entries[10].item.idx, 0);
    // An item id without a definition gets the index 0, so the test also holds when the sample
    // content does not know the item.
    EXPECT_EQ(Query("SELECT item_idx FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(gift.entries[1].item.idx)),
              Query("SELECT IFNULL(MIN(idx), 0) FROM TB_ITEM_DEFINE WHERE c11 = 50002"));

    // The next gift of the same item goes onto its row.
    const std::int32_t first = gift.entries[0].item.idx;
    std::memset(&gift, 0, sizeof(gift));
    gift.characterIdx = character;
    gift.count = 1;
    gift.entries[0].item.itemId = 50001;
    gift.entries[0].item.count = 1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_PC_GIVE, buffer, sizeof(gift))));
    EXPECT_EQ(gift.entries[0].added, 1);
    EXPECT_EQ(gift.entries[0].item.idx, first);
    EXPECT_EQ(gift.entries[0].item.count, 2);
    // The count stays at ten rows, since the second gift went onto an existing one.
    EXPECT_EQ(Query(cash), 10);

    // No character of that index: refused, nothing written.
    gift.characterIdx = 0;
    EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_PC_GIVE, buffer, sizeof(gift))));
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_INVENTORY WHERE character_idx = 0 AND place = 3"), 0);
}

// Two kinds of grants with opposite rules: the items of an event kind are given once to each
// character, while the hourly items are given at every request as long as their event runs.
TEST_F(SQLCharacterRequests, EventItemsAreGrantedOnceByKindAndLevelAndTheHourlyOnesWhileTheirEventRuns)
{
    // The event tables belong to all characters, so the test clears the kinds it uses before it
    // starts and removes its own rows at the end.
    Exec("DELETE FROM TB_NPC_EVENT_ITEM WHERE event_kind IN (2, 3)");
    // The second column is the least level. A new character has level 1, so it gets the item from
    // level 1 but not the one from level 50.
    Exec("INSERT INTO TB_NPC_EVENT_ITEM (event_kind, min_level, item_id, item_count) VALUES "
         "(2, 0, 20001, 5), (2, 0, 20002, 2), (3, 1, 10001, 1), (3, 50, 10002, 1)");
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::string id = std::to_string(character);
    const std::string cash = "SELECT COUNT(*) FROM TB_INVENTORY WHERE place = 3 AND character_idx = " + id;
    Buffer buffer;
    // Takes the character as a parameter, so the same request can be sent for one that does not
    // exist.
    const auto event = [&](std::uint32_t kind, std::int32_t who) {
        auto& record = buffer.As<sItemNpcEventRecord>();
        std::memset(&record, 0, sizeof(record));
        record.connectionIdx = 77;
        record.characterIdx = who;
        record.kind = kind;
        record.result = -1;
        return Run(SQL_GAME_PROCESS_ITEM_NPC_EVENT, buffer, offsetof(sItemNpcEventRecord, rows));
    };
    // A second view of the same buffer, which always shows the latest answer.
    const auto& record = buffer.As<sItemNpcEventRecord>();

    struct Case
    {
        const char* name;
        std::uint32_t kind;
        std::int32_t result;
        std::vector<std::pair<std::int32_t, std::int16_t>> items; // granted item and count, in row order
    };
    // The order matters: a kind sent the second time is answered with 3 and no rows. A kind that
    // runs nothing answers 0, also without rows.
    const Case cases[] = {
        {"kind 1 runs nothing", 1, 0, {}},
        {"the NPC's event", 2, 0, {{20001, 5}, {20002, 2}}},
        {"the NPC's event again", 2, 3, {}},
        {"the level-up event up to level 1", 3, 0, {{10001, 1}}},
        {"the level-up event again", 3, 3, {}},
        {"an unknown kind runs nothing", 4, 0, {}},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(SQL_SUCCEEDED(event(c.kind, character))) << c.name;
        EXPECT_EQ(record.result, c.result) << c.name;
        ASSERT_EQ(record.count, c.items.size()) << c.name;
        // Without rows the offset stays at the end of the fixed part.
        EXPECT_EQ(mOffset, offsetof(sItemNpcEventRecord, rows) + c.items.size() * sizeof(TB_INVENTORY)) << c.name;
        for (std::size_t i = 0; i < c.items.size(); ++i)
        {
            EXPECT_EQ(record.rows[i].itemId, c.items[i].first) << c.name;
            EXPECT_EQ(record.rows[i].count, c.items[i].second) << c.name;
            EXPECT_GT(record.rows[i].idx, 0) << c.name;
            // Granted items go into the cash box, place 3, not into the bag.
            EXPECT_EQ(Query("SELECT place FROM TB_INVENTORY WHERE inventory_idx = " +
                            std::to_string(record.rows[i].idx)), 3) << c.name;
        }
    }
    // Two items from the first event and one from the second; the repeated requests added none.
    EXPECT_EQ(Query(cash), 3);
    ASSERT_TRUE(SQL_SUCCEEDED(event(2, 0)));
    EXPECT_EQ(record.result, 1) << "no such character";
    EXPECT_EQ(record.count, 0u);

    // The hourly items: only the event running now, every hour anew.
    Exec("DELETE FROM TB_TIME_EVENT_ITEM");
    // The first event runs from an hour ago to an hour from now, and the second ended an hour ago.
    Exec("INSERT INTO TB_TIME_EVENT_ITEM (item_id, item_count, starts_at, ends_at) VALUES "
         "(20001, 3, NOW() - INTERVAL 1 HOUR, NOW() + INTERVAL 1 HOUR), "
         "(20002, 1, NOW() - INTERVAL 2 HOUR, NOW() - INTERVAL 1 HOUR)");
    const auto hour = [&](std::int32_t who) {
        auto& time = buffer.As<sItemTimeEventRecord>();
        std::memset(&time, 0, sizeof(time));
        time.characterIdx = who;
        time.result = -1;
        return Run(SQL_GAME_PROCESS_ITEM_TIME_EVENT, buffer, offsetof(sItemTimeEventRecord, rows));
    };
    const auto& time = buffer.As<sItemTimeEventRecord>();
    // Two requests right after each other both give the item. This request keeps no record of the
    // last hour; the caller decides when to send it.
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(SQL_SUCCEEDED(hour(character)));
        EXPECT_EQ(time.result, 0);
        ASSERT_EQ(time.count, 1u);
        EXPECT_EQ(time.rows[0].itemId, 20001);
        EXPECT_EQ(time.rows[0].count, 3);
    }
    // The three from before and one row for each of the two requests: the second does not add to
    // the first one's row.
    EXPECT_EQ(Query(cash), 5);
    ASSERT_TRUE(SQL_SUCCEEDED(hour(0)));
    EXPECT_EQ(time.result, 1);
    EXPECT_EQ(time.count, 0u);
    Exec("DELETE FROM TB_TIME_EVENT_ITEM");
    Exec("DELETE FROM TB_NPC_EVENT_ITEM WHERE event_kind IN (2, 3)");
}

// Unlike the bag's moves, this list does not fail as a whole: a line whose row is missing is
// passed over, and the others still count.
TEST_F(SQLCharacterRequests, ASkillsCostTakesUnitsFromEachStackAndTheLastUnitTakesTheRow)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::int32_t potions = static_cast<std::int32_t>(
        Query("SELECT inventory_idx FROM TB_INVENTORY WHERE slot = 35 AND character_idx = " + std::to_string(character)));
    ASSERT_GT(potions, 0);
    const std::string count = "SELECT item_count FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(potions);
    const std::int64_t held = Query(count);
    // The two lines on this stack have to be more than nothing each, so it must hold at least
    // three units.
    ASSERT_GT(held, 2);
    Buffer buffer;
    auto& use = buffer.As<sItemUseRecord>();
    use.characterIdx = character;
    use.count = 3;
    use.items[0] = ShopRow(potions, 20001, 35, 2);
    // The second line takes what the first left over. The lines run in order on the stored count,
    // so with five units they take 2 and then 3.
    use.items[1] = ShopRow(potions, 20001, 35, static_cast<std::int16_t>(held - 2));
    use.items[2] = ShopRow(potions + 1'000'000, 20001, 36, 1);
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_USE_SKILL, buffer, sizeof(use))));
    // Each line's count changes from the units taken to the units left after that line.
    EXPECT_EQ(use.items[0].count, held - 2);
    EXPECT_EQ(use.items[0].useMark, 0);
    EXPECT_EQ(use.items[1].count, 0);
    EXPECT_EQ(use.items[1].useMark, 1);
    EXPECT_EQ(use.items[2].count, 1) << "no such row: kept as sent";
    EXPECT_EQ(use.items[2].useMark, 0);
    EXPECT_EQ(Query(count), -1) << "the row went with its last unit";
}

// Each request does two things at once: it takes a unit of the summoning item and brings the first
// page of the mailbox or the agent, which saves the client a second request.
TEST_F(SQLCharacterRequests, AMailboxOrAgentSummonedByItemComesWithItsFirstPageAndTakesTheUnit)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::int32_t potions = static_cast<std::int32_t>(
        Query("SELECT inventory_idx FROM TB_INVENTORY WHERE slot = 35 AND character_idx = " + std::to_string(character)));
    ASSERT_GT(potions, 0);
    const std::string count = "SELECT item_count FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(potions);
    const std::int64_t held = Query(count);
    ASSERT_GT(held, 2);
    // The mails are counted before the request, so the test does not rely on the welcome being the
    // only one.
    const std::int64_t mails =
        Query("SELECT COUNT(*) FROM TB_POST WHERE STATUS <> 2 AND receiver_idx = " + std::to_string(character));
    ASSERT_GE(mails, 1) << "the welcome mail";
    Buffer buffer;

    auto& post = buffer.As<sItemSummonPostRecord>();
    post.characterIdx = character;
    // The count sent is the one that is to be left, one less than the stack holds.
    post.item = ShopRow(potions, 20001, 35, static_cast<std::int16_t>(held - 1));
    post.page = 1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_SUMMON_POST, buffer, offsetof(sItemSummonPostRecord, rows))));
    // A page has room for POST_PAGE_MAILS, while the total below counts all mails.
    EXPECT_EQ(post.count, static_cast<std::uint32_t>(std::min<std::int64_t>(mails, POST_PAGE_MAILS)));
    EXPECT_EQ(post.total, mails);
    EXPECT_EQ(mOffset, offsetof(sItemSummonPostRecord, rows) + post.count * sizeof(PostRow));
    EXPECT_EQ(post.item.count, held - 1);
    EXPECT_EQ(post.item.useMark, 0);
    EXPECT_EQ(Query(count), held - 1);

    // The buffer still holds the mailbox's answer, and the agent's record would read parts of it
    // as its own fields.
    std::memset(buffer.bytes.get(), 0, sizeof(sItemSummonAgentRecord));
    auto& agent = buffer.As<sItemSummonAgentRecord>();
    agent.characterIdx = character;
    // The stack has lost one unit by now, so this request leaves two less than at the start.
    agent.item = ShopRow(potions, 20001, 35, static_cast<std::int16_t>(held - 2));
    agent.page = 1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_SUMMON_AGENT, buffer, offsetof(sItemSummonAgentRecord, rows))));
    // An empty page is a proper answer, and the unit is used all the same.
    EXPECT_EQ(agent.count, 0u) << "nothing consigned";
    EXPECT_EQ(agent.item.count, held - 2);
    EXPECT_EQ(Query(count), held - 2);
}

// Opening a box takes a unit of it, adds what was in it and pays money in one request. The test
// breaks the new item first, then lets all three through, and at last uses up the box without any
// money.
TEST_F(SQLCharacterRequests, AChangeItemsUseItsItemsAndItsMoneyAreStoredInOneTransaction)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::string id = std::to_string(character);
    Exec("UPDATE TB_CHARACTER SET money = 1000 WHERE character_idx = " + id);
    // The five starting potions in slot 35 stand for the box.
    const std::int32_t box =
        static_cast<std::int32_t>(Query("SELECT inventory_idx FROM TB_INVENTORY WHERE slot = 35 AND character_idx = " + id));
    ASSERT_GT(box, 0);
    const std::string count = "SELECT item_count FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(box);
    const std::string money = "SELECT money FROM TB_CHARACTER WHERE character_idx = " + id;
    const std::string rows = "SELECT COUNT(*) FROM TB_INVENTORY WHERE character_idx = " + id;
    const std::int64_t rowsBefore = Query(rows);

    Buffer buffer;
    auto& change = buffer.As<sInventoryChangeRecord>();
    change.characterIdx = character;
    // The money is a change, not a new sum: 1,000 becomes 1,250.
    change.money = 250;
    change.count = 2;
    // A new stack in the box's own slot: refused whole, the purse and the box as they were.
    change.items[0] = ShopRow(box, 20001, 35, -1);
    change.items[1] = ShopRow(0, 20001, 35, 3);
    // The unit of the box and the money could both have been stored before the new stack met the
    // taken slot.
    EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_CHANGE, buffer, sizeof(change))));
    EXPECT_EQ(Query(money), 1000);
    EXPECT_EQ(Query(count), 5);
    EXPECT_EQ(Query(rows), rowsBefore);

    // A negative count takes units from the row, and a row of index 0 with a positive count makes
    // a new stack.
    change.items[0] = ShopRow(box, 20001, 35, -1);
    change.items[1] = ShopRow(0, 20001, 60, 3);
    change.items[1].value16 = 2;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_CHANGE, buffer, sizeof(change))));
    EXPECT_EQ(Query(money), 1250);
    EXPECT_EQ(change.items[0].idx, box);
    // The change of -1 is answered as the new size of the stack.
    EXPECT_EQ(change.items[0].count, 4);
    EXPECT_EQ(change.items[0].useMark, 0);
    EXPECT_EQ(Query(count), 4);
    ASSERT_GT(change.items[1].idx, box);
    EXPECT_EQ(change.items[1].count, 3);
    const std::string added = " FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(change.items[1].idx);
    EXPECT_EQ(Query("SELECT slot" + added), 60);
    EXPECT_EQ(Query("SELECT value16" + added), 2);
    EXPECT_EQ(Query("SELECT character_idx" + added), character);

    // The last unit: the row goes and comes back marked; without money the purse is not touched.
    Exec("UPDATE TB_INVENTORY SET item_count = 1 WHERE inventory_idx = " + std::to_string(box));
    change.money = 0;
    change.count = 1;
    change.items[0] = ShopRow(box, 20001, 35, -1);
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_INVENTORY_CHANGE, buffer, sizeof(change))));
    EXPECT_EQ(change.items[0].useMark, 1);
    EXPECT_EQ(change.items[0].count, 0);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(box)), 0);
    // The purse is still the 1,250 of the second request.
    EXPECT_EQ(Query(money), 1250);
}

// Covers the three album steps: one unit of a stack into an empty position, a whole stack's last
// unit onto an occupied one, and a full page of cards exchanged for a reward. The exchange is also
// sent with a wrong card count, which must leave page and bag untouched.
TEST_F(SQLCharacterRequests, TheAlbumsPlacementsAndPageExchangesAreStoredWholeOrNotAtAll)
{
    const std::int32_t character = Create(mName);
    ASSERT_GT(character, 0);
    const std::string id = std::to_string(character);
    // The five starting potions in slot 35 stand for collection items.
    const std::int32_t potions =
        static_cast<std::int32_t>(Query("SELECT inventory_idx FROM TB_INVENTORY WHERE slot = 35 AND character_idx = " + id));
    ASSERT_GT(potions, 0);
    // The second argument can be any expression over the slot's rows, so the same helper also
    // counts them and can show that a slot is empty.
    const auto at = [&](int slot, const std::string& column) {
        return Query("SELECT " + column + " FROM TB_INVENTORY WHERE character_idx = " + id +
                     " AND slot = " + std::to_string(slot));
    };

    // One unit into an empty collection position: the stack keeps four, a new album row holds one.
    Buffer buffer;
    auto& collect = buffer.As<sItemCollectRecord>();
    collect.characterIdx = character;
    // The bag row carries what stays in the stack and the album row what goes into the position.
    // The album's index of 0 asks for a new row.
    collect.bag = ShopRow(potions, 20001, 35, 4);
    collect.album = ShopRow(0, 20001, 280, 1);
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_COLLECT, buffer, sizeof(collect))));
    const std::int32_t unit = collect.album.idx;
    ASSERT_GT(unit, potions);
    EXPECT_EQ(at(35, "item_count"), 4);
    EXPECT_EQ(at(280, "inventory_idx"), unit);

    // The last unit of a stack moves whole onto the occupied position, whose item goes.
    Exec("UPDATE TB_INVENTORY SET item_count = 1 WHERE inventory_idx = " + std::to_string(potions));
    std::memset(&collect, 0, sizeof(collect));
    collect.characterIdx = character;
    collect.bag = ShopRow(potions, 20001, 35, 0);
    // Bag and album name the same row now: no unit is split off, the row itself moves into the
    // album.
    collect.album = ShopRow(potions, 20001, 280, 1);
    // The item that lay there has to be named, and it comes back marked as gone.
    collect.replaced = ShopRow(unit, 20001, 280, 1);
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_COLLECT, buffer, sizeof(collect))));
    EXPECT_EQ(collect.replaced.useMark, 1);
    EXPECT_EQ(at(280, "inventory_idx"), potions);
    // The bag slot is free again, since the row moved and was not copied.
    EXPECT_EQ(at(35, "COUNT(*)"), 0);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(unit)), 0);

    // A full page: 22 cards of two units, the first of one.
    for (int slot = 258; slot < 280; ++slot)
        Exec("INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count) VALUES (" + id +
             ", 0, 1, 20001, " + std::to_string(slot) + ", " + (slot == 258 ? "1" : "2") + ")");
    auto& exchange = buffer.As<sItemCollectChangeRecord>();
    std::memset(&exchange, 0, sizeof(exchange));
    exchange.characterIdx = character;
    exchange.firstCard = 258;
    exchange.lastCard = 279;
    exchange.reward = ShopRow(0, 20001, 60, 1);
    // The number of cards has to be that of a whole page.
    exchange.count = ALBUM_PAGE_CARDS;
    // Each card is sent with the count it is to have afterwards: 0 for the first, and lastCount
    // for the others. The rows' indexes are read fresh from the table.
    const auto cards = [&](std::int16_t lastCount) {
        for (std::uint32_t i = 0; i < ALBUM_PAGE_CARDS; ++i)
            exchange.cards[i] = ShopRow(static_cast<std::int32_t>(at(258 + static_cast<int>(i), "inventory_idx")),
                                        20001, static_cast<std::int16_t>(258 + i), i == 0 ? 0 : lastCount);
    };
    // A card that does not hold what the request says: nothing changes, the reward is not added.
    cards(5);
    EXPECT_FALSE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_COLLECT_CHANGE, buffer, sizeof(exchange))));
    EXPECT_EQ(at(60, "COUNT(*)"), 0);
    EXPECT_EQ(at(258, "item_count"), 1);

    // The reward is set again, because the failed exchange had it in its record and may have
    // written to it.
    exchange.reward = ShopRow(0, 20001, 60, 1);
    cards(1);
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_ITEM_COLLECT_CHANGE, buffer, sizeof(exchange))));
    ASSERT_GT(exchange.reward.idx, 0);
    EXPECT_EQ(at(60, "inventory_idx"), exchange.reward.idx);
    EXPECT_EQ(exchange.cards[0].useMark, 1);
    EXPECT_EQ(at(258, "COUNT(*)"), 0);
    // The last card still has a unit, so it stays in the album without the mark.
    EXPECT_EQ(exchange.cards[21].useMark, 0);
    EXPECT_EQ(at(279, "item_count"), 1);
}
