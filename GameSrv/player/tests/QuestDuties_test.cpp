// A character's quest duties counted in his slots and told to him, the quest items he is handed and their answer,
// and the checks the drops, the gathering points and the hand-in read.
#include "GameSrv/player/QuestDuties.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/QuestManager.h"
#include "GameSrv/data/QuestScript.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/player/tests/PlayerTestKit.h"
#include "common/FileSystem.h"

namespace
{
constexpr std::uint32_t DUTY_HERB = 500;       // a material, stacks of 99
constexpr std::uint32_t DUTY_TAIL = 501;       // a quest item: the special bag
constexpr std::uint32_t DUTY_SWORD = 600;      // a one-handed weapon
constexpr std::uint32_t DUTY_RING = 601;       // an accessory of sub-type 1: slot 6
constexpr std::uint32_t DUTY_MONSTER = 7;       // the monster of the hunt
constexpr std::uint32_t DUTY_SKILL = 50;      // the skill of the skill duties

// The quests of the tests, by index: what their duties ask.
constexpr std::uint32_t Q_HUNT_TWO = 100;     // hunt 7 x2
constexpr std::uint32_t Q_HOLD_FIVE = 101;    // collect 500 x5
constexpr std::uint32_t Q_SIXTH_HOLD = 102;   // five hunts, then collect 500 x4
constexpr std::uint32_t Q_ANY_BELOW_99 = 103; // skill 50 on any target below class 99
constexpr std::uint32_t Q_ONLY_CLASS = 104;   // skill 50 on class 120 only
constexpr std::uint32_t Q_ENHANCE = 105;      // enhance an item (tutorial map)
constexpr std::uint32_t Q_SWORD_WORN = 106;   // collect 501 x2 with the sword and the ring worn
constexpr std::uint32_t Q_MATCH = 107;        // take part in any match, win a match of kind 3

// Wraps a duty or limit body in a complete quest block, so the test quests differ in nothing but
// their index and that body. The result ends in a newline, which lets several blocks be joined
// into one file text.
std::string Quest(std::uint32_t index, const std::string& body)
{
    return "quest " + std::to_string(index) + "\n{\n description 1 2\n takenpc 5\n" + body + "\n}\n";
}

// Gives a test a character in the world, a quest list loaded from a temporary folder and four item
// defines. A test fills quest slots with Take and inventory slots with Hold, calls duties, then
// reads the outcome through Progress and Told. The working directory is changed for the whole
// process while a test runs.
class QuestDutiesTest : public PlayerOnGridTest
{
protected:
    void SetUp() override
    {
        PlayerOnGridTest::SetUp();
        // The quest files load from the working directory's resource folder.
        mPrevious = std::filesystem::current_path();
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/nyra_quest_duties_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        mRoot = pattern;
        std::filesystem::create_directories(mRoot / "Script" / "Resource");
        // Has to come after the old directory is saved and before the Init calls, which find the
        // quest files relative to the working directory.
        std::filesystem::current_path(mRoot);
        // The name listed here must match the quest file written below, or the test quests are not
        // found.
        Write("List_Quest.txt", "questlist\n{\n \"Quests.txt\"\n}\n");
        Write("NpcQuestList.txt", "");
        // The order of duties in a block decides which progress byte counts them: the first duty
        // uses the lowest byte. In Q_SIXTH_HOLD the collect duty stands sixth, after five hunts,
        // so its count sits in bits 40 to 47.
        Write("Quests.txt", Quest(Q_HUNT_TWO, "duty { hunt 7 2 }") + Quest(Q_HOLD_FIVE, "duty { collect 500 5 }") +
                                      Quest(Q_SIXTH_HOLD, "duty { hunt 1 1 hunt 2 1 hunt 3 1 hunt 4 1 hunt 5 1 "
                                                        "collect 500 4 }") +
                                      Quest(Q_ANY_BELOW_99, "duty { activeskill 1 50 }") +
                                      Quest(Q_ONLY_CLASS, "duty { activeskill 120 50 }") +
                                      Quest(Q_ENHANCE, "duty { enhance }") +
                                      Quest(Q_SWORD_WORN, "duty { collect 501 2 } "
                                                          "limit { equipitem 600 equipitem 601 }") +
                                      Quest(Q_MATCH, "duty { pvp 1 4294967295 2 pvp 2 3 1 }"));
        // The script is initialised first, and a failure there skips the quest manager. Every file
        // has to be written by this point.
        ASSERT_TRUE(script.Init() && quests.Init()) << quests.GetLoadError();
        const struct
        {
            std::uint32_t item;
            std::int8_t type;
            std::int8_t sub;
        } defines[] = {{DUTY_HERB, 4, 0}, {DUTY_TAIL, 5, 0}, {DUTY_SWORD, 0, 0}, {DUTY_RING, 2, 1}};
        // The table is sized before rows go in, so another entry in the list above needs this
        // number and the loop bound raised too. Rows are numbered from 1, while quests and tests
        // name items by mItemId.
        ASSERT_TRUE(items.AllocItemDefine(4));
        for (std::uint32_t i = 0; i < 4; ++i)
        {
            ItemDefineRow row{};
            row.mIdx = i + 1;
            row.mItemId = defines[i].item;
            row.mType = defines[i].type;
            row.mSubType = defines[i].sub;
            row.mStackLimit = 99;
            ASSERT_TRUE(items.InsertItemDefine(row));
        }
        // Copies the progress, changes the one field and writes it back, so the rest of the
        // character's progress is kept.
        PlayerProgress progress = player.Character().GetProgress();
        progress.backEnd = inventory::BAG_END_FIRST;
        player.Character().SetProgress(progress);
        // Quest conditions are shared only by characters in the world.
        player.InitGameIn();
        // Drops whatever entering the world sent, so the message counts in the tests start from
        // zero.
        sends.sent.clear();
    }
    void TearDown() override
    {
        // The old directory is restored before the folder is deleted, so the process is never left
        // standing in a removed directory, where later relative paths would fail.
        std::filesystem::current_path(mPrevious);
        std::filesystem::remove_all(mRoot);
        PlayerOnGridTest::TearDown();
    }

    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(mRoot / "Script" / "Resource" / name, std::ios::binary) << text;
    }

    // The quest in the slot, in progress, with its stored row 1000 + slot.
    void Take(std::uint32_t slot, std::uint32_t questIdx, std::uint64_t progress = 0)
    {
        // Writes straight into the slot, with no message and no acceptance checks. Clearing the
        // row first resets its state to 0, so a test can take another quest into the same slot
        // without leftovers from the previous one.
        QuestProgressRow& row = player.Quests().Slot(slot);
        row = {};
        row.questKey = static_cast<std::int32_t>(1000 + slot);
        row.questIdx = static_cast<std::int32_t>(questIdx);
        row.progress = static_cast<std::int64_t>(progress);
    }
    std::uint64_t Progress(std::uint32_t slot)
    {
        // The stored value is signed. The cast lets tests compare it with unsigned hex constants,
        // one byte per duty.
        return static_cast<std::uint64_t>(player.Quests().Slot(slot).progress);
    }
    // A stored stack of the item in the slot (idx 100 + slot).
    void Hold(std::uint16_t slot, std::uint32_t item, std::int16_t count)
    {
        std::int32_t placed = 0;
        // The define pointer is dereferenced unchecked, so the item must be one of the four
        // defined in SetUp. The idx set afterwards marks the stack as already stored: slot 133
        // gets 233, which a later request for that stack must carry.
        TB_INVENTORY* record = player.Inventory().Put(*items.FindItemDefine(item), slot, count, placed);
        ASSERT_NE(record, nullptr);
        record->idx = 100 + slot;
    }
    // The entries of every progress message sent to the character, oldest first, each message's as one list.
    std::vector<std::vector<QuestProgressEntry>> Told() const
    {
        std::vector<std::vector<QuestProgressEntry>> told;
        for (const auto& message : SentTo(41, NM_QUEST, NM_QUEST_PROGRESS))
        {
            // The third byte of the message is its entry count, and the entries follow the fixed
            // header. The size check ties the two together before the bytes are copied out; memcpy
            // is used because the entries may lie unaligned in the buffer.
            EXPECT_EQ(message.size(), sizeof(MsgQuestProgress) + message[2] * sizeof(QuestProgressEntry));
            std::vector<QuestProgressEntry> entries(message[2]);
            std::memcpy(entries.data(), message.data() + sizeof(MsgQuestProgress),
                        entries.size() * sizeof(QuestProgressEntry));
            told.push_back(entries);
        }
        return told;
    }

    std::filesystem::path mPrevious;
    std::filesystem::path mRoot;
    cFileSystem fileSystem;
    cQuestScript script;
    cQuestManager quests;
    cItemManager items;
    cQuestDuties duties{player};
};
} // namespace

// Slot 1 holds a quest without a hunt, so the single message lists slot 0 alone: a message carries
// the quests that changed, not the whole list. The hunt starts at 1 of 2, the first kill fills it
// and the next leaves it at 2.
TEST_F(QuestDutiesTest, AKillBeyondTheGoalChangesNothingAndTellsNothingForThatQuest)
{
    Take(0, Q_HUNT_TWO, 1);
    Take(1, Q_HOLD_FIVE);
    duties.UpdateDuty(DUTY_MONSTER, player);
    EXPECT_EQ(Progress(0), 2u);
    ASSERT_EQ(Told().size(), 1u);
    ASSERT_EQ(Told()[0].size(), 1u);
    EXPECT_EQ(Told()[0][0].slot, 0u);
    EXPECT_EQ(Told()[0][0].questIdx, Q_HUNT_TWO);
    EXPECT_EQ(Told()[0][0].progress, 2u);

    duties.UpdateDuty(DUTY_MONSTER, player);
    duties.UpdateDuty(DUTY_MONSTER + 1, player);
    EXPECT_EQ(Progress(0), 2u);
    EXPECT_EQ(Told().size(), 1u) << "a full duty and an unknown monster send nothing";
}

// Three slots hold the same hunt, so only state and position can make the difference. Slot 2 stays
// empty and ends the scan, which is why slot 3 gets nothing although its quest is in progress.
TEST_F(QuestDutiesTest, AKillCountsOnlyForQuestsInProgressUpToTheFirstEmptySlot)
{
    Take(0, Q_HUNT_TWO);
    Take(1, Q_HUNT_TWO);
    player.Quests().Slot(1).state = 2; // completed, awaiting its reward
    Take(3, Q_HUNT_TWO);                 // behind an empty slot
    duties.UpdateDuty(DUTY_MONSTER, player);
    EXPECT_EQ(Progress(0), 1u);
    EXPECT_EQ(Progress(1), 0u);
    EXPECT_EQ(Progress(3), 0u);
}

// Item duties are recounted from the bag, not added up. Stacks of 4 and 3 make 7, capped at the
// goal of 5. After the first stack is removed and one unit is taken from the second, 3 - 1 = 2 are
// left and the progress falls to 2.
TEST_F(QuestDutiesTest, HeldItemsCountUpToTheDutyAndBackDownWhenLost)
{
    Take(0, Q_HOLD_FIVE);
    Hold(33, DUTY_HERB, 4);
    Hold(40, DUTY_HERB, 3);
    duties.UpdateDutyItem();
    EXPECT_EQ(Progress(0), 5u) << "holding 7 of 5 counts 5";
    ASSERT_EQ(Told().size(), 1u);

    duties.UpdateDutyItem();
    EXPECT_EQ(Told().size(), 1u) << "no change, no message";

    player.Inventory().RemoveBySlot(33);
    player.Inventory().AddCount(player.Inventory().Slot(40), -1);
    duties.UpdateDutyItem();
    EXPECT_EQ(Progress(0), 2u);
    ASSERT_EQ(Told().size(), 2u);
    EXPECT_EQ(Told()[1][0].progress, 2u) << "the client learns of the loss";
}

// Starts with the first two hunts done, bytes 0 and 1. Holding 3 herbs must write 3 into byte 5
// and leave the other bytes as they were; the duty then still wants 4 - 3 = 1.
TEST_F(QuestDutiesTest, AnItemDutyInTheSixthPlaceCountsInTheSixthByte)
{
    Take(0, Q_SIXTH_HOLD, 0x0101);
    Hold(33, DUTY_HERB, 3);
    duties.UpdateDutyItem();
    EXPECT_EQ(Progress(0), 0x0000'0300'0000'0101u);
    EXPECT_EQ(duties.GetDropItemCount(0, DUTY_HERB), 1u);
}

TEST_F(QuestDutiesTest, TheFrameUpdateRecountsItemDutiesWhenTheBagChanged)
{
    Take(0, Q_HOLD_FIVE);
    Hold(33, DUTY_HERB, 2);
    // Copies the stack of 2 from slot 33 into a new, not yet stored stack at slot 34, so the bag
    // holds 2 + 2 = 4 of the 5 wanted. No duty method is called here: the recount has to come from
    // the player's frame update.
    std::vector<cItemLedger::SlotContent> changes{{34, *player.Inventory().Slot(33)}};
    changes[0].item.slot = 34;
    changes[0].item.idx = inventory::NOT_STORED_YET;
    ASSERT_TRUE(player.Inventory().Change(player.Items(), changes, [] { return true; }));
    player.Update(16, now);
    EXPECT_EQ(Progress(0), 4u);
    EXPECT_EQ(Told().size(), 1u);
    player.Update(16, now);
    EXPECT_EQ(Told().size(), 1u) << "the flag was taken";
}

TEST_F(QuestDutiesTest, SkillDutiesCountTheirTargetsClass)
{
    struct Case
    {
        const char* name;
        std::uint32_t quest;
        std::uint32_t skill;
        std::uint32_t targetClass;
        std::uint64_t progress;
    } cases[] = {
        {"extra 1, a class below 99", Q_ANY_BELOW_99, DUTY_SKILL, 98, 1},
        {"extra 1, class 99", Q_ANY_BELOW_99, DUTY_SKILL, 99, 0},
        {"extra 1, another skill", Q_ANY_BELOW_99, DUTY_SKILL + 1, 5, 0},
        {"a class named, that class", Q_ONLY_CLASS, DUTY_SKILL, 120, 1},
        {"a class named, another below 99", Q_ONLY_CLASS, DUTY_SKILL, 5, 0},
    };
    for (const Case& c : cases)
    {
        // Taking the quest again resets the progress to 0, so each case stands alone.
        Take(0, c.quest);
        duties.UpdateDutyActiveSkill(c.skill, c.targetClass);
        EXPECT_EQ(Progress(0), c.progress) << c.name;
    }
}

TEST_F(QuestDutiesTest, AnEnhancementCountsOnlyOnTheTutorialMap)
{
    Take(0, Q_ENHANCE);
    duties.UpdateDutyTutorialWork(QUEST_DUTY_ENHANCE);
    EXPECT_EQ(Progress(0), 0u) << "map 1";
    EXPECT_TRUE(Told().empty());
    // Moves the character to map 501, the tutorial map. The same call that counted nothing on map
    // 1 counts from here on.
    player.Character().SetLoginPosition(501, 5000.0f, 5000.0f);
    duties.UpdateDutyTutorialWork(QUEST_DUTY_PUTCARD);
    EXPECT_EQ(Progress(0), 0u) << "a card is no enhancement";
    duties.UpdateDutyTutorialWork(QUEST_DUTY_ENHANCE);
    EXPECT_EQ(Progress(0), 1u);
}

// One match feeds at most one duty, the first in order that matches and is not full. The win of
// kind 3 therefore goes to byte 0 while that is below 2, and reaches byte 1 on the next win. The
// fourth match finds both duties full, so four calls send three messages.
TEST_F(QuestDutiesTest, MatchDutiesCountTheirKindAndOutcome)
{
    Take(0, Q_MATCH);
    duties.UpdateDutyPVP(1, false);
    EXPECT_EQ(Progress(0), 0x0001u) << "any kind: taking part";
    duties.UpdateDutyPVP(3, true);
    EXPECT_EQ(Progress(0), 0x0002u) << "the first matching duty counts: taking part again";
    duties.UpdateDutyPVP(3, true);
    EXPECT_EQ(Progress(0), 0x0102u) << "taking part is full: the win of kind 3 counts";
    duties.UpdateDutyPVP(3, true);
    EXPECT_EQ(Progress(0), 0x0102u);
    EXPECT_EQ(Told().size(), 3u);
}

TEST_F(QuestDutiesTest, TheEquipmentConditionNeedsEveryListedItemWornWhereItBelongs)
{
    Take(0, Q_SWORD_WORN);
    EXPECT_FALSE(duties.IsEquipQuestItem(Q_SWORD_WORN));
    // With weapon set 1 active, the sword counts in slot 14 but not in slot 16. The ring is
    // already in its place at the second check, so the sword's slot alone decides the result.
    player.Inventory().SetActiveWeapon(1);
    Hold(16, DUTY_SWORD, 1); // the other weapon set
    Hold(6, DUTY_RING, 1);
    EXPECT_FALSE(duties.IsEquipQuestItem(Q_SWORD_WORN));
    Hold(14, DUTY_SWORD, 1);
    EXPECT_TRUE(duties.IsEquipQuestItem(Q_SWORD_WORN));
    EXPECT_TRUE(duties.IsEquipQuestItem(Q_HOLD_FIVE)) << "no start record";
    EXPECT_FALSE(duties.IsEquipQuestItem(9999));
}

// The answer is the goal minus the progress byte of the duty for that item, for example 5 - 3 = 2.
// It is 0 for a full duty, an item the quest does not ask for, an empty slot or a slot index past
// the end.
TEST_F(QuestDutiesTest, GetDropItemCountIsWhatTheItemDutyStillWants)
{
    struct Case
    {
        const char* name;
        std::uint32_t quest;
        std::uint64_t progress;
        std::uint32_t item;
        std::uint32_t wanted;
    } cases[] = {
        {"none held", Q_HOLD_FIVE, 0, DUTY_HERB, 5},
        {"three held", Q_HOLD_FIVE, 3, DUTY_HERB, 2},
        {"full", Q_HOLD_FIVE, 5, DUTY_HERB, 0},
        {"another item", Q_HOLD_FIVE, 0, DUTY_TAIL, 0},
        {"a quest without item duties", Q_HUNT_TWO, 0, DUTY_HERB, 0},
        {"the whole goal reached", Q_SIXTH_HOLD, 0x0000'0400'0101'0101u | 0x01'0000'0000u, DUTY_HERB, 0},
    };
    for (const Case& c : cases)
    {
        Take(0, c.quest, c.progress);
        EXPECT_EQ(duties.GetDropItemCount(0, c.item), c.wanted) << c.name;
    }
    player.Quests().Slot(0) = {};
    EXPECT_EQ(duties.GetDropItemCount(0, DUTY_HERB), 0u) << "an empty slot";
    EXPECT_EQ(duties.GetDropItemCount(QUEST_SLOTS, DUTY_HERB), 0u);
}

// True means there is nothing to gather for this quest, so it is also the answer for a quest he
// does not have or that does not exist. Hunts are ignored: in the last case the item byte is 3 of
// 4, and that alone keeps the point open.
TEST_F(QuestDutiesTest, AGatheringPointServesOnlyAQuestWhoseItemDutiesAreOpen)
{
    EXPECT_TRUE(duties.IsCompleteGathering(Q_HOLD_FIVE)) << "not his quest";
    EXPECT_TRUE(duties.IsCompleteGathering(9999)) << "an unknown quest";
    Take(0, Q_HOLD_FIVE, 4);
    EXPECT_FALSE(duties.IsCompleteGathering(Q_HOLD_FIVE));
    Take(0, Q_HOLD_FIVE, 5);
    EXPECT_TRUE(duties.IsCompleteGathering(Q_HOLD_FIVE));
    Take(0, Q_SIXTH_HOLD, 0x0000'0400'0000'0000u);
    EXPECT_TRUE(duties.IsCompleteGathering(Q_SIXTH_HOLD)) << "the hunts left open do not count";
    Take(0, Q_SIXTH_HOLD, 0x0000'0300'0101'0101u);
    EXPECT_FALSE(duties.IsCompleteGathering(Q_SIXTH_HOLD));
}

TEST_F(QuestDutiesTest, CountItemsHaveCountsThePairsTheBagCovers)
{
    Hold(33, DUTY_HERB, 3);
    Hold(34, DUTY_HERB, 2);
    Hold(133, DUTY_TAIL, 1);
    Hold(14, DUTY_SWORD, 1); // worn: not in the bag
    const sQuestItem pairs[] = {{DUTY_HERB, 5}, {DUTY_TAIL, 2}, {DUTY_SWORD, 1}, {DUTY_TAIL, 1}};
    // The herb stacks add up to 3 + 2 = 5 and cover their pair. One tail is too few for the pair
    // asking 2 but covers the pair asking 1. The worn sword is not counted, which leaves two
    // pairs.
    EXPECT_EQ(duties.CountItemsHave(pairs), 2u);
}

// Follows a handed item from request to answer. The bag changes at once and the slot stays pending
// until CbItemGetQuest settles it; a pending slot takes no further units, so a second request
// opens slot 134 with idx 0.
TEST_F(QuestDutiesTest, AQuestItemGoesToTheSpecialBagOntoItsStackAndIsStoredOnce)
{
    cRecordingPort posts;
    Hold(133, DUTY_TAIL, 1);
    ASSERT_TRUE(duties.ItemGetQuest(DUTY_TAIL, 1, posts));
    const auto sent = posts.All<SQL_GAME_PROCESS_ITEM_GET_QUEST>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].characterIdx, 7);
    ASSERT_EQ(sent[0].count, 1u);
    EXPECT_EQ(sent[0].items[0].idx, 233);
    EXPECT_EQ(sent[0].items[0].slot, 133);
    EXPECT_EQ(sent[0].items[0].count, 1) << "the units added";
    EXPECT_EQ(player.Inventory().Slot(133)->count, 2);
    EXPECT_TRUE(player.Items().IsPending(133));

    // The slot waits for its answer: the next unit starts a stack of its own.
    ASSERT_TRUE(duties.ItemGetQuest(DUTY_TAIL, 1, posts));
    const auto second = posts.All<SQL_GAME_PROCESS_ITEM_GET_QUEST>();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].items[0].slot, 134);
    EXPECT_EQ(second[1].items[0].idx, 0);

    sItemGetRecord answer = sent[0];
    // The request carries the units added, 1, but the answer carries the stack's new total, 1 + 1
    // = 2. It has to agree with what the bag already shows.
    answer.items[0].count = 2;
    const ItemGetAnswer stored = duties.CbItemGetQuest(answer, 0);
    ASSERT_TRUE(stored.applied);
    EXPECT_FALSE(stored.fault.has_value());
    ASSERT_EQ(stored.records.size(), 1u);
    EXPECT_FALSE(stored.added[0]);
    EXPECT_FALSE(player.Items().IsPending(133));
    EXPECT_EQ(player.Inventory().Slot(133)->count, 2);
    EXPECT_FALSE(duties.CbItemGetQuest(answer, 0).applied) << "a second answer is late";

    answer = second[1];
    // A new stack has no row index until the answer brings one. The slot takes it over, and the
    // added flag tells a new stack from one that merely grew.
    answer.items[0].idx = 900;
    const ItemGetAnswer added = duties.CbItemGetQuest(answer, 0);
    ASSERT_TRUE(added.applied);
    EXPECT_TRUE(added.added[0]);
    EXPECT_EQ(player.Inventory().Slot(134)->idx, 900);
}

// The first round answers with an error code and the right count, the second with success but a
// count of 4 where the bag holds 3. Both must undo the units already placed and free the slot. The
// second round needs slot 33 empty again, so it also relies on the first undo.
TEST_F(QuestDutiesTest, AFailedOrMismatchingAnswerPutsTheBagBackAndFaults)
{
    for (const bool failed : {true, false})
    {
        cRecordingPort posts;
        ASSERT_TRUE(duties.ItemGetQuest(DUTY_HERB, 3, posts));
        ASSERT_EQ(player.Inventory().Counts().BagUnits(DUTY_HERB), 3);
        sItemGetRecord answer = posts.All<SQL_GAME_PROCESS_ITEM_GET_QUEST>()[0];
        answer.items[0].idx = 50;
        answer.items[0].count = failed ? 3 : 4;
        const ItemGetAnswer outcome = duties.CbItemGetQuest(answer, failed ? 1 : 0);
        EXPECT_TRUE(outcome.applied);
        EXPECT_TRUE(outcome.fault.has_value()) << failed;
        EXPECT_FALSE(player.Inventory().IsUsed(33)) << failed;
        EXPECT_EQ(player.Inventory().Counts().BagUnits(DUTY_HERB), 0) << failed;
        EXPECT_FALSE(player.Items().IsPending(33)) << failed;
    }
}

TEST_F(QuestDutiesTest, AQuestItemThatCannotBeStoredIsNotHandedOut)
{
    cRecordingPort posts;
    EXPECT_FALSE(duties.ItemGetQuest(4242, 1, posts)) << "an unknown item";
    EXPECT_FALSE(duties.ItemGetQuest(DUTY_HERB, 0, posts)) << "no units";
    // The port now refuses the request. The call still returns true, so the result alone does not
    // show that the item arrived; the emptied slot and the log line do.
    posts.go = false;
    EXPECT_TRUE(duties.ItemGetQuest(DUTY_HERB, 2, posts));
    EXPECT_FALSE(player.Inventory().IsUsed(33));
    EXPECT_TRUE(Logged("Error - cPlayer::ItemGetQuest(=500, =2, =0 )"));
}

TEST_F(QuestDutiesTest, AQuestDropGoesOnlyToAQuestThatWantsTheItem)
{
    const std::vector<DropQ> herbs{{DUTY_HERB, 100}};
    const std::vector<DropQ> tails{{DUTY_TAIL, 100}};
    cRecordingPort posts;
    // The lookup hands out pointers to the local lists, so those must outlive the source. A null
    // result means the quest has no drops. The second function stands in for the roll and lets the
    // rate of 100 through.
    const QuestDropSource source{[&](std::uint32_t questIdx) -> const std::vector<DropQ>* {
                                     if (questIdx == Q_HOLD_FIVE || questIdx == Q_HUNT_TWO)
                                         return &herbs;
                                     return questIdx == Q_SWORD_WORN ? &tails : nullptr;
                                 },
                                 [](std::uint32_t rate) { return rate >= 50; }, "missing %d", "not handed %d"};
    Take(0, Q_HUNT_TWO);       // lists herbs but has no duty for them
    Take(1, Q_SWORD_WORN);     // wants tails, its equipment not worn
    Take(2, Q_HOLD_FIVE, 5);   // full
    duties.TakeQuestDrops(source, posts);
    EXPECT_TRUE(posts.posted.empty());
    EXPECT_TRUE(Told().empty());

    // With 4 of 5 the quest wants one herb. That 4 was set by hand with no herbs in the bag, so
    // the recount after the hand-out gives 1, not 5.
    Take(2, Q_HOLD_FIVE, 4);
    duties.TakeQuestDrops(source, posts);
    ASSERT_EQ(posts.All<SQL_GAME_PROCESS_ITEM_GET_QUEST>().size(), 1u);
    EXPECT_EQ(posts.All<SQL_GAME_PROCESS_ITEM_GET_QUEST>()[0].items[0].itemId, static_cast<std::int32_t>(DUTY_HERB));
    EXPECT_EQ(Progress(2), 1u) << "the bag holds the one unit handed out";
    ASSERT_EQ(Told().size(), 1u);
    EXPECT_EQ(Told()[0][0].questIdx, Q_HOLD_FIVE);

    // The quest now stands at 1 of 5 and still wants herbs, so the failed roll is the only thing
    // that holds the item back.
    const QuestDropSource unlucky{source.entries, [](std::uint32_t) { return false; }, "missing %d",
                                  "not handed %d"};
    duties.TakeQuestDrops(unlucky, posts);
    EXPECT_EQ(posts.posted.size(), 1u) << "no roll, no item";
}
