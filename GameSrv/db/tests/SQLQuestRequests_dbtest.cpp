// A character's quests and titles against the private instance, each request run through the game catalogue: taking a
// quest with its cost and items (and its refusals, which move nothing), saving progress, giving up, completing and
// rewarding with the items handed in and out, the ended and waiting lists, the removal of one stale row, the titles; a
// failing item step undoes its quest, an item count past the record is refused before any call and rows past the
// request buffer are left unread.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "GameSrv/db/QuestRecords.h"
#include "GameSrv/db/SQLGame.h"
#include "GameSrv/db/TitleRecords.h"
#include "common/tests/TestConnection.h"

namespace
{
// Holds one zeroed request buffer and reads it as a record or as the rows behind a load record, so
// a request's input and answer share the same bytes. The fixture below makes a character with
// known money for each test, and its helpers take, complete and list quests by filling such a
// buffer and passing it to Run. Refusals by the quest rules come back in a record's result field,
// while failed calls show in the return code, and the tests tell the two apart. Rows stay in the
// database, so keys and names come from a random seed.
struct QuestBuffer
{
    QuestBuffer() { std::memset(bytes.get(), 0, SQL_REQUEST_BUFFER); }
    template <class Record> Record& As() { return *reinterpret_cast<Record*>(bytes.get()); }
    // Valid only for answers that begin with sCharacterLoadRecord; rows behind another record
    // start at a different offset. The index is not checked, so callers compare count first.
    template <class Row> const Row& RowAt(std::size_t i) const
    {
        return reinterpret_cast<const Row*>(bytes.get() + sizeof(sCharacterLoadRecord))[i];
    }
    std::unique_ptr<char[]> bytes = std::make_unique<char[]>(SQL_REQUEST_BUFFER);
};

// An idx of 0 asks for a new stack, any other names an existing one. The count is a change, not a
// total: 3 on a stack of 4 gives 7, and -2 on a stack of 5 leaves 3.
TB_INVENTORY QuestItem(std::int32_t idx, std::int32_t itemId, std::int16_t slot, std::int16_t count)
{
    TB_INVENTORY item{};
    item.idx = idx;
    item.itemId = itemId;
    item.slot = slot;
    item.count = count;
    return item;
}

class SQLQuestRequests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mGame.Connected()) << "run scripts/db start and eval \"$(scripts/db env)\"";
        std::random_device random;
        // Gives 0x50000000 to 0x5FFFFFFE, positive in 32 bits with room for the offsets added to
        // it as quest, item, title and job numbers.
        mSeed = 0x50000000 + static_cast<std::int32_t>(random() % 0x0FFFFFFF);
        // Needs mSeed, which goes into the name. The 1000 is the purse that the money checks count
        // from.
        mCharacter = NewCharacter(1000);
        mQuest = mSeed; // quest indexes of this run only
    }

    // The length goes in through mOffset and comes back as the length of the whole answer, rows
    // included, so tests can check it after the call. This form serves loops over codes and
    // lengths cut short on purpose.
    SQLRETURN Run(std::uint32_t code, QuestBuffer& buffer, std::uint32_t length)
    {
        mOffset = length;
        mGame.Statement().Reset();
        mGame.Statement().SetRecordCapacity(SQL_REQUEST_BUFFER);
        return GameRequests().Run(mGame.Statement(), code, buffer.bytes.get(), mOffset);
    }
    template <std::uint32_t Code> SQLRETURN Run(QuestBuffer& buffer)
    {
        return Run(Code, buffer, SQLRecordOf<Code>::length);
    }
    std::int64_t Query(const std::string& query)
    {
        mGame.Statement().Reset();
        return mGame.Scalar(query.c_str());
    }
    void Exec(const std::string& statement)
    {
        mGame.Statement().Reset();
        ASSERT_TRUE(mGame.Run(statement.c_str())) << statement;
    }
    std::int32_t NewCharacter(std::int64_t money)
    {
        // The counter keeps several characters of one test apart, as their seed is the same; the
        // index is then looked up by this name.
        const std::string name = "Q" + std::to_string(mSeed) + "_" + std::to_string(++mCharacters);
        Exec("INSERT INTO TB_CHARACTER (member_idx, name, slot, class_group, "
             "class_variant, job, hair1, hair2, face,"
             " hp, mp, bag_end, wear_end, warehouse_end, makeskill_end, money) "
             "VALUES (" +
             std::to_string(mSeed) + ", '" + name + "', 0, 0, 0, 1000, 1, 1, 1, 100, 100, 57, 10, 182, 1, " +
             std::to_string(money) + ")");
        return static_cast<std::int32_t>(Query("SELECT character_idx FROM TB_CHARACTER WHERE name = '" + name + "'"));
    }
    std::int32_t Stack(std::int32_t itemId, std::int16_t slot, std::int16_t count)
    {
        Exec("INSERT INTO TB_INVENTORY (character_idx, place, item_id, slot, "
             "item_count) VALUES (" +
             std::to_string(mCharacter) + ", 0, " + std::to_string(itemId) + ", " + std::to_string(slot) + ", " +
             std::to_string(count) + ")");
        // Has to follow the insert directly on the same connection, since it gives that
        // connection's last generated key.
        return static_cast<std::int32_t>(Query("SELECT LAST_INSERT_ID()"));
    }
    // A sum over no rows is NULL, which IFNULL turns into 0, so a stack that was removed reads as
    // 0 units.
    std::int64_t Units(std::int32_t inventoryIdx)
    {
        return Query("SELECT IFNULL(SUM(item_count), 0) FROM TB_INVENTORY WHERE "
                     "inventory_idx = " +
                     std::to_string(inventoryIdx));
    }
    std::int64_t Money() { return Query("SELECT money FROM TB_CHARACTER WHERE character_idx = " + Id()); }
    std::string Id() const { return std::to_string(mCharacter); }

    // Takes quest `quest` with the given cost and item rows; the record as answered.
    sQuestInsertRecord Take(std::int32_t quest, std::int32_t money = 0, std::vector<TB_INVENTORY> items = {},
                            SQLRETURN* returned = nullptr)
    {
        QuestBuffer buffer;
        // A view into the local buffer: after Run it shows the answer, and the return copies it
        // out before the buffer is freed.
        auto& insert = buffer.As<sQuestInsertRecord>();
        insert.characterIdx = mCharacter;
        insert.questIdx = quest;
        insert.progress = 0x0100;
        insert.timeKind = 1;
        insert.timeLimit = 60'000;
        insert.money = money;
        insert.result = -1;
        insert.itemCount = static_cast<std::uint32_t>(items.size());
        // Copies without a bound, so items must not hold more than QUEST_ITEM_ROWS entries.
        std::copy(items.begin(), items.end(), insert.items);
        const SQLRETURN result = Run<SQL_GAME_PROCESS_QUEST_INSERT>(buffer);
        // A caller that expects the call to fail passes a pointer and judges the code itself; for
        // all others a failed call fails the test.
        if (returned)
            *returned = result;
        else
            EXPECT_TRUE(SQL_SUCCEEDED(result));
        return insert;
    }
    // The keys and states of the character's held quests, in load order.
    std::vector<QuestProgressRow> Held(std::int32_t character)
    {
        QuestBuffer buffer;
        buffer.As<sCharacterLoadRecord>().characterIdx = character;
        EXPECT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_QUEST_SELECT>(buffer)));
        const std::uint32_t count = buffer.As<sCharacterLoadRecord>().count;
        // The length must match the count exactly: for two quests it is QUEST_SELECT_LENGTH plus
        // two rows.
        EXPECT_EQ(mOffset, QUEST_SELECT_LENGTH + count * sizeof(QuestProgressRow));
        std::vector<QuestProgressRow> rows;
        for (std::uint32_t i = 0; i < count; ++i)
            rows.push_back(buffer.RowAt<QuestProgressRow>(i));
        return rows;
    }
    sQuestCompleteRecord Complete(std::int32_t key, std::vector<TB_INVENTORY> items = {})
    {
        QuestBuffer buffer;
        auto& complete = buffer.As<sQuestCompleteRecord>();
        complete.questKey = key;
        complete.characterIdx = mCharacter;
        complete.result = -1;
        complete.itemCount = static_cast<std::uint32_t>(items.size());
        std::copy(items.begin(), items.end(), complete.items);
        // Only the call itself has to succeed; a refusal such as completing twice arrives in the
        // result, which the caller checks.
        EXPECT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_QUEST_COMPLETE>(buffer)));
        return complete;
    }

    cTestConnection mGame{"NYRA_GAMEDB"};
    std::uint32_t mOffset = 0;
    std::int32_t mSeed = 0;
    std::int32_t mCharacters = 0;
    // The character that Take, Complete, Stack and Money act on; a test swaps it for a while to
    // act as someone else.
    std::int32_t mCharacter = 0;
    std::int32_t mQuest = 0;
};
} // namespace

TEST_F(SQLQuestRequests, TakingAQuestTakesItsCostStoresItsItemsAndLoadsIt)
{
    const std::int32_t stack = Stack(mSeed, 40, 4);
    // Negative money is the cost, so 1000 - 300 leaves 700. One row makes a new stack of 2 and the
    // other adds 3 to the 4 units already in slot 40.
    const sQuestInsertRecord taken =
        Take(mQuest, -300, {QuestItem(0, mSeed + 1, 133, 2), QuestItem(stack, mSeed, 40, 3)});
    ASSERT_EQ(taken.result, 0);
    EXPECT_GT(taken.quest.questKey, 0);
    EXPECT_EQ(taken.quest.questIdx, mQuest);
    EXPECT_EQ(taken.quest.progress, 0x0100);
    EXPECT_EQ(taken.quest.timeValue, 60'000);
    EXPECT_EQ(Money(), 700);
    // Each item row comes back as stored: the new stack with its idx, the old one with its whole count.
    EXPECT_GT(taken.items[0].idx, 0);
    EXPECT_EQ(taken.items[0].itemId, mSeed + 1);
    EXPECT_EQ(taken.items[0].slot, 133);
    EXPECT_EQ(taken.items[0].count, 2);
    EXPECT_EQ(Units(taken.items[0].idx), 2);
    EXPECT_EQ(taken.items[1].count, 7);
    EXPECT_EQ(Units(stack), 7);

    const std::vector<QuestProgressRow> held = Held(mCharacter);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].questKey, taken.quest.questKey);
    EXPECT_EQ(held[0].questIdx, mQuest);
    EXPECT_EQ(held[0].progress, 0x0100);
    EXPECT_EQ(held[0].timeValue, 60'000);
    EXPECT_EQ(held[0].state, 0);
}

TEST_F(SQLQuestRequests, ARefusedQuestMovesNeitherMoneyNorItems)
{
    // Makes mQuest a held quest, which the first refusal below depends on.
    ASSERT_EQ(Take(mQuest).result, 0);
    const std::int64_t rows = Query("SELECT COUNT(*) FROM TB_INVENTORY WHERE character_idx = " + Id());
    struct Case
    {
        const char* what;
        std::int32_t quest;
        std::int32_t money;
        std::int32_t result;
    };
    // The second case asks for 1001 out of a purse of 1000, one more than there is.
    for (const Case& c : {Case{"held already", mQuest, 0, 3}, Case{"purse short", mQuest + 1, -1001, 10}})
    {
        const sQuestInsertRecord refused = Take(c.quest, c.money, {QuestItem(0, mSeed, 134, 1)});
        EXPECT_EQ(refused.result, c.result) << c.what;
        // Had the item step run, the new stack's key would stand here; 0 shows the refusal came
        // before it.
        EXPECT_EQ(refused.items[0].idx, 0) << c.what;
    }
    EXPECT_EQ(Money(), 1000);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_INVENTORY WHERE character_idx = " + Id()), rows);

    // Starts at 1 because mQuest already fills the first place, so this loop fills exactly the
    // rest and the next quest is refused with 6.
    for (std::int32_t i = 1; i < static_cast<std::int32_t>(QUEST_SLOTS); ++i)
        ASSERT_EQ(Take(mQuest + i).result, 0);
    EXPECT_EQ(Take(mQuest + 100).result, 6);
    EXPECT_EQ(Held(mCharacter).size(), QUEST_SLOTS);
}

TEST_F(SQLQuestRequests, AFailingItemStepUndoesTheQuestAndItsCost)
{
    SQLRETURN result = SQL_SUCCESS;
    // The second row names a stack the character does not have.
    Take(mQuest, -100, {QuestItem(0, mSeed, 133, 1), QuestItem(0x7FFFFFF0, mSeed, 40, 1)}, &result);
    EXPECT_FALSE(SQL_SUCCEEDED(result));
    EXPECT_EQ(Money(), 1000);
    EXPECT_TRUE(Held(mCharacter).empty());
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_INVENTORY WHERE character_idx = " + Id()), 0);
}

TEST_F(SQLQuestRequests, AnItemCountPastTheRecordIsRefusedBeforeAnyCall)
{
    struct Case
    {
        std::uint32_t code;
        std::uint32_t count;
        std::uint32_t length;
    };
    // The first and last cases go one past the row limit. The middle one has an allowed count of
    // 2, but its length covers a single item row, so the count has to be held against the length
    // too.
    const Case cases[] = {
        {SQL_GAME_PROCESS_QUEST_INSERT, QUEST_ITEM_ROWS + 1, SQLRecordOf<SQL_GAME_PROCESS_QUEST_INSERT>::length},
        {SQL_GAME_PROCESS_QUEST_INSERT, 2, offsetof(sQuestInsertRecord, items) + sizeof(TB_INVENTORY)},
        {SQL_GAME_PROCESS_QUEST_REWARD, QUEST_REWARD_ITEM_ROWS + 1, sizeof(sQuestRewardRecord)},
    };
    for (const Case& c : cases)
    {
        QuestBuffer buffer;
        if (c.code == SQL_GAME_PROCESS_QUEST_INSERT)
        {
            auto& insert = buffer.As<sQuestInsertRecord>();
            insert.characterIdx = mCharacter;
            insert.questIdx = mQuest;
            insert.itemCount = c.count;
            // Every row that exists is filled with a usable item, so that bad item data cannot be
            // the reason for the refusal.
            for (std::uint32_t i = 0; i < QUEST_ITEM_ROWS; ++i)
                insert.items[i] = QuestItem(0, mSeed, static_cast<std::int16_t>(33 + i), 1);
        }
        else
        {
            auto& reward = buffer.As<sQuestRewardRecord>();
            reward.characterIdx = mCharacter;
            reward.itemCount = c.count;
        }
        EXPECT_EQ(Run(c.code, buffer, c.length), SQL_ERROR) << c.count;
    }
    EXPECT_TRUE(Held(mCharacter).empty());
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_INVENTORY WHERE character_idx = " + Id()), 0);
}

TEST_F(SQLQuestRequests, TakingAQuestByItemUsesTheItemUp)
{
    const std::int32_t used = Stack(mSeed, 50, 1);
    QuestBuffer buffer;
    auto& insert = buffer.As<sQuestInsertRecord>();
    insert.characterIdx = mCharacter;
    insert.questIdx = mQuest;
    insert.itemCount = 1;
    // Taking the only unit empties the stack: the row is deleted, yet the answer keeps its idx,
    // with count 0 and useMark 1.
    insert.items[0] = QuestItem(used, mSeed, 50, -1);
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_QUEST_INSERTBYITEM>(buffer)));
    EXPECT_EQ(insert.result, 0);
    EXPECT_EQ(insert.items[0].idx, used);
    EXPECT_EQ(insert.items[0].count, 0);
    EXPECT_EQ(insert.items[0].useMark, 1);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_INVENTORY WHERE inventory_idx = " + std::to_string(used)), 0);
    EXPECT_EQ(Held(mCharacter).size(), 1u);
}

TEST_F(SQLQuestRequests, SavingProgressWritesOnlyTheCharactersQuestsInProgress)
{
    const std::int32_t mine = Take(mQuest).quest.questKey;
    std::int32_t other = NewCharacter(0);
    // Take works for mCharacter, so the two are exchanged for one call and back again; afterwards
    // other once more holds the second character.
    std::swap(mCharacter, other);
    const std::int32_t theirs = Take(mQuest).quest.questKey;
    std::swap(mCharacter, other);

    QuestBuffer buffer;
    auto& update = buffer.As<sQuestUpdateRecord>();
    update.characterIdx = mCharacter;
    update.count = 2;
    update.quests[0] = {mine, mQuest, 0x0302, 0, 1234, 0, -1};
    // Sends another character's quest key under this character. It is turned down in its own
    // saveResult, while the call succeeds and the first row is saved.
    update.quests[1] = {theirs, mQuest, 0x0505, 0, 1, 0, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_QUEST_UPDATE>(buffer)));
    EXPECT_EQ(update.quests[0].saveResult, 0);
    EXPECT_EQ(update.quests[1].saveResult, 1);
    const std::vector<QuestProgressRow> held = Held(mCharacter);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].progress, 0x0302);
    EXPECT_EQ(held[0].timeValue, 1234);
    // Still the progress Take gave it, not the 0x0505 that was sent.
    EXPECT_EQ(Held(other)[0].progress, 0x0100);

    // Nothing to save is a success; a completed quest is no longer saved.
    update.count = 0;
    EXPECT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_QUEST_UPDATE>(buffer)));
    ASSERT_EQ(Complete(mine).result, 0);
    // The first row still lies in the buffer with saveResult 0 from the earlier save, so the 1
    // below was written by this call.
    update.count = 1;
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_QUEST_UPDATE>(buffer)));
    EXPECT_EQ(update.quests[0].saveResult, 1);
}

TEST_F(SQLQuestRequests, GivingUpTakesTheQuestsItemsOnce)
{
    const std::int32_t key = Take(mQuest).quest.questKey;
    const std::int32_t stack = Stack(mSeed, 140, 5);
    // Sends the same removal twice, under two codes. The first takes 2 of the 5 units; the second
    // finds no quest and must leave the 3 alone.
    for (const std::uint32_t code : {SQL_GAME_PROCESS_QUEST_DELETE, SQL_GAME_PROCESS_QUEST_DELETEAUTO})
    {
        QuestBuffer buffer;
        auto& remove = buffer.As<sQuestDeleteRecord>();
        remove.questKey = key;
        remove.characterIdx = mCharacter;
        remove.result = -1;
        remove.itemCount = 1;
        remove.items[0] = QuestItem(stack, mSeed, 140, -2);
        ASSERT_TRUE(SQL_SUCCEEDED(Run(code, buffer, sizeof(sQuestDeleteRecord))));
        if (code == SQL_GAME_PROCESS_QUEST_DELETE)
        {
            EXPECT_EQ(remove.result, 0);
            EXPECT_EQ(remove.items[0].count, 3);
        }
        else // the quest is gone: nothing more is taken
            EXPECT_EQ(remove.result, 1);
    }
    EXPECT_EQ(Units(stack), 3);
    EXPECT_TRUE(Held(mCharacter).empty());
}

TEST_F(SQLQuestRequests, CompletingAndRewardingEndTheQuest)
{
    const std::int32_t key = Take(mQuest).quest.questKey;
    const std::int32_t handed = Stack(mSeed, 141, 2);

    // A reward before the completion is no reward.
    QuestBuffer early;
    early.As<sQuestRewardRecord>() = {};
    early.As<sQuestRewardRecord>().questKey = key;
    early.As<sQuestRewardRecord>().characterIdx = mCharacter;
    // Here the call itself fails, where Complete reports its refusals through a result.
    EXPECT_FALSE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_QUEST_REWARD>(early)));

    const sQuestCompleteRecord done = Complete(key, {QuestItem(handed, mSeed, 141, -2)});
    EXPECT_EQ(done.result, 0);
    EXPECT_EQ(done.questKey, key);
    EXPECT_EQ(done.state, 2);
    EXPECT_EQ(done.items[0].count, 0);
    EXPECT_EQ(done.items[0].useMark, 1);
    EXPECT_EQ(Units(handed), 0);
    // A quest completed before gives 7 and a key that does not exist gives 2, so the two refusals
    // can be told apart.
    EXPECT_EQ(Complete(key).result, 7);
    EXPECT_EQ(Complete(0x7FFFFFF0).result, 2);
    // A completed quest stays in the held list with state 2 until its reward removes it.
    ASSERT_EQ(Held(mCharacter).at(0).state, 2);

    // The reward's job has two default skills (a job of this run only).
    const std::int32_t job = mSeed;
    for (const int skill : {7001, 7002})
        Exec("INSERT INTO TB_DEFAULT_SKILL (job_class, skill_idx, slot, job_idx) "
             "VALUES (0, " +
             std::to_string(skill) + ", 0, " + std::to_string(job) + ")");
    QuestBuffer buffer;
    auto& reward = buffer.As<sQuestRewardRecord>();
    reward.questKey = key;
    reward.characterIdx = mCharacter;
    reward.validUntil = {2099, 1, 2, 3, 4, 5, 0};
    reward.money = 500;
    reward.job = job;
    reward.skillPoints = 3;
    reward.title = mSeed;
    reward.itemCount = 1;
    reward.items[0] = QuestItem(0, mSeed + 2, 60, 4);
    // The return code is kept and checked only after the delete below, since a failed assertion
    // would leave the test with the default skills still in the table.
    const SQLRETURN rewarded = Run<SQL_GAME_PROCESS_QUEST_REWARD>(buffer);
    Exec("DELETE FROM TB_DEFAULT_SKILL WHERE job_idx = " + std::to_string(job));
    ASSERT_TRUE(SQL_SUCCEEDED(rewarded));
    ASSERT_EQ(reward.skillCount, 2);
    // The skill rows follow the reward record, not a load record, so RowAt would read from the
    // wrong offset.
    const auto* skills = reinterpret_cast<const QuestSkillRow*>(buffer.bytes.get() + sizeof(sQuestRewardRecord));
    EXPECT_EQ(skills[0].skillIdx, 7001);
    EXPECT_EQ(skills[1].skillIdx, 7002);
    EXPECT_EQ(mOffset, sizeof(sQuestRewardRecord) + 2 * sizeof(QuestSkillRow));
    EXPECT_GT(reward.items[0].idx, 0);
    EXPECT_EQ(Units(reward.items[0].idx), 4);
    // The 1000 at the start plus the reward's 500; taking the quest cost nothing.
    EXPECT_EQ(Money(), 1500);
    EXPECT_EQ(Query("SELECT job FROM TB_CHARACTER WHERE character_idx = " + Id()), job);
    EXPECT_EQ(Query("SELECT skill_point FROM TB_CHARACTER WHERE character_idx = " + Id()), 3);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM TB_CHARACTER_SKILL WHERE character_idx = " + Id()), 2);
    EXPECT_TRUE(Held(mCharacter).empty());
    // The buffer is sent again as it stands; with the quest gone the call fails, so money and
    // items are not given twice.
    EXPECT_FALSE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_QUEST_REWARD>(buffer))); // rewarded once

    // A second quest rewarded without a waiting time, nor job, nor title.
    const std::int32_t second = Take(mQuest + 1).quest.questKey;
    ASSERT_EQ(Complete(second).result, 0);
    QuestBuffer plain;
    plain.As<sQuestRewardRecord>().questKey = second;
    plain.As<sQuestRewardRecord>().characterIdx = mCharacter;
    // Everything but the two keys is zero, so the reward only ends the quest. It then appears in
    // the ended list but not in the waiting list.
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_QUEST_REWARD>(plain)));
    EXPECT_EQ(plain.As<sQuestRewardRecord>().skillCount, 0);

    QuestBuffer ended;
    ended.As<sCharacterLoadRecord>().characterIdx = mCharacter;
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_QUEST_ENDLISTSELECT>(ended)));
    // Both rewarded quests are listed as ended, whereas the waiting list below has only the one
    // that was given a validUntil.
    ASSERT_EQ(ended.As<sCharacterLoadRecord>().count, 2u);
    EXPECT_EQ(ended.RowAt<QuestEndRow>(0).questIdx, mQuest);
    EXPECT_EQ(ended.RowAt<QuestEndRow>(1).questIdx, mQuest + 1);

    QuestBuffer waiting;
    waiting.As<sCharacterLoadRecord>().characterIdx = mCharacter;
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_QUEST_VALIDLISTSELECT>(waiting)));
    ASSERT_EQ(waiting.As<sCharacterLoadRecord>().count, 1u);
    const QuestValidRow& valid = waiting.RowAt<QuestValidRow>(0);
    EXPECT_EQ(valid.questIdx, mQuest);
    EXPECT_TRUE(valid.validUntil.year == 2099 && valid.validUntil.month == 1 && valid.validUntil.day == 2 &&
                valid.validUntil.hour == 3 && valid.validUntil.minute == 4 && valid.validUntil.second == 5);

    QuestBuffer titles;
    titles.As<sCharacterLoadRecord>().characterIdx = mCharacter;
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_TITLE_SELECT>(titles)));
    // The title came with the first reward; no separate title request was made.
    ASSERT_EQ(titles.As<sCharacterLoadRecord>().count, 1u);
    EXPECT_EQ(titles.RowAt<TitleRow>(0).titleIdx, mSeed);
}

TEST_F(SQLQuestRequests, AWaitingTimeThatHasPassedLeavesTheList)
{
    // Both times are reckoned by the database's clock, so the test does not depend on the clock of
    // the machine it runs on.
    Exec("INSERT INTO TB_QUEST_VALID (character_idx, quest_idx, valid_until) "
         "VALUES (" +
         Id() + ", " + std::to_string(mQuest) + ", NOW() - INTERVAL 1 SECOND), (" + Id() + ", " +
         std::to_string(mQuest + 1) + ", NOW() + INTERVAL 1 DAY)");
    QuestBuffer waiting;
    waiting.As<sCharacterLoadRecord>().characterIdx = mCharacter;
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_QUEST_VALIDLISTSELECT>(waiting)));
    ASSERT_EQ(waiting.As<sCharacterLoadRecord>().count, 1u);
    EXPECT_EQ(waiting.RowAt<QuestValidRow>(0).questIdx, mQuest + 1);
    EXPECT_EQ(mOffset, sizeof(sCharacterLoadRecord) + sizeof(QuestValidRow));
}

TEST_F(SQLQuestRequests, RemovingAStaleQuestRemovesThatRowOnly)
{
    const std::int32_t stale = Take(mQuest).quest.questKey;
    const std::int32_t kept = Take(mQuest + 1).quest.questKey;
    const std::int32_t stranger = NewCharacter(0);

    QuestBuffer buffer;
    auto& remove = buffer.As<sQuestRemoveRecord>();
    remove = {stale, stranger}; // another character's key removes nothing
    // A key that matches no row of the given character makes the call fail, so removing nothing is
    // never reported as success.
    EXPECT_FALSE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_QUEST_REMOVE>(buffer)));
    EXPECT_EQ(Held(mCharacter).size(), 2u);

    remove = {stale, mCharacter};
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_QUEST_REMOVE>(buffer)));
    const std::vector<QuestProgressRow> held = Held(mCharacter);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].questKey, kept);
    EXPECT_FALSE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_QUEST_REMOVE>(buffer))); // gone already
}

TEST_F(SQLQuestRequests, TitlesAreOwnedOnceAndLoadTitleFirst)
{
    // mSeed + 2 is sent twice and both calls must succeed, yet only two titles load. It also comes
    // before mSeed + 1, so the load order checked below is not the order of insertion.
    for (const std::int32_t title : {mSeed + 2, mSeed + 1, mSeed + 2})
    {
        QuestBuffer buffer;
        buffer.As<sTitleInsertRecord>() = {mCharacter, title, title == mSeed + 1 ? std::int8_t{5} : std::int8_t{0}, {}};
        ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_TITLE_INSERT>(buffer)));
    }
    QuestBuffer none;
    none.As<sTitleInsertRecord>() = {mCharacter, 0, 0, {}};
    // Title 0 is refused as a failed call, unlike a title already owned.
    EXPECT_FALSE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_TITLE_INSERT>(none)));

    QuestBuffer titles;
    titles.As<sCharacterLoadRecord>().characterIdx = mCharacter;
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_TITLE_SELECT>(titles)));
    ASSERT_EQ(titles.As<sCharacterLoadRecord>().count, 2u);
    EXPECT_EQ(titles.RowAt<TitleRow>(0).titleIdx, mSeed + 1);
    EXPECT_EQ(titles.RowAt<TitleRow>(0).value, 5);
    EXPECT_EQ(titles.RowAt<TitleRow>(1).titleIdx, mSeed + 2);
    EXPECT_EQ(mOffset, TITLE_SELECT_LENGTH + 2 * sizeof(TitleRow));
}

TEST_F(SQLQuestRequests, RowsPastTheRequestBufferAreLeftUnread)
{
    // Whole rows that fit behind the load record, rounded down: a buffer of 1000 bytes with an
    // 8-byte record and 12-byte rows would give 992 / 12 = 82.
    constexpr std::uint32_t fit = (SQL_REQUEST_BUFFER - sizeof(sCharacterLoadRecord)) / sizeof(TitleRow);
    // Joins ten digits four times to count from 0 to 9999 and keeps the values below fit + 10,
    // giving titles 1 to fit + 10, ten more than the buffer takes. The count needs fit + 10 to be
    // at most 10000.
    Exec("INSERT INTO TB_CHARACTER_TITLE (character_idx, title_idx) WITH d(i) AS "
         "(SELECT 0 UNION ALL SELECT 1 UNION "
         "ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 5 "
         "UNION ALL SELECT 6 UNION ALL SELECT 7 "
         "UNION ALL SELECT 8 UNION ALL SELECT 9) SELECT " +
         Id() +
         ", 1 + a.i + 10 * b.i + 100 * c.i + 1000 * e.i "
         "FROM d a, d b, d c, d e WHERE a.i + 10 * b.i + 100 * c.i + 1000 * e.i "
         "< " +
         std::to_string(fit + 10));
    QuestBuffer titles;
    titles.As<sCharacterLoadRecord>().characterIdx = mCharacter;
    ASSERT_TRUE(SQL_SUCCEEDED(Run<SQL_GAME_PROCESS_TITLE_SELECT>(titles)));
    EXPECT_EQ(titles.As<sCharacterLoadRecord>().count, fit);
    // The call succeeds although rows were left over, so this flag is what tells a cut list from a
    // complete one.
    EXPECT_TRUE(mGame.Statement().RowsStopped());
    // Titles start at 1 and load in ascending order, so the last row that fits, at index fit - 1,
    // carries title fit.
    EXPECT_EQ(titles.RowAt<TitleRow>(fit - 1).titleIdx, static_cast<std::int32_t>(fit));
    // The fixture has no TearDown, so this large set of rows is removed here.
    Exec("DELETE FROM TB_CHARACTER_TITLE WHERE character_idx = " + Id());
}
