// Crafting's requests against the private instance, each run through the game catalogue: a game master's grant of
// make-skill experience and recipes, the recipes' cool times saved in milliseconds and taken with the load, and a
// crafting step whose refused stack leaves every stack of the step as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "GameSrv/db/MakeSkillRecords.h"
#include "GameSrv/db/SQLGame.h"
#include "common/tests/TestConnection.h"

namespace
{
// Runs crafting's database requests by laying a record at the start of one heap buffer, sending it
// through the catalogue and reading the answer from the same bytes. Fresh zeroes that buffer and
// gives a typed view of it, Run sends it, and Query and Exec prepare or check table rows over the
// same connection. Since the buffer is shared, each Fresh ends the use of records taken from it
// earlier. SetUp has to insert the character first, because the tests build their statements and
// records from its index.
class SQLMakeSkillRequests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mGame.Connected()) << "run scripts/db start and eval \"$(scripts/db env)\"";
        std::random_device random;
        // The name is the only handle on the new row until its index is read back by it. A random
        // part keeps it apart from rows of earlier runs, which nothing here deletes.
        const std::string name = "M" + std::to_string(random() % 100000000);
        Exec("INSERT INTO TB_CHARACTER (member_idx, name, slot, class_group, class_variant, job, hair1, hair2, face, "
             "hp, mp, bag_end, wear_end, warehouse_end, makeskill_end, money, make_skill1_type) VALUES (1, '" +
             name + "', 0, 0, 0, 1000, 1, 1, 1, 100, 100, 57, 10, 182, 2, 0, 1)");
        mCharacter = static_cast<std::int32_t>(Query("SELECT character_idx FROM TB_CHARACTER WHERE name = '" + name + "'"));
    }

    template <class Record> Record& Fresh()
    {
        // Clearing the whole buffer, not just the record, also wipes rows that an earlier answer
        // left behind it.
        std::memset(mBuffer.get(), 0, SQL_REQUEST_BUFFER);
        return *reinterpret_cast<Record*>(mBuffer.get());
    }
    template <std::uint32_t Code> SQLRETURN Run(std::uint32_t length = SQLRecordOf<Code>::length)
    {
        // The catalogue's Run may change the length it is given, so it gets a local copy; these
        // tests read the record's own count instead.
        std::uint32_t offset = length;
        mGame.Statement().Reset();
        mGame.Statement().SetRecordCapacity(SQL_REQUEST_BUFFER);
        return GameRequests().Run(mGame.Statement(), Code, mBuffer.get(), offset);
    }
    std::int64_t Query(const std::string& query)
    {
        mGame.Statement().Reset();
        return mGame.Scalar(query.c_str());
    }
    void Exec(const std::string& statement)
    {
        mGame.Statement().Reset();
        // A fatal assertion leaves only Exec, not the test that called it: the test is marked
        // failed but runs on.
        ASSERT_TRUE(mGame.Run(statement.c_str())) << statement;
    }
    std::string Id() const { return std::to_string(mCharacter); }

    cTestConnection mGame{"NYRA_GAMEDB"};
    std::unique_ptr<char[]> mBuffer = std::make_unique<char[]>(SQL_REQUEST_BUFFER);
    std::int32_t mCharacter = 0;
};

TEST_F(SQLMakeSkillRequests, AGameMastersGrantSetsTheSlotAndAddsEachRecipeOnce)
{
    // One of the two granted recipes is held beforehand, so the grant must end at 2 rows; adding
    // 7300 again would give 3.
    Exec("INSERT INTO TB_CHARACTER_RECIPE (character_idx, make_skill_type, recipe_idx) VALUES (" + Id() + ", 1, 7300)");
    auto& grant = Fresh<sGMRecipeListRecord>();
    grant.characterIdx = static_cast<std::uint32_t>(mCharacter);
    grant.type = 1;
    grant.level = 2;
    grant.exp = 250;
    // Starts at a value that is not the expected 0, so a result that was never written cannot
    // pass.
    grant.result = -1;
    grant.count = 2;
    grant.recipes[0] = 7300;
    grant.recipes[1] = 7301;
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_GM_RECIPE_RECIPELIST_INSERT>()));
    EXPECT_EQ(grant.result, 0);
    EXPECT_EQ(Query("SELECT make_skill1_level FROM TB_CHARACTER WHERE character_idx = " + Id()), 2);
    EXPECT_EQ(Query("SELECT make_skill1 FROM TB_CHARACTER WHERE character_idx = " + Id()), 250);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_CHARACTER_RECIPE WHERE character_idx = " + Id()), 2);
    // A type the character does not hold: refused, nothing added.
    grant.type = 2;
    // 7302 is not held yet, so a grant that went through by mistake would raise the row count from
    // 2 to 3.
    grant.recipes[1] = 7302;
    EXPECT_FALSE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_GM_RECIPE_RECIPELIST_INSERT>()));
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_CHARACTER_RECIPE WHERE character_idx = " + Id()), 2);
}

TEST_F(SQLMakeSkillRequests, CoolTimesAreSavedInMillisecondsAndTakenWithTheLoad)
{
    Exec("INSERT INTO TB_CHARACTER_RECIPE (character_idx, make_skill_type, recipe_idx) VALUES (" + Id() + ", 1, 7300), (" +
         Id() + ", 1, 7301)");
    auto& save = Fresh<sRecipeCoolTimeRecord>();
    save.characterIdx = mCharacter;
    save.count = 1;
    // 59999 is one short of a full minute: cut to whole seconds it would come back as 59000, so a
    // loss of precision shows.
    const RecipeCoolTimeEntry entry{1, 7300, 59999};
    // Entries follow directly behind the fixed record, and the length passed to Run has to cover
    // both parts.
    std::memcpy(mBuffer.get() + sizeof(save), &entry, sizeof(entry));
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_RECIPE_COOLTIME>(sizeof(save) + sizeof(entry))));
    EXPECT_EQ(Query("SELECT cool_time_ms FROM TB_CHARACTER_RECIPE WHERE recipe_idx = 7300 AND character_idx = " + Id()),
              59999);

    // This wipes the buffer that save points into, so save must not be used from here on.
    auto& load = Fresh<sCharacterLoadRecord>();
    load.characterIdx = mCharacter;
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_MAKESKILL_SELECT>()));
    ASSERT_EQ(load.count, 2u);
    const auto* rows = reinterpret_cast<const MakeSkillRecipeRow*>(mBuffer.get() + sizeof(load));
    // EXPECT_EQ binds its arguments by reference; the braces hand it a copy instead of the field
    // itself.
    EXPECT_EQ(std::uint32_t{rows[0].recipe}, 7300u);
    EXPECT_EQ(std::uint32_t{rows[0].coolTimeMs}, 59999u);
    EXPECT_EQ(std::uint32_t{rows[1].coolTimeMs}, 0u);
    // Taken with the load: the next logout saves what still runs.
    EXPECT_EQ(Query("SELECT SUM(cool_time_ms) FROM TB_CHARACTER_RECIPE WHERE character_idx = " + Id()), 0);
}

TEST_F(SQLMakeSkillRequests, AStepWithAStackThatDoesNotMatchChangesNothing)
{
    Exec("INSERT INTO TB_INVENTORY (character_idx, place, item_id, slot, item_count) VALUES (" + Id() +
         ", 0, 7331, 40, 5)");
    // LAST_INSERT_ID belongs to the connection, so it has to be read before another insert on
    // mGame.
    const auto ore = static_cast<std::int32_t>(Query("SELECT LAST_INSERT_ID()"));
    auto& step = Fresh<sItemMixRecord>();
    step.characterIdx = mCharacter;
    step.count = 2;
    step.items[0].idx = ore;
    step.items[0].itemId = 7331;
    step.items[0].slot = 40;
    // A negative count takes from the stack. This row could succeed alone and leave 5 - 2 = 3, so
    // finding 5 afterwards shows it was undone with the failing second row.
    step.items[0].count = -2;
    step.items[1].itemId = 7341;
    step.items[1].slot = 40; // the ore's slot: no room for a new stack
    step.items[1].count = 1;
    EXPECT_FALSE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_ITEM_MIX>()));
    EXPECT_EQ(Query("SELECT item_count FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(ore)), 5);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_INVENTORY WHERE item_id = 7341 AND character_idx = " + Id()), 0);

    auto& whole = Fresh<sItemMixRecord>();
    whole.characterIdx = mCharacter;
    whole.count = 2;
    whole.items[0].idx = ore;
    whole.items[0].itemId = 7331;
    whole.items[0].slot = 40;
    // Takes all 5 units, which removes the row instead of leaving a stack of 0; the new stack now
    // gets the free slot 41.
    whole.items[0].count = -5;
    whole.items[1].itemId = 7341;
    whole.items[1].slot = 41;
    whole.items[1].count = 1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_ITEM_MIX>()));
    EXPECT_EQ(int{whole.items[0].count}, 0); // the emptied stack went
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(ore)), 0);
    EXPECT_GT(whole.items[1].idx, 0);
    EXPECT_EQ(Query("SELECT item_count FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(whole.items[1].idx)),
              1);
}
} // namespace
