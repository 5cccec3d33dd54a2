// The quest files: the list, the quest blocks with their sections and triggers, the NPC quest list, and the files
// each refuses with its reason.
#include "GameSrv/data/QuestManager.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <vector>
#include <string>

#include "GameSrv/data/QuestScript.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/data/tests/TableFixture.h"
#include "common/tests/TestPaths.h"

namespace
{
// A quest that passes the validity check, with extra text inside its block.
std::string Quest(unsigned index, const std::string& body = "")
{
    // The body comes after the good sections, and a section given again replaces the earlier one.
    // A case can thus spoil a quest by repeating one section, as "description 1 0" does.
    return "quest " + std::to_string(index) + "\n{\n description 1 2\n takenpc 5\n duty { hunt 7 1 }\n" + body +
           "\n}\n";
}

// Keeps a quest script and a quest manager side by side, since the manager files a trigger record
// for each quest in the script. The tests go through Load, or call Init themselves when the script
// must keep what they put in it.
class QuestManagerTest : public TableFixture
{
protected:
    void SetUp() override
    {
        // This override replaces the fixture's own SetUp, so that one has to be called by hand,
        // before the first Write.
        TableFixture::SetUp();
        // The list names the one file that Load fills, so most tests need to give no more than
        // quest text.
        Write("List_Quest.txt", "questlist\n{\n \"Quests.txt\"\n}\n");
        Write("NpcQuestList.txt", "");
    }

    // Loads the quest file with the list and an empty NPC list; the reason of a failure in mError.
    bool Load(const std::string& quests)
    {
        Write("Quests.txt", quests);
        // The order matters: the script has to be ready before the manager files triggers in it.
        // Both Init calls start afresh, which lets case after case define quest 1 on the same two
        // objects.
        const bool loaded = mScript.Init() && mQuests.Init();
        mError = mQuests.GetLoadError();
        return loaded;
    }

    cQuestScript mScript;
    cQuestManager mQuests;
    std::string mError;
};

TEST_F(QuestManagerTest, QuestBlocksLoadOrFailWithTheirReason)
{
    const std::string nineDuties = "duty { hunt 1 1 hunt 2 1 hunt 3 1 hunt 4 1 hunt 5 1 hunt 6 1 hunt 7 1 hunt 8 1 "
                                   "hunt 9 1 }";
    // Seven hunts and one enhance make exactly eight duties, the most a quest may have; the list
    // above has one more.
    const std::string eightDuties = "duty { hunt 1 1 hunt 2 1 hunt 3 1 hunt 4 1 hunt 5 1 hunt 6 1 hunt 7 1 enhance }";
    // Limits are tried on both sides where that is cheap. A reward choice needs both parts:
    // selectcount without select, or select without selectcount, leaves the quest incomplete,
    // while a count of 2 with two items loads. Unknown words are passed over in the quest block,
    // but an unknown entry inside info is an error.
    struct Case
    {
        std::string text;
        const char* error; // empty: loads
    } cases[] = {
        {Quest(1) + Quest(2, "unknown words 17 are passed over repeat QUEST_REPEAT"), ""},
        {Quest(1, eightDuties), ""},
        {Quest(1, nineDuties), "more than 8 duties"},
        {Quest(1, "duty { hunt 7 256 }"), "duty count 256 above 255"},
        {Quest(1, "duty { pvp 4 1 1 }"), "PvP duty mode 4 is not 1, 2 or 3"},
        {Quest(1, "duty { pvp 1 1 300 }"), "duty count 300 above 255"},
        {Quest(1, "selectcount 1"), "quest 1: incomplete (description, take NPC, duties or select reward)"},
        {Quest(1, "select { item 10 1 }"), "quest 1: incomplete (description, take NPC, duties or select reward)"},
        {Quest(1, "selectcount 2 select { item 10 1 item 11 1 }"), ""},
        {Quest(1, "description 1 0"), "quest 1: incomplete (description, take NPC, duties or select reward)"},
        {Quest(1, "duty { talknpc 6 }"), "quest 1: incomplete (description, take NPC, duties or select reward)"},
        {"quest 1 { description 1 2 takenpc 5 }",
         "quest 1: incomplete (description, take NPC, duties or select reward)"},
        {Quest(1) + Quest(1), "quest 1 repeated"},
        {Quest(1, "repeat sometimes"), "quest 1: repeat \"sometimes\""},
        {Quest(1, "trigger TE_LEVEL 1 10 )"), "\"(\" expected, \"1\" found"},
        {Quest(1, "trigger TE_LEVEL ( 1 10"), "\")\" expected, \"}\" found"},
        {"quest 1 { description 1 2 trigger TE_JOB ( 1000 1100", "the file ends inside a trigger's list"},
        {Quest(1, "trigger TE_JOB ( 1000 1000 )"), "job 1000 given twice"},
        {Quest(1, "trigger TE_RACE ( HUMAN DWARF )"), "race \"DWARF\""},
        {Quest(1, "trigger TE_DAYEVENT ( MON TUE WED THU FRI SAT SUN MON )"), "more than 7 weekdays"},
        {Quest(1, "trigger something"), ""},
        {Quest(1, "info { map 1 2 3 4.5 6 map 1 2 3 4 5 }"), ""},
        {Quest(1, "info { spot 1 2 3 4 5 }"), "info entry \"spot\" is not \"map\""},
        {Quest(1, "limit { monster 1 2 mapchangepos 3 }"), "a limit with a monster takes no map change position"},
        {Quest(1, "limit { mapchangepos 3 monstertime 9 }"),
         "a limit with a map change position takes no monster time"},
        {"quest 1 { description 1 2\n", "the file ends inside a quest block"},
        {"quest 1 { duty { hunt 1", "the file ends where a number belongs"},
        {"title 1 { }", "\"quest\" expected, \"title\" found"},
        {"17 { }", "unexpected \"17\" at the top level"},
    };
    for (const Case& c : cases)
    {
        // An empty reason marks a case that must load.
        const bool loads = *c.error == '\0';
        EXPECT_EQ(Load(c.text), loads) << c.text << "\n" << mError;
        if (!loads)
        {
            EXPECT_NE(mError.find(c.error), std::string::npos) << c.text << "\n" << mError;
            // The case gives the middle of the message; this line asks that it also starts with
            // the quest file's path, followed by a colon for the line number.
            EXPECT_EQ(mError.rfind("./Script/Resource/Quests.txt:", 0), 0u) << mError;
        }
    }
}

TEST_F(QuestManagerTest, DefinitionsGoalsAndTriggers)
{
    // Four quests share one load: the first mixes many sections, the second and third try the
    // trigger kinds, and the fourth tries duties with different parameters.
    ASSERT_TRUE(Load(Quest(1, "takenpc 5 duty { hunt 10 30 talknpc 5 } title 77 group 258 givenpc 4 takemap 9 "
                              "repeat QUEST_REPEAT trigger TE_RACE ( HUMAN ELF BEAST ) trigger TE_TRANSMON ( 41 )") +
                     Quest(2, "trigger TE_DAYEVENT ( SAT SUN ) trigger TE_TIMEEVENT ( 18 20 )") +
                     Quest(3, "trigger TE_SETTITLE ( 8 ) trigger TE_LINKQUEST ( 1 2 ) trigger TE_HAVEITEM ( 10 3 )") +
                     Quest(4, "duty { pvp 2 1 3 collect 10 4 activeskill 3 9 putcard }")))
        << mError;
    const sQuestDefine* first = mQuests.GetQuestDefine(1);
    ASSERT_NE(first, nullptr);
    // The goal packs one byte for each duty's count, the first duty lowest. Hunting 30 gives 0x1E
    // and the talk counts 1, which makes 0x011E.
    EXPECT_EQ(first->mGoal, 0x011Eu);
    EXPECT_EQ(first->mTitle, 77u);
    EXPECT_EQ(first->mGroup, 2); // the low 8 bits
    EXPECT_EQ(first->mTakeMap, 9u);
    EXPECT_EQ(first->mRepeat, 1);
    // The quest text names no level, so this is the value a quest has by default.
    EXPECT_EQ(first->mLevel, 1u);
    // The quest has a race trigger and a transformation trigger. The class is that of the
    // transformation, but the one trigger record keeps the data of both.
    EXPECT_EQ(first->mTriggerClass, QUEST_TRIGGER_TRANSFORM);
    const sQuestTrigger* races = QUESTSCRIPT->GetTrigger(1);
    ASSERT_NE(races, nullptr);
    EXPECT_EQ(races->mRaceCount, 3);
    EXPECT_EQ(races->mRaces[1], 2); // ELF
    // kUnset marks a condition that no trigger gave, so it can be told from a real value.
    EXPECT_EQ(races->mGender, sQuestTrigger::kUnset);
    EXPECT_EQ(races->mTransformId, 41u);

    EXPECT_EQ(mQuests.GetQuestDefine(2)->mTriggerClass, QUEST_TRIGGER_EVENT);
    // Without a takemap section the field holds the highest value instead of a map number.
    EXPECT_EQ(mQuests.GetQuestDefine(2)->mTakeMap, UINT32_MAX);
    const sQuestTrigger* event = QUESTSCRIPT->GetTrigger(2);
    EXPECT_EQ(event->mWeekdayCount, 2);
    // Weekdays count from Sunday as 0, as tm_wday does, and keep the order of the file: SAT is 6,
    // SUN is 0.
    EXPECT_EQ(event->mWeekdays[0], 6);
    EXPECT_EQ(event->mWeekdays[1], 0);
    EXPECT_EQ(event->mStartHour, 18);
    // Of its title, link and item triggers, the title one gives quest 3 its class; the links and
    // the item count are still stored.
    EXPECT_EQ(mQuests.GetQuestDefine(3)->mTriggerClass, QUEST_TRIGGER_TITLE);
    EXPECT_EQ(QUESTSCRIPT->GetTrigger(3)->mLinkQuests, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(QUESTSCRIPT->GetTrigger(3)->mItemCount, 3u);

    const sQuestDefine* pvp = mQuests.GetQuestDefine(4);
    ASSERT_NE(pvp->mDuty, nullptr);
    EXPECT_EQ(pvp->mDuty->mCount, 4);
    EXPECT_EQ(pvp->mDuty->mDuties[0].mKind, 8u);
    EXPECT_EQ(pvp->mDuty->mDuties[0].mValue2, 3u);
    // The two numbers of activeskill 3 9 are stored apart: 9 in mValue1 and 3 in mValue3. The 3 is
    // not the duty's count, as the goal below shows.
    EXPECT_EQ(pvp->mDuty->mDuties[2].mValue1, 9u);
    EXPECT_EQ(pvp->mDuty->mDuties[2].mValue3, 3u);
    EXPECT_EQ(pvp->mDuty->mDuties[3].mCard, 1);
    // From the lowest byte up: 3 for pvp, 4 for collect, 1 for activeskill and 1 for putcard.
    EXPECT_EQ(pvp->mGoal, 0x01010403u);

    EXPECT_EQ(mQuests.GetTriggerQuestList(QUEST_TRIGGER_EVENT), (std::vector<uint32_t>{2}));
    EXPECT_EQ(mQuests.GetTriggerQuestList(QUEST_TRIGGER_TRANSFORM), (std::vector<uint32_t>{1}));
    // Quest 4 has no trigger, yet it is not listed under the class for none.
    EXPECT_TRUE(mQuests.GetTriggerQuestList(QUEST_TRIGGER_NONE).empty());
}
TEST_F(QuestManagerTest, BuffsTheSkillTablesDoNotKnowAreDropped)
{
    // The skill table is not handed to the quest manager, but it has to exist and be loaded before
    // the quests, since their buffs are looked up while they load.
    cSkillScript skills;
    Write("SkillList_Effect.txt", "12 slow 1 0 0 2 0 0 0 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0\n"
                                  "13 cry 1 0 0 1 0 0 0 0 0 0 2 0 0 0 0 0 0 0 0 0 0 0 0\n");
    ASSERT_TRUE(skills.LoadSkillListEffect("./Script/Resource/SkillList_Effect.txt")) << skills.GetLoadError();
    ASSERT_TRUE(Load(Quest(1, "limit { buff 12 buff 13 buff 99 debuff 12 } fail { buff 12 buff 12 buff 12 buff 12 }")))
        << mError;
    const sQuestDefine* quest = mQuests.GetQuestDefine(1);
    ASSERT_NE(quest->mLimit, nullptr);
    // A dropped buff leaves no gap: the count is 1 and slot 0 holds 12. Debuffs have a list of
    // their own.
    EXPECT_EQ(quest->mLimit->mBuffs.mCount, 1); // 13 is of kind 1, 99 unknown
    EXPECT_EQ(quest->mLimit->mBuffs.mValues[0], 12u);
    EXPECT_EQ(quest->mLimit->mDebuffs.mCount, 1);
    // Repeated buffs are not merged, so three of the four equal ones fill the list. The extra one
    // is dropped without failing the load.
    EXPECT_EQ(quest->mFail->mBuffs.mCount, 3); // the fourth is past the limit
}

TEST_F(QuestManagerTest, QuestListAndNpcQuestList)
{
    struct Case
    {
        const char* list;
        const char* npcs;
        // Cases differ in how strict they are: the closing brace of the list may be absent and
        // "NPC" may be in capitals, but a file name needs its quotes.
        const char* error; // empty: loads
    } cases[] = {
        {"questlist { \"Quests.txt\" }", "npc 101 1 2\nNPC 102 2\n", ""},
        {"questlist { \"Quests.txt\"", "", ""},
        {"questlist { \"Quests.txt\" \"Missing.txt\" }", "", "./Script/Resource/Missing.txt: cannot be opened"},
        {"quests { \"Quests.txt\" }", "", "\"questlist\" expected, \"quests\" found"},
        {"questlist { Quests.txt }", "", "a quest file name expected, \"Quests\" found"},
        {"questlist { \"Quests.txt\" }", "101 1", "\"npc\" expected, \"101\" found"},
        {"questlist { \"Quests.txt\" }", "npc 0 1", "NPC index 0"},
        {"questlist { \"Quests.txt\" }", "npc 101 1 npc 101 2", "NPC 101 listed twice"},
        {"questlist { \"Quests.txt\" }", "npc 101 1 1", "NPC 101: quest 1 listed twice"},
        {"questlist { \"Quests.txt\" }", "npc 101 3", "NPC 101: quest 3 is not loaded"},
        {"questlist { \"Quests.txt\" }", "npc 101 x", "NPC 101: quest index \"x\" is not a number above 0"},
    };
    for (const Case& c : cases)
    {
        Write("List_Quest.txt", c.list);
        Write("NpcQuestList.txt", c.npcs);
        const bool loads = *c.error == '\0';
        // Quests 1 and 2 exist in each case, so an NPC that names quest 3 names one that is not
        // loaded.
        EXPECT_EQ(Load(Quest(1) + Quest(2)), loads) << c.list << " / " << c.npcs;
        // For a case that loads, the empty text is found in any string, so this line tests just
        // the refusals.
        EXPECT_NE(mError.find(c.error), std::string::npos) << mError;
    }
    // The last case left files that are refused, so the first case's good pair is written again
    // for the checks on the contents.
    Write("List_Quest.txt", cases[0].list);
    Write("NpcQuestList.txt", cases[0].npcs);
    ASSERT_TRUE(Load(Quest(1) + Quest(2))) << mError;
    ASSERT_NE(mQuests.GetNpcQuestList(101), nullptr);
    EXPECT_EQ(*mQuests.GetNpcQuestList(101), (std::set<uint32_t>{1, 2}));
    EXPECT_EQ(*mQuests.GetNpcQuestList(102), (std::set<uint32_t>{2}));
    EXPECT_EQ(mQuests.GetNpcQuestList(0), nullptr);
    EXPECT_EQ(mQuests.GetNpcQuestList(103), nullptr);

    // An empty NPC quest list is accepted, as in most tests here, but the file itself has to
    // exist.
    Remove("NpcQuestList.txt");
    EXPECT_FALSE(Load(Quest(1)));
    EXPECT_EQ(mError, "./Script/Resource/NpcQuestList.txt: cannot be opened");
    mQuests.Release();
    EXPECT_TRUE(mQuests.GetQuestMap().empty());
}

TEST_F(QuestManagerTest, CompletionChoicesAndOffers)
{
    // Both quests name NPC 5 in takenpc, but this list gives it quest 1 alone. The IsHaveQuest
    // checks below show that the list decides.
    Write("NpcQuestList.txt", "npc 5 1\n");
    ASSERT_TRUE(Load(Quest(1, "duty { hunt 8 2 } selectcount 1 select { item 10 3 item 11 1 }") +
                     "quest 2\n{\n description 1 2\n takenpc 5\n duty { enhance }\n}\n"))
        << mError;
    // Quest 1's second duty block replaces its first: its goal is 2 of monster 8; quest 2's enhance duty's is 1.
    struct Case
    {
        std::uint32_t quest;
        std::uint64_t progress;
        bool complete;
    } cases[] = {{1, 2, true}, {1, 1, false}, {1, 0x0102, false}, {2, 1, true}, {3, 0, false}};
    // Progress is packed like the goal and has to equal it. 0x0102 has the right low byte, 2, but
    // a 1 in the byte of a second duty that quest 1 does not have, so it is not complete. The
    // unknown quest 3 is never complete, not even at 0.
    for (const Case& c : cases)
        EXPECT_EQ(mQuests.IsPossibleComplete(7, c.quest, c.progress), c.complete) << c.quest << " " << c.progress;
    // The result is the number of items the choice gives, 3 of item 10, and 0 when the quest does
    // not offer the item or has no choice at all.
    EXPECT_EQ(mQuests.IsSelectRewardItem(1, 10), 3u);
    EXPECT_EQ(mQuests.IsSelectRewardItem(1, 12), 0u);
    EXPECT_EQ(mQuests.IsSelectRewardItem(2, 10), 0u);
    // Quest 1 offers items and no buff, so buff 0 must not pass as a choice; an unknown quest
    // gives false as well.
    EXPECT_FALSE(mQuests.IsSelectRewardBuff(1, 0));
    EXPECT_FALSE(mQuests.IsSelectRewardBuff(3, 11));
    EXPECT_TRUE(mQuests.IsHaveQuest(1, 5));
    EXPECT_FALSE(mQuests.IsHaveQuest(2, 5));
    EXPECT_FALSE(mQuests.IsHaveQuest(1, 0));
}

TEST_F(QuestManagerTest, QuestMonstersAreKeptByPlayerAndQuest)
{
    // The arguments are player, quest and monster. No quest file is loaded, so this bookkeeping
    // does not depend on known quests.
    EXPECT_TRUE(mQuests.AddQuestMonster(1, 10, 500));
    EXPECT_TRUE(mQuests.AddQuestMonster(1, 10, 501));
    EXPECT_TRUE(mQuests.AddQuestMonster(1, 11, 502));
    EXPECT_TRUE(mQuests.AddQuestMonster(2, 10, 503));
    // The call hands back the monsters it takes out, for this player and quest alone: 502 of quest
    // 11 and player 2's 503 stay. A second call therefore finds nothing.
    EXPECT_EQ(mQuests.DelQuestMonster(1, 10), (std::vector<uint32_t>{500, 501}));
    EXPECT_TRUE(mQuests.DelQuestMonster(1, 10).empty());
    // Gives what is left over the player's quests, which is 502, since 500 and 501 are gone
    // already.
    EXPECT_EQ(mQuests.RemovePlayerQuestMonster(1), (std::vector<uint32_t>{502}));
    EXPECT_EQ(mQuests.RemovePlayerQuestMonster(2), (std::vector<uint32_t>{503}));
    EXPECT_TRUE(mQuests.RemovePlayerQuestMonster(2).empty());
}

TEST_F(QuestManagerTest, TheTimeEventOfferComesAtTheFirstHourThenHourly)
{
    mQuests.SetFirstTimeEvent(1000);
    // The time has to be passed, not just reached: 1000 gives nothing and 1001 does. The next hour
    // is counted from the offer, so at 1001 plus an hour it is again one millisecond early.
    EXPECT_FALSE(mQuests.Process(0, 1000));
    EXPECT_TRUE(mQuests.Process(0, 1001));
    EXPECT_FALSE(mQuests.Process(0, 1001 + QUEST_TIME_EVENT_MS));
    EXPECT_TRUE(mQuests.Process(0, 1002 + QUEST_TIME_EVENT_MS));
    // The game clock wraps: the offer still comes an hour later.
    mQuests.SetFirstTimeEvent(UINT32_MAX - 10);
    // From UINT32_MAX - 10 to 5 the clock advances by 16, so the event is due. Comparing the two
    // values directly would put 5 far before it.
    EXPECT_TRUE(mQuests.Process(0, 5));
    EXPECT_FALSE(mQuests.Process(0, 5 + QUEST_TIME_EVENT_MS));

    std::tm local{};
    local.tm_year = 126;
    local.tm_mon = 11;
    local.tm_mday = 17;
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 59;
    // -1 lets mktime find out whether daylight saving applies. The time is 23:59:59, so the next
    // hour lies one second ahead, past midnight.
    local.tm_isdst = -1;
    EXPECT_EQ(MillisecondsToNextHour(std::mktime(&local)), 1000u);
    local.tm_min = 0;
    local.tm_sec = 0;
    // mktime writes its result back into the struct, this field included, so it is set to -1 again
    // before the second call.
    local.tm_isdst = -1;
    // Exactly on the hour the answer is a full hour, not 0.
    EXPECT_EQ(MillisecondsToNextHour(std::mktime(&local)), QUEST_TIME_EVENT_MS);
}

TEST_F(QuestManagerTest, EveryQuestNeedsTheQuestScript)
{
    mScript.Release();
    Write("Quests.txt", Quest(1));
    cQuestScript* script = QUESTSCRIPT;
    ASSERT_EQ(script, &mScript);
    // Init is called directly below, because Load would run the script's Init first and clear this
    // record. Quest 1 has no trigger section and still collides, so a record is filed for quests
    // without triggers too.
    ASSERT_TRUE(mScript.Insert(1, std::make_unique<sQuestTrigger>())); // the index is taken already
    EXPECT_FALSE(mQuests.Init());
    EXPECT_NE(mQuests.GetLoadError().find("quest 1: its trigger record cannot be filed"), std::string::npos);
    // A null record is refused even though index 2 is free.
    EXPECT_FALSE(mScript.Insert(2, nullptr));
}
} // namespace

namespace
{
using SampleQuestsTest = TableFixture;

TEST_F(SampleQuestsTest, SampleContentQuestsLoad)
{
    const std::filesystem::path source = std::filesystem::path(nyra::test::SourceDir()) / "data" / "Script" / "Resource";
    // The sample files are copied into the fixture's tree, so they are read through the same
    // relative paths as the written ones. copy_file throws if a source is absent, which fails the
    // test.
    for (const char* name :
         {"List_Quest.txt", "Quest_Village.txt", "Quest_Errands.txt", "Quest_Tutorial.txt", "NpcQuestList.txt"})
        std::filesystem::copy_file(source / name, mRoot / "Script" / "Resource" / name);
    cQuestScript script;
    cQuestManager quests;
    ASSERT_TRUE(script.Init() && quests.Init()) << quests.GetLoadError();
    EXPECT_EQ(quests.GetQuestMap().size(), 10u);
    // Two duties: the first asks for 2 and the second for 1.
    EXPECT_EQ(quests.GetQuestDefine(2)->mGoal, 0x0102u);
    EXPECT_EQ(quests.GetQuestDefine(9000)->mGoal, 0x0303u) << "three rabbits and three of their tails";
    EXPECT_EQ(quests.GetTriggerQuestList(QUEST_TRIGGER_EVENT), (std::vector<uint32_t>{3}));
    ASSERT_NE(quests.GetNpcQuestList(101), nullptr);
    EXPECT_EQ(quests.GetNpcQuestList(101)->size(), 4u);
    EXPECT_EQ(*quests.GetNpcQuestList(102), (std::set<uint32_t>{9100, 9101, 9102}));
    // The tutorial's quest, offered only by the training grounds' instructor.
    ASSERT_NE(quests.GetQuestDefine(500), nullptr);
    EXPECT_EQ(quests.GetQuestDefine(500)->mType, 1u);
    ASSERT_NE(quests.GetNpcQuestList(109), nullptr);
    // These numbers describe the sample content, so adding or moving a quest there means changing
    // the expected counts and sets here.
    EXPECT_EQ(*quests.GetNpcQuestList(109), (std::set<uint32_t>{500}));
}
} // namespace
