// The acceptance check of the quests' trigger conditions, the shared-credit check and the reset time.
#include "GameSrv/data/QuestScript.h"

#include <gtest/gtest.h>

#include <string>

#include "GameSrv/data/QuestManager.h"
#include "GameSrv/data/tests/TableFixture.h"

namespace
{
// Turns wall-clock fields into a time_t in the machine's own zone. std::tm counts years from 1900
// and months from 0, so 2026 and 12 are stored as 126 and 11.
std::time_t LocalTime(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // With -1, mktime works out for itself whether summer time applies on that date. A fixed 0
    // would move the result by an hour in zones where it does, and the hour conditions below would
    // then fail.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// A Thursday evening.
const std::time_t kThursday2059 = LocalTime(2026, 12, 17, 20, 59);

// Tests call Load first, which writes Quests.txt and reads the tables, and then ask mScript. SetUp
// writes the two files that stay the same: the list that names Quests.txt and an empty NPC quest
// list.
class QuestScriptTest : public TableFixture
{
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        Write("List_Quest.txt", "questlist { \"Quests.txt\" }");
        Write("NpcQuestList.txt", "");
    }

    // One quest 1 with the trigger text given.
    void Load(const std::string& triggers)
    {
        Write("Quests.txt", "quest 1 { description 1 2 takenpc 5 duty { hunt 7 1 } " + triggers + " }");
        // An ASSERT in a helper returns from the helper only. After a failed load the calling test
        // goes on, so its later expectations may fail as well.
        ASSERT_TRUE(mScript.Init() && mQuests.Init()) << mQuests.GetLoadError();
    }

    // A connected level 15 candidate without cafe membership, transformation or special job skill.
    // Each case changes only the field its condition looks at, so a refusal can be traced to that
    // field.
    static sQuestCandidate Candidate()
    {
        sQuestCandidate who;
        who.connected = true;
        who.level = 15;
        who.race = 0;
        who.gender = 1;
        who.job = 1000;
        who.now = kThursday2059;
        // The candidate owns 3 units of item 10 and the answer is capped at the number wanted.
        // Wanting 3 gives 3 and passes; wanting 4 still gives 3 and is refused.
        who.countItems = [](uint32_t item, uint32_t wanted) { return item == 10 ? std::min(wanted, 3u) : 0u; };
        // Only quest 8 counts as finished, so a link to 8 passes while a link to 8 and 9 fails on
        // 9: every linked quest must be done.
        who.isEndQuest = [](uint32_t quest) { return quest == 8; };
        return who;
    }

    cQuestScript mScript;
    cQuestManager mQuests;
};

TEST_F(QuestScriptTest, AcceptanceConditionsAnswerTheirCodes)
{
    // The rows pin the edges. For levels 10 to 20, level 8 is answered as slightly low but 7 as
    // plainly outside. Hours 20 to 22 include 20:59 and exclude 22:00. A day limit at hour 21
    // still admits 20:59, and one at hour 20 does not.
    struct Case
    {
        const char* trigger;
        void (*change)(sQuestCandidate&);
        int code;
    } cases[] = {
        {"", [](sQuestCandidate&) {}, QUEST_ACCEPT_OK},
        {"", [](sQuestCandidate& w) { w.connected = false; }, QUEST_ACCEPT_NOT_CONNECTED},
        {"trigger TE_PCONLY ( 1 )", [](sQuestCandidate&) {}, QUEST_ACCEPT_CAFE_ONLY},
        {"trigger TE_PCONLY ( 1 )", [](sQuestCandidate& w) { w.cafeMember = true; }, QUEST_ACCEPT_OK},
        {"trigger TE_LEVEL ( 10 20 )", [](sQuestCandidate&) {}, QUEST_ACCEPT_OK},
        {"trigger TE_LEVEL ( 10 20 )", [](sQuestCandidate& w) { w.level = 8; }, QUEST_ACCEPT_LOW_LEVEL},
        {"trigger TE_LEVEL ( 10 20 )", [](sQuestCandidate& w) { w.level = 7; }, QUEST_ACCEPT_LEVEL},
        {"trigger TE_LEVEL ( 10 20 )", [](sQuestCandidate& w) { w.level = 21; }, QUEST_ACCEPT_LEVEL},
        {"trigger TE_LEVEL ( 0 20 )", [](sQuestCandidate& w) { w.level = 1; }, QUEST_ACCEPT_OK},
        // Slightly below the level but refused later: the later refusal holds.
        {"trigger TE_LEVEL ( 10 20 ) trigger TE_GENDER ( 0 )", [](sQuestCandidate& w) { w.level = 9; },
         QUEST_ACCEPT_GENDER},
        {"trigger TE_RACE ( ELF BEAST )", [](sQuestCandidate&) {}, QUEST_ACCEPT_RACE},
        {"trigger TE_RACE ( HUMAN ELF BEAST )", [](sQuestCandidate&) {}, QUEST_ACCEPT_OK},
        {"trigger TE_GENDER ( 1 )", [](sQuestCandidate&) {}, QUEST_ACCEPT_OK},
        {"trigger TE_JOB ( 1100 1200 )", [](sQuestCandidate&) {}, QUEST_ACCEPT_JOB},
        {"trigger TE_JOB ( 1100 1000 )", [](sQuestCandidate&) {}, QUEST_ACCEPT_OK},
        {"trigger TE_HAVEITEM ( 10 3 )", [](sQuestCandidate&) {}, QUEST_ACCEPT_OK},
        {"trigger TE_HAVEITEM ( 10 4 )", [](sQuestCandidate&) {}, QUEST_ACCEPT_ITEM},
        {"trigger TE_LINKQUEST ( 8 )", [](sQuestCandidate&) {}, QUEST_ACCEPT_OK},
        {"trigger TE_LINKQUEST ( 8 9 )", [](sQuestCandidate&) {}, QUEST_ACCEPT_LINKED},
        {"trigger TE_TRANSMON ( 41 )", [](sQuestCandidate&) {}, QUEST_ACCEPT_TRANSFORM},
        {"trigger TE_TRANSMON ( 41 )", [](sQuestCandidate& w) { w.transformId = 41; }, QUEST_ACCEPT_OK},
        {"trigger TE_SETTITLE ( 8 )", [](sQuestCandidate&) {}, QUEST_ACCEPT_TITLE},
        {"trigger TE_DAYEVENT ( SAT SUN )", [](sQuestCandidate&) {}, QUEST_ACCEPT_WEEKDAY},
        {"trigger TE_DAYEVENT ( SAT THU )", [](sQuestCandidate&) {}, QUEST_ACCEPT_OK},
        {"trigger TE_TIMEEVENT ( 20 22 )", [](sQuestCandidate&) {}, QUEST_ACCEPT_OK},
        {"trigger TE_TIMEEVENT ( 20 22 )", [](sQuestCandidate& w) { w.now = LocalTime(2026, 12, 17, 22, 0); },
         QUEST_ACCEPT_HOUR},
        {"trigger TE_TIMEEVENT ( 20 22 )", [](sQuestCandidate& w) { w.now = LocalTime(2026, 12, 17, 19, 59); },
         QUEST_ACCEPT_HOUR},
        {"trigger TE_DAYLIMIT ( 2026 12 17 21 )", [](sQuestCandidate&) {}, QUEST_ACCEPT_OK},
        {"trigger TE_DAYLIMIT ( 2026 12 17 20 )", [](sQuestCandidate&) {}, QUEST_ACCEPT_EXPIRED},
        {"trigger TE_SJOBSKILL ( 3 5 9 )", [](sQuestCandidate&) {}, QUEST_ACCEPT_SJOB_KIND},
        {"trigger TE_SJOBSKILL ( 3 5 9 )", [](sQuestCandidate& w) { w.specialJobSkills[1] = {3, 9}; },
         QUEST_ACCEPT_OK},
        {"trigger TE_SJOBSKILL ( 3 5 9 )", [](sQuestCandidate& w) { w.specialJobSkills[0] = {3, 4}; },
         QUEST_ACCEPT_SJOB_LEVEL},
        // The first slot of the kind decides, even when the second would pass.
        {"trigger TE_SJOBSKILL ( 3 5 9 )",
         [](sQuestCandidate& w) {
             // The range 5 to 9 includes both ends, so level 10 falls outside it and level 6
             // inside.
             w.specialJobSkills[0] = {3, 10};
             w.specialJobSkills[1] = {3, 6};
         },
         QUEST_ACCEPT_SJOB_LEVEL},
    };
    for (const Case& c : cases)
    {
        // The same two objects are loaded again for each case, so Init has to drop the earlier
        // conditions. Otherwise the cafe condition would still refuse the level cases that follow
        // it.
        Load(c.trigger);
        sQuestCandidate who = Candidate();
        c.change(who);
        EXPECT_EQ(mScript.CanAcceptQuest(1, who), c.code) << c.trigger << " level " << who.level;
    }
    EXPECT_EQ(mScript.CanAcceptQuest(2, Candidate()), QUEST_ACCEPT_OK) << "a quest without a trigger record";
}

TEST_F(QuestScriptTest, SharedCreditNeedsBothToMeetTheFormAndTitle)
{
    Load("trigger TE_TRANSMON ( 41 )");
    sQuestCandidate a = Candidate();
    sQuestCandidate b = Candidate();
    a.transformId = 41;
    // Only a has form 41 here, and one matching side is not enough.
    EXPECT_FALSE(mScript.IsSameQuestCondition(1, a, b));
    b.transformId = 41;
    EXPECT_TRUE(mScript.IsSameQuestCondition(1, a, b));
    b.connected = false;
    EXPECT_FALSE(mScript.IsSameQuestCondition(1, a, b));
    // Candidate b is still disconnected here, yet the answer is true: without a trigger record
    // there is no condition to compare.
    EXPECT_TRUE(mScript.IsSameQuestCondition(2, a, b)) << "a quest without a trigger record";
}

TEST_F(QuestScriptTest, ResetTimeIsTheNextLocalMidnight)
{
    Load("");
    // One minute before New Year, the next midnight carries over into the day, the month and the
    // year at once.
    const TIMESTAMP_STRUCT reset = mScript.GetQuestResetTime(1, LocalTime(2026, 12, 31, 23, 59));
    EXPECT_EQ(reset.year, 2027);
    EXPECT_EQ(reset.month, 1);
    EXPECT_EQ(reset.day, 1);
    // The fields are unsigned, so one cannot offset another and a sum of 0 stands for exact
    // midnight.
    EXPECT_EQ(reset.hour + reset.minute + reset.second + reset.fraction, 0u);
    // Quest 2 is not in the file; year 0 is how the caller sees that there is no reset time.
    const TIMESTAMP_STRUCT none = mScript.GetQuestResetTime(2, kThursday2059);
    EXPECT_EQ(none.year, 0);
}
} // namespace
