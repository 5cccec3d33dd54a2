// A character's quest flow without a game process: the refusals of taking, completing and rewarding a quest, what
// the requests that pass post, and the answers' bounds (a full list, rows beyond the record).
#include "GameSrv/player/PlayerQuestFlow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/QuestManager.h"
#include "GameSrv/data/QuestScript.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/player/tests/PlayerTestKit.h"
#include "common/FileSystem.h"
#include "common/Timer.h"

namespace
{
// Quests are written as script text into a temporary folder, loaded through cQuestScript and
// cQuestManager, and then taken, completed and rewarded through cQuestFlow for one player. A
// request goes out in two steps: a Save call checks it and posts a record to a recording port, and
// the test hands a copy of that record back as the database's answer. Player state, such as the
// purse and the quest slots, changes with the answer and not with the post. Refusals are run from
// tables whose cases set up the player again.
std::string Quest(unsigned index, const std::string& body = "")
{
    // The fixed lines are the same for each quest, so two quests differ only in their index and
    // body. An empty body just leaves a blank line before the closing brace.
    return "quest " + std::to_string(index) + "\n{\n description 1 2\n takenpc 5\n duty { hunt 7 1 }\n" + body +
           "\n}\n";
}

class QuestFlowTest : public PlayerTest
{
public:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so what it provides is there for
        // the whole life of this one.
        PlayerTest::SetUp();
        mPrevious = std::filesystem::current_path();
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array, and mRoot may take the name only after the call.
        char pattern[] = "/tmp/nyra_questflow_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        mRoot = pattern;
        const std::filesystem::path resource = mRoot / "Script" / "Resource";
        std::filesystem::create_directories(resource);
        // Neither Init below is given a path, so the quest files are found relative to the working
        // directory.
        std::filesystem::current_path(mRoot);
        // Each stream is a temporary that flushes and closes at the end of its statement, so the
        // files are complete before Init reads them.
        std::ofstream(resource / "List_Quest.txt") << "questlist\n{\n \"Quests.txt\"\n}\n";
        std::ofstream(resource / "NpcQuestList.txt") << "";
        // Each body serves one rule: quest 2 costs 500, quest 3 is timed, 4 and 5 share a group, 7
        // offers one of two items, and 10 gives the same item in two separate entries where 11
        // gives two in one.
        std::ofstream(resource / "Quests.txt")
            << Quest(1) + Quest(2, "limit { takemoney 500 }") + Quest(3, "limit { timetype 1 time 10 }") +
                   Quest(4, "group 9") + Quest(5, "group 9") + Quest(6, "trigger TE_LEVEL ( 50 60 )") +
                   Quest(7, "selectcount 1 select { item 9001 1 item 9002 1 } default { money 100 }") +
                   Quest(8, "default { money 2000000000 }") + Quest(9, "end { takeitem 9001 1 }") +
                   Quest(10, "limit { giveitem 9003 1 giveitem 9003 1 }") + Quest(11, "default { item 9003 2 }");
        // The script is loaded first, and a failure there skips the quest load. A failed assertion
        // in SetUp also keeps the test body from running.
        ASSERT_TRUE(mScript.Init() && mQuests.Init()) << mQuests.GetLoadError();
        player.Init(41, 7, 1000, 0, "account");
        // The handle is the 41 that the tests pass to SentTo when they look for replies.
        player.SetConnectionHandle(41);
    }
    void TearDown() override
    {
        // The old directory is restored before the removal, so the process is not left standing in
        // a deleted folder when the next test asks for its current path.
        std::filesystem::current_path(mPrevious);
        std::filesystem::remove_all(mRoot);
        PlayerTest::TearDown();
    }

    // A held quest in slot `slot`.
    QuestProgressRow& Hold(std::uint32_t slot, std::uint32_t quest, std::int8_t state = 0)
    {
        QuestProgressRow& row = player.Quests().Slot(slot);
        // Clearing the row first keeps values of an earlier case from leaking into this one.
        row = {};
        // The key follows from the slot, so slot 0 holds key 100, which the reward test expects to
        // find in its post.
        row.questKey = static_cast<std::int32_t>(100 + slot);
        row.questIdx = static_cast<std::int32_t>(quest);
        row.state = state;
        row.startTick = now;
        // The limit in milliseconds, counted from startTick.
        row.timeValue = 10'000;
        return row;
    }

    // Members are built in this order and destroyed in reverse, so the file system and timer
    // outlive the script and quest managers.
    cFileSystem mFileSystem;
    cTimer mTimer; // the waits' times are read against it
    std::filesystem::path mRoot;
    std::filesystem::path mPrevious;
    cQuestScript mScript;
    cQuestManager mQuests;
    cPlayer player;
    cRecordingPort posts;
};

TEST_F(QuestFlowTest, TakingAQuestIsRefusedWithItsCode)
{
    struct Case
    {
        const char* name;
        std::uint32_t quest;
        // May be empty; the loop tests it before calling, since calling an empty std::function
        // throws.
        std::function<void(QuestFlowTest&)> before;
        std::uint32_t code;
    } cases[] = {
        {"unknown quest", 99, {}, 1},
        {"a challenge ended", 1, [](QuestFlowTest& t) { t.player.Quests().CbQuestEndListSelect(1); }, 4},
        {"waiting for its time", 1,
         [](QuestFlowTest& t) { t.player.Quests().CbQuestValidListSelect(1, {2999, 1, 1, 0, 0, 0, 0}); }, 9},
        {"twenty held", 1,
         [](QuestFlowTest& t) {
             // The slots are filled with quest 3 and not quest 1, so the refusal comes from the
             // full list and not from the quest being held already.
             for (std::uint32_t i = 0; i < QUEST_SLOTS; ++i)
                 t.Hold(i, 3);
         },
         6},
        {"held already", 1, [](QuestFlowTest& t) { t.Hold(0, 1); }, 3},
        {"its group held", 5, [](QuestFlowTest& t) { t.Hold(0, 4); }, 3},
        {"its cost not in the purse", 2, {}, 10},
        {"the acceptance check's code", 6, {}, QUEST_ACCEPT_LEVEL},
        {"accepted", 1, {}, 0},
    };
    for (const Case& c : cases)
    {
        // Reset also has to drop the ended and waiting entries: the first cases add quest 1 to
        // both, yet the last case expects it to be accepted.
        player.Quests().Reset();
        // A purse of 100 is below the 500 of quest 2, which gives code 10; quest 1 has no cost and
        // passes.
        player.Init(41, 7, 100, 0, "account");
        if (c.before)
            c.before(*this);
        EXPECT_EQ(cQuestFlow(player).CanAddQuest(true, c.quest, 0), c.code) << c.name;
    }
    // At an NPC, an NPC that is not in the world refuses.
    EXPECT_EQ(cQuestFlow(player).CanAddQuest(false, 1, 1001), 1u);
}

TEST_F(QuestFlowTest, ATakingPostsTheQuestAndItsCostAndAFullListIsNoSuccess)
{
    player.Init(41, 7, 1000, 0, "account");
    cQuestFlow flow(player);
    ASSERT_EQ(flow.SaveQuestInsert(posts, 2, false, 0), 0u);
    const auto posted = posts.Last<SQL_GAME_PROCESS_QUEST_INSERT>();
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->questIdx, 2);
    // The money is a signed change, so a cost of 500 travels as -500.
    EXPECT_EQ(posted->money, -500);
    EXPECT_EQ(posted->itemCount, 0u);
    EXPECT_EQ(player.GetMoney(), 1000u); // the cost leaves with the answer
    // Memory and database disagree: the database took it, but every slot is in use here.
    for (std::uint32_t i = 0; i < QUEST_SLOTS; ++i)
        Hold(i, 3);
    // The answer is the posted record with its result and the stored quest row filled in.
    sQuestInsertRecord answer = *posted;
    answer.result = 0;
    answer.quest.questKey = 500;
    answer.quest.questIdx = 2;
    sends.sent.clear();
    // A full list is reported to the client but is not treated as a fault of the answer.
    EXPECT_FALSE(flow.Inserted(answer, 0, false, now).fault);
    const auto replies = SentTo(41, NM_NPC, NM_NPC_QUEST_ADD_RESULT);
    ASSERT_EQ(replies.size(), 1u);
    MsgNpcQuestAdded reply{};
    std::memcpy(&reply, replies.front().data(), sizeof(reply));
    EXPECT_EQ(reply.result, static_cast<std::uint32_t>(eQuestAddResult::Full));
    // The cost is taken although no slot was free: 1000 - 500 = 500, which keeps the purse in line
    // with what the database stored.
    EXPECT_EQ(player.GetMoney(), 500u);
}

TEST_F(QuestFlowTest, APostThatDoesNotGoLeavesNothingInFlight)
{
    posts.go = false;
    cQuestFlow flow(player);
    EXPECT_EQ(flow.SaveQuestInsert(posts, 1, false, 0), static_cast<std::uint32_t>(eQuestAddResult::Refused));
    // State 2 is a completed quest; in state 0 the reward would be refused as NotCompleted before
    // reaching the post.
    Hold(0, 1, 2);
    EXPECT_EQ(flow.SaveQuestReward(posts, 0, 1, {}), eQuestRewardResult::Refused);
    EXPECT_TRUE(posts.posted.empty());
}

TEST_F(QuestFlowTest, TwoQuestRequestsInFlightAreAnsweredEachOnItsOwn)
{
    cQuestFlow flow(player);
    Hold(0, 1);
    ASSERT_EQ(flow.SaveQuestComplete(posts, 0, 1, now), eQuestCompleteResult::Done);
    ASSERT_EQ(flow.SaveQuestInsert(posts, 3, false, 0), 0u);
    // The insert was posted second but is answered first, so each answer must be matched by its
    // own content and not by the order of the requests.
    sQuestInsertRecord taken = *posts.Last<SQL_GAME_PROCESS_QUEST_INSERT>();
    taken.quest.questKey = 200;
    taken.quest.questIdx = 3;
    EXPECT_FALSE(flow.Inserted(taken, 0, false, now).fault);
    sQuestCompleteRecord completed = *posts.Last<SQL_GAME_PROCESS_QUEST_COMPLETE>();
    completed.state = 2;
    EXPECT_FALSE(flow.Completed(completed, 0).fault);
    EXPECT_EQ(player.Quests().Slot(0).state, 2);
    // The new quest goes to slot 1 because slot 0 is still held by the quest awaiting its
    // completion.
    EXPECT_EQ(player.Quests().Slot(1).questKey, 200);
    EXPECT_EQ(SentTo(41, NM_NPC, NM_NPC_QUEST_ADD_RESULT).size(), 1u);
    EXPECT_EQ(SentTo(41, NM_NPC, NM_NPC_QUEST_COMPLETE_RESULT).size(), 1u);
}

TEST_F(QuestFlowTest, ACompletionIsRefusedWithItsCode)
{
    struct Case
    {
        const char* name;
        std::uint32_t quest;
        std::int8_t state;
        std::uint32_t elapsed; // since the quest's time began; its limit is 10,000 ms
        eQuestCompleteResult code;
    } cases[] = {
        {"timed, 1 ms after its limit", 3, 0, 10'001, eQuestCompleteResult::TimeOver},
        {"timed, at its limit", 3, 0, 10'000, eQuestCompleteResult::Done},
        {"completed again", 1, 2, 0, eQuestCompleteResult::Completed},
        {"ended otherwise", 1, 3, 0, eQuestCompleteResult::NotHeld},
        {"its items not held", 9, 0, 0, eQuestCompleteResult::MissingItems},
        {"unknown quest", 99, 0, 0, eQuestCompleteResult::NotHeld},
    };
    for (const Case& c : cases)
    {
        player.Quests().Reset();
        Hold(0, c.quest, c.state);
        // The limit itself still counts as in time: 10,000 ms gives Done and 10,001 ms gives
        // TimeOver.
        EXPECT_EQ(cQuestFlow(player).SaveQuestComplete(posts, 0, c.quest, now + c.elapsed), c.code) << c.name;
    }
    // QUEST_SLOTS is one past the last slot, so the index has to be refused before a row is read.
    EXPECT_EQ(cQuestFlow(player).SaveQuestComplete(posts, QUEST_SLOTS, 1, now), eQuestCompleteResult::NotHeld);
}

TEST_F(QuestFlowTest, ARewardIsRefusedWithItsCode)
{
    using Choices = std::vector<QuestRewardChoice>;
    struct Case
    {
        const char* name;
        std::uint32_t quest;
        std::int8_t state;
        Choices choices;
        // Money held before the reward. For quest 8 the sum would be 1,500,000,000 + 2,000,000,000
        // = 3,500,000,000, which is over the cap.
        std::uint32_t purse;
        eQuestRewardResult code;
    } cases[] = {
        {"before its completion", 1, 0, {}, 0, eQuestRewardResult::NotCompleted},
        {"one choice asked, two given", 7, 2, {{QUEST_CHOICE_ITEM, 9001}, {QUEST_CHOICE_ITEM, 9002}}, 0,
         eQuestRewardResult::BadChoices},
        {"three choices", 1, 2, {{0, 1}, {0, 2}, {0, 3}}, 0, eQuestRewardResult::Refused},
        {"money over the purse's cap", 8, 2, {}, 1'500'000'000, eQuestRewardResult::PurseFull},
        {"rewarded", 1, 2, {}, 0, eQuestRewardResult::Done},
    };
    for (const Case& c : cases)
    {
        player.Init(41, 7, c.purse, 0, "account");
        player.Quests().Reset();
        Hold(0, c.quest, c.state);
        EXPECT_EQ(cQuestFlow(player).SaveQuestReward(posts, 0, c.quest, c.choices), c.code) << c.name;
    }
    const auto posted = posts.Last<SQL_GAME_PROCESS_QUEST_REWARD>();
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->questKey, 100);
    // Only the last case passes its checks, so a single post shows that the refused ones sent
    // nothing.
    EXPECT_EQ(posts.All<SQL_GAME_PROCESS_QUEST_REWARD>().size(), 1u);
}

TEST_F(QuestFlowTest, AnAnswerReadsNoRowBeyondItsRecord)
{
    sQuestDeleteRecord record{};
    // The count comes with the record and may exceed its array; HeldRows cuts it to
    // QUEST_ITEM_ROWS.
    record.itemCount = 100'000;
    EXPECT_EQ(HeldRows(record).size(), QUEST_ITEM_ROWS);
    record.itemCount = 2;
    EXPECT_EQ(HeldRows(record).size(), 2u);
}

TEST_F(QuestFlowTest, TheLoadKeepsKnownQuestsAndNamesTheStaleRows)
{
    QuestProgressRow rows[3]{};
    rows[0] = {11, 1, 0, 0, 0, 0, 0};
    rows[1] = {12, 99, 0, 0, 0, 0, 0};
    rows[2] = {13, 3, 0, 0, 5'000, 0, 0};
    const std::vector<std::int32_t> stale = cQuestFlow(player).LoadSlots(rows, false, now);
    // Stale rows are named by their key, 12, and not by the unknown quest index, 99.
    EXPECT_EQ(stale, (std::vector<std::int32_t>{12}));
    EXPECT_EQ(player.Quests().CountSlots(), 2u);
    // The skipped row leaves no gap: the third row lands in slot 1.
    EXPECT_EQ(player.Quests().Slot(1).questIdx, 3);
    EXPECT_EQ(player.Quests().Slot(1).startTick, now); // a timed quest counts from the load
}
} // namespace

TEST_F(QuestFlowTest, StartItemsAndRewardsPastThePossessionLimitAreRefusedAfterTheRoom)
{
    // Item 9003: stacks of 10, at most three held.
    cItemManager items;
    // Room for one definition is allocated before it is inserted.
    ASSERT_TRUE(items.AllocItemDefine(1));
    ItemDefineRow row{};
    row.mIdx = 1;
    row.mItemId = 9003;
    row.mType = 3;
    row.mStackLimit = 10;
    row.mValue175 = 3;
    ASSERT_TRUE(items.InsertItemDefine(row));
    const struct
    {
        const char* name;
        std::int16_t held; // in the warehouse
        bool bagFull;
        // Both entries have to be added up before the check: with two held, each alone gives 2 + 1
        // = 3 and would pass, while together they give 4.
        std::uint32_t insert; // quest 10 gives one and one more
        eQuestRewardResult reward; // quest 11 gives two
    } cases[] = {
        {"one held: three", 1, false, 0, eQuestRewardResult::Done},
        {"two held: four", 2, false, static_cast<std::uint32_t>(eQuestAddResult::OverLimit),
         eQuestRewardResult::OverLimit},
        {"no room told first", 2, true, static_cast<std::uint32_t>(eQuestAddResult::NoRoom),
         eQuestRewardResult::NoRoom},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Run before the insert and again before the reward, so both start from the same purse,
        // bag and warehouse.
        const auto prepare = [&] {
            player.Init(41, 7, 0, 0, "account");
            PlayerProgress progress{};
            progress.backEnd = inventory::BAG_END_FIRST;
            progress.warehouseEnd = inventory::WAREHOUSE_END_FIRST;
            player.Character().SetProgress(progress);
            player.Quests().Reset();
            std::int32_t placed = 0;
            // The held items lie in the warehouse, so they count towards the limit without taking
            // bag space.
            player.Inventory().Put(row, inventory::WAREHOUSE_FIRST, c.held, placed);
            // Full stacks of 10 leave neither a free slot nor a stack to add to. Without bagFull
            // the loop body does not run.
            for (std::uint16_t slot = inventory::BAG_FIRST; c.bagFull && slot <= inventory::BAG_END_FIRST; ++slot)
                player.Inventory().Put(row, slot, 10, placed);
        };
        prepare();
        cRecordingPort sent;
        EXPECT_EQ(cQuestFlow(player).SaveQuestInsert(sent, 10, false, 0), c.insert);
        // The port is new for each case, so a post found here cannot come from an earlier one.
        EXPECT_EQ(sent.Last<SQL_GAME_PROCESS_QUEST_INSERT>().has_value(), c.insert == 0);
        prepare();
        Hold(0, 11, 2);
        EXPECT_EQ(cQuestFlow(player).SaveQuestReward(sent, 0, 11, {}), c.reward);
        EXPECT_EQ(sent.Last<SQL_GAME_PROCESS_QUEST_REWARD>().has_value(), c.reward == eQuestRewardResult::Done);
    }
}
