// The quest block and its sections: "quest" index { keyword arguments ... }. Inside a block and its sections,
// words that take no part are passed over.
#include <ctime>
#include <functional>

#include "GameSrv/data/QuestManager.h"
#include "GameSrv/data/QuestParser.h"
#include "GameSrv/data/SkillScript.h"

namespace
{
constexpr uint32_t kMaxInfoEntries = 8;
// 255 is the largest count that fits the eight bits ParseDuty gives each duty.
constexpr uint32_t kMaxGoalCount = 255; // one byte of the goal per duty

// A buff or debuff is kept only when the skill tables know it and it is not of kind 1.
void AddBuff(tQuestList<uint32_t, 3>& list, uint32_t id)
{
    // The skill tables must be loaded before the quests: without them every id is dropped here. A
    // dropped id is no error, so the quest loads without that buff.
    const cSkillScript* skills = SKILLSCRIPT;
    const sInfluenceInfo* info = skills ? skills->GetSkillInfo(id) : nullptr;
    if (info && info->mKind != 1)
        list.Add(id);
}

// Reads the item index, then the count, and adds the pair only when both were read.
bool AddItem(cQuestParser& parser, tQuestList<sQuestItem, 5>& list)
{
    sQuestItem item{};
    if (!parser.Int(item.mItemIdx) || !parser.Int(item.mCount))
        return false;
    list.Add(item);
    return true;
}

// False means the id could not be read; an id that AddBuff leaves out still answers true.
bool AddBuffFrom(cQuestParser& parser, tQuestList<uint32_t, 3>& list)
{
    uint32_t id = 0;
    if (!parser.Int(id))
        return false;
    AddBuff(list, id);
    return true;
}

// "{" then entries up to "}": each keyword token goes to `entry`, which reads its arguments (false fails);
// other tokens are passed over.
bool Section(cQuestParser& parser, const char* name, const std::function<bool(const LexerToken&)>& entry)
{
    if (!parser.Expect("{"))
        return false;
    LexerToken token;
    for (;;)
    {
        if (!parser.Next(token, name))
            return false;
        // Braces are not counted, so the first bare "}" ends the section, even one that closes an
        // inner block. A quoted "}" does not.
        if (token.type != TOKEN_STRING && token.text == "}")
            return true;
        // Numbers and plain words fall through here, and this is also how the arguments of a
        // keyword that `entry` ignores are passed over.
        if (token.type >= TOKEN_FIRST_KEYWORD && !entry(token))
            return false;
    }
}

// Tokens up to ")", each handed to `entry`.
bool List(cQuestParser& parser, const char* name, const std::function<bool(const LexerToken&)>& entry)
{
    LexerToken token;
    for (;;)
    {
        if (!parser.Next(token, name))
            return false;
        if (token.type != TOKEN_STRING && token.text == ")")
            return true;
        // Unlike Section, nothing is filtered: every token before the ")" reaches `entry`, which
        // must decide what to do with unexpected ones.
        if (!entry(token))
            return false;
    }
}

// Anything but an integer token counts as 0 and raises no error, so a word in a list of jobs or
// linked quests is stored as 0.
int64_t NumberOf(const LexerToken& token)
{
    return token.type == TOKEN_INTEGER ? StrToLong(token.text.c_str(), nullptr, 10) : 0;
}
} // namespace

// Reads the index and the braces, then sends each keyword to the field or section parser it
// belongs to. Keywords may come in any order, and a repeated one overwrites the earlier value or
// section. Whether the result is complete is not judged here; FileQuest does that after the
// closing brace.
bool cQuestManager::ParseQuest(cQuestParser& parser, sQuestDefine& define, sQuestTrigger& trigger)
{
    if (!parser.Int(define.mQuestIdx) || !parser.Expect("{"))
        return false;
    const uint32_t quest = define.mQuestIdx;
    LexerToken token;
    for (;;)
    {
        if (!parser.Next(token, "a quest block"))
            return false;
        if (token.type != TOKEN_STRING && token.text == "}")
            return true;
        bool read = true;
        switch (token.type)
        {
        case QK_TITLE: read = parser.Int(define.mTitle); break;
        case QK_TYPE: read = parser.Int(define.mType); break;
        case QK_DESCRIPTION: read = parser.Int(define.mDescription[0]) && parser.Int(define.mDescription[1]); break;
        // The argument is itself a keyword: QK_QUEST_REPEAT stores 1, QK_QUEST_CHALLENGE stores 0,
        // and any other word fails the load.
        case QK_REPEAT:
            if (!parser.Next(token, "a quest block"))
                return false;
            if (token.type != QK_QUEST_CHALLENGE && token.type != QK_QUEST_REPEAT)
                return parser.Fail("quest %u: repeat \"%s\"", quest, token.text.c_str());
            define.mRepeat = token.type == QK_QUEST_REPEAT ? 1 : 0;
            break;
        case QK_GROUP: read = parser.Int(define.mGroup); break;
        case QK_GIVENPC: read = parser.Int(define.mGiveNpc); break;
        case QK_TAKENPC: read = parser.Int(define.mTakeNpc); break;
        case QK_TAKEMAP: read = parser.Int(define.mTakeMap); break;
        case QK_SELECTCOUNT: read = parser.Int(define.mSelectCount); break;
        case QK_LEVEL: read = parser.Int(define.mLevel); break;
        // The number is read only to check and consume it; nothing is stored.
        case QK_SHOWLOWLEVEL:
        {
            int64_t ignored = 0;
            read = parser.Int(ignored);
            break;
        }
        case QK_INFO: read = ParseInfo(parser); break;
        case QK_DUTY: read = ParseDuty(parser, define); break;
        case QK_LIMIT: read = ParseLimit(parser, define); break;
        case QK_END: read = ParseEnd(parser, define); break;
        case QK_DEFAULT: read = ParseDefaultReward(parser, define); break;
        case QK_SELECT: read = ParseSelectReward(parser, define); break;
        case QK_FAIL: read = ParseFail(parser, define); break;
        case QK_TRIGGER: read = ParseTrigger(parser, define, trigger); break;
        // Unknown words and their arguments are passed over one token at a time. A new kind of
        // section needs its own case above, or its closing brace would end the quest early.
        default: break;
        }
        if (!read)
            return false;
    }
}

// Checks the shape of the info entries and keeps none of their values. It is stricter than
// Section: any word other than "map" is an error.
bool cQuestManager::ParseInfo(cQuestParser& parser)
{
    if (!parser.Expect("{"))
        return false;
    LexerToken token;
    for (uint32_t entries = 0;; ++entries)
    {
        if (!parser.Next(token, "an info block"))
            return false;
        if (token.type != TOKEN_STRING && token.text == "}")
            return true;
        if (token.type != QK_MAP)
            return parser.Fail("info entry \"%s\" is not \"map\"", token.text.c_str());
        // The count is tested before the entry is read, so the eighth entry passes and the ninth
        // fails.
        if (entries == kMaxInfoEntries)
            return parser.Fail("more than %u info entries", kMaxInfoEntries);
        int64_t value = 0;
        double position = 0.0;
        if (!parser.Int(value) || !parser.Int(value) || !parser.Int(value) || !parser.Number(position) ||
            !parser.Int(value))
            return false;
    }
}

// Collects the duties in file order and builds the goal from their counts. The block replaces the
// quest's duties only after it has been read in full.
bool cQuestManager::ParseDuty(cQuestParser& parser, sQuestDefine& define)
{
    auto duty = std::make_unique<sQuestDuty>();
    uint32_t counts[sQuestDuty::kMaxDuties] = {};
    const bool read = Section(parser, "a duty block", [&](const LexerToken& token) {
        sQuestDutyEntry entry{};
        // Duties without a count of their own, such as talking to an NPC or putting a card, are
        // done after one time.
        uint32_t count = 1;
        bool values = true;
        switch (token.type)
        {
        case QK_HUNT:
            entry.mKind = QUEST_DUTY_HUNT;
            values = parser.Int(entry.mValue1) && parser.Int(entry.mValue2);
            count = entry.mValue2;
            break;
        case QK_COLLECT:
            entry.mKind = QUEST_DUTY_COLLECT;
            values = parser.Int(entry.mValue1) && parser.Int(entry.mValue2);
            count = entry.mValue2;
            break;
        case QK_TALKNPC:
            entry.mKind = QUEST_DUTY_TALKNPC;
            values = parser.Int(entry.mValue1);
            break;
        // The file gives the value for mValue3 first and the one for mValue1 second, so the order
        // of these two reads must stay.
        case QK_ACTIVESKILL:
            entry.mKind = QUEST_DUTY_ACTIVESKILL;
            values = parser.Int(entry.mValue3) && parser.Int(entry.mValue1);
            break;
        case QK_ENHANCE:
            entry.mKind = QUEST_DUTY_ENHANCE;
            entry.mEnhance = 1;
            break;
        case QK_PUTCARD:
            entry.mKind = QUEST_DUTY_PUTCARD;
            entry.mCard = 1;
            break;
        case QK_PVP:
        {
            uint32_t mode = 0;
            if (!parser.Int(mode) || !parser.Int(entry.mValue1) || !parser.Int(count))
                return false;
            // The range check comes before the subtraction below, which for mode 0 would give the
            // kind just before QUEST_DUTY_PVP.
            if (mode < 1 || mode > 3)
                return parser.Fail("PvP duty mode %u is not 1, 2 or 3", mode);
            // Modes 1, 2 and 3 become three consecutive kinds starting at QUEST_DUTY_PVP, so those
            // kinds must stay adjacent.
            entry.mKind = QUEST_DUTY_PVP + mode - 1;
            entry.mValue2 = count & 0xFFFF;
            break;
        }
        // Returns before a slot is used, so a keyword that is no duty does not count towards the
        // limit.
        default:
            return true;
        }
        if (!values)
            return false;
        // Must come before the two writes below, which use mCount as the index into arrays of this
        // size.
        if (duty->mCount == sQuestDuty::kMaxDuties)
            return parser.Fail("more than %zu duties", sQuestDuty::kMaxDuties);
        // A count the goal's byte cannot hold would spill into the next duty's progress.
        if (count > kMaxGoalCount)
            return parser.Fail("duty count %u above %u", count, kMaxGoalCount);
        counts[duty->mCount] = count;
        duty->mDuties[duty->mCount++] = entry;
        return true;
    });
    if (!read)
        return false;
    // Packs one byte per duty with the first duty lowest, which is why the loop runs backwards.
    // Counts 5 and 1 give 1 first, then 1 << 8 | 5 = 261. A block without duties leaves the goal
    // at 0, which IsPossibleComplete never accepts.
    define.mGoal = 0;
    for (int i = duty->mCount - 1; i >= 0; --i)
        define.mGoal = define.mGoal << 8 | counts[i];
    define.mDuty = std::move(duty);
    return true;
}

// The limit record is attached only when the whole block was read, so a quest without the block
// keeps a null limit.
bool cQuestManager::ParseLimit(cQuestParser& parser, sQuestDefine& define)
{
    auto limit = std::make_unique<sQuestLimit>();
    const bool read = Section(parser, "a limit block", [&](const LexerToken& token) {
        switch (token.type)
        {
        case QK_GIVEITEM: return AddItem(parser, limit->mGiveItems);
        case QK_BUFF: return AddBuffFrom(parser, limit->mBuffs);
        case QK_DEBUFF: return AddBuffFrom(parser, limit->mDebuffs);
        case QK_EQUIPITEM:
        {
            uint32_t item = 0;
            if (!parser.Int(item))
                return false;
            limit->mEquipItems.Add(item);
            return true;
        }
        case QK_TIMETYPE: return parser.Int(limit->mTimeType);
        case QK_TIME: return parser.Int(limit->mTime);
        // A map change position and a monster exclude each other. Each of the three cases checks
        // for the other side, since the file may name them in either order; 0 counts as not set.
        case QK_MAPCHANGEPOS:
            if (limit->mMonster[0] != 0 || limit->mMonster[1] != 0 || limit->mMonsterTime != 0)
                return parser.Fail("a limit with a monster takes no map change position");
            return parser.Int(limit->mMapChangePos);
        case QK_MONSTER:
            if (limit->mMapChangePos != 0)
                return parser.Fail("a limit with a map change position takes no monster");
            return parser.Int(limit->mMonster[0]) && parser.Int(limit->mMonster[1]);
        case QK_MONSTERTIME:
            if (limit->mMapChangePos != 0)
                return parser.Fail("a limit with a map change position takes no monster time");
            return parser.Int(limit->mMonsterTime);
        case QK_TAKEMONEY: return parser.Int(limit->mTakeMoney);
        case QK_TUTORIALMODE: return parser.Int(limit->mTutorialMode);
        default: return true;
        }
    });
    if (read)
        define.mLimit = std::move(limit);
    return read;
}

bool cQuestManager::ParseEnd(cQuestParser& parser, sQuestDefine& define)
{
    // Taken items go through the same pair reader as given ones, index first and count second;
    // debuffs pass the same skill-table filter as buffs.
    auto end = std::make_unique<sQuestEnd>();
    const bool read = Section(parser, "an end block", [&](const LexerToken& token) {
        switch (token.type)
        {
        case QK_TAKEITEM: return AddItem(parser, end->mTakeItems);
        case QK_BUFF: return AddBuffFrom(parser, end->mBuffs);
        case QK_DEBUFF: return AddBuffFrom(parser, end->mDebuffs);
        case QK_TUTORIALMODE: return parser.Int(end->mTutorialMode);
        default: return true;
        }
    });
    if (read)
        define.mEnd = std::move(end);
    return read;
}

// The default reward and the select reward share one record type. This block fills all the fields
// handled below, while the select block takes buffs and items only.
bool cQuestManager::ParseDefaultReward(cQuestParser& parser, sQuestDefine& define)
{
    auto reward = std::make_unique<sQuestReward>();
    const bool read = Section(parser, "a default block", [&](const LexerToken& token) {
        switch (token.type)
        {
        case QK_BUFF: return AddBuffFrom(parser, reward->mBuffs);
        case QK_MAPCHANGEPOS: return parser.Int(reward->mMapChangePos);
        case QK_CHANGEJOB: return parser.Int(reward->mChangeJob);
        case QK_GIVETITLE: return parser.Int(reward->mTitle);
        case QK_PVPPOINT: return parser.Int(reward->mPvPPoint);
        case QK_EXP: return parser.Int(reward->mExp);
        case QK_SXP: return parser.Int(reward->mSxp);
        case QK_MONEY: return parser.Int(reward->mMoney);
        case QK_SKILLPOINT: return parser.Int(reward->mSkillPoint);
        case QK_ITEM: return AddItem(parser, reward->mItems);
        default: return true;
        }
    });
    if (read)
        define.mDefaultReward = std::move(reward);
    return read;
}

// IsSelectRewardItem and IsSelectRewardBuff search the lists filled here. Even an empty block
// creates the record, and IsValidQuest then demands a select count above 0.
bool cQuestManager::ParseSelectReward(cQuestParser& parser, sQuestDefine& define)
{
    auto reward = std::make_unique<sQuestReward>();
    const bool read = Section(parser, "a select block", [&](const LexerToken& token) {
        switch (token.type)
        {
        case QK_BUFF: return AddBuffFrom(parser, reward->mBuffs);
        case QK_ITEM: return AddItem(parser, reward->mItems);
        // Other reward keywords, such as money, are passed over here together with their numbers.
        default: return true;
        }
    });
    if (read)
        define.mSelectReward = std::move(reward);
    return read;
}

// Takes buffs and debuffs only; the record stays null for a quest without a fail block.
bool cQuestManager::ParseFail(cQuestParser& parser, sQuestDefine& define)
{
    auto fail = std::make_unique<sQuestFail>();
    const bool read = Section(parser, "a fail block", [&](const LexerToken& token) {
        switch (token.type)
        {
        case QK_BUFF: return AddBuffFrom(parser, fail->mBuffs);
        case QK_DEBUFF: return AddBuffFrom(parser, fail->mDebuffs);
        default: return true;
        }
    });
    if (read)
        define.mFail = std::move(fail);
    return read;
}

// Reads one condition with its bracketed arguments. A quest may hold several trigger lines: they
// all fill the same trigger record, and where more than one sets the trigger class, the last one
// decides.
bool cQuestManager::ParseTrigger(cQuestParser& parser, sQuestDefine& define, sQuestTrigger& trigger)
{
    LexerToken condition;
    if (!parser.Next(condition, "a trigger"))
        return false;
    // The range test relies on the condition tokens being numbered without a stranger between
    // QK_TE_LEVEL and QK_TE_PCONLY; one inserted there without a case would be read as
    // QK_TE_PCONLY.
    if (condition.type < QK_TE_LEVEL || condition.type > QK_TE_PCONLY)
        return true; // not a condition: the word is passed over
    if (!parser.Expect("("))
        return false;
    const char* list = "a trigger's list";
    switch (condition.type)
    {
    case QK_TE_LEVEL:
        return parser.Int(trigger.mLevelMin) && parser.Int(trigger.mLevelMax) && parser.Expect(")");
    // Races are stored as 0 for human, 1 for beast and 2 for elf. Entries after the third are
    // still checked but not stored, which keeps the index inside the array.
    case QK_TE_RACE:
        return List(parser, list, [&](const LexerToken& token) {
            if (token.type != QK_HUMAN && token.type != QK_BEAST && token.type != QK_ELF)
                return parser.Fail("race \"%s\"", token.text.c_str());
            if (trigger.mRaceCount < 3)
                trigger.mRaces[trigger.mRaceCount++] =
                    token.type == QK_HUMAN ? 0 : (token.type == QK_BEAST ? 1 : 2);
            return true;
        });
    case QK_TE_GENDER:
        return parser.Int(trigger.mGender) && parser.Expect(")");
    // The jobs form a set, and a repeated number fails the load instead of being merged.
    case QK_TE_JOB:
        return List(parser, list, [&](const LexerToken& token) {
            const uint32_t job = static_cast<uint32_t>(NumberOf(token));
            return trigger.mJobs.insert(job).second || parser.Fail("job %u given twice", job);
        });
    case QK_TE_HAVEITEM:
        return parser.Int(trigger.mItemIdx) && parser.Int(trigger.mItemCount) && parser.Expect(")");
    // Linked quests keep their file order and are not checked against the loaded quests, so one
    // may name a quest from a later file.
    case QK_TE_LINKQUEST:
        return List(parser, list, [&](const LexerToken& token) {
            trigger.mLinkQuests.push_back(static_cast<uint32_t>(NumberOf(token)));
            return true;
        });
    // The class is set before the list is read; FileQuest later uses it to put the quest among the
    // event quests.
    case QK_TE_DAYEVENT:
        define.mTriggerClass = QUEST_TRIGGER_EVENT;
        return List(parser, list, [&](const LexerToken& token) {
            // The position in this table is the stored day, Sunday 0 to Saturday 6, the same
            // numbering as tm_wday. The order must not change.
            static constexpr int32_t kDays[] = {QK_SUN, QK_MON, QK_TUE, QK_WED, QK_THU, QK_FRI, QK_SAT};
            uint8_t day = 0;
            while (day < 7 && kDays[day] != token.type)
                ++day;
            if (day == 7)
                return parser.Fail("weekday \"%s\"", token.text.c_str());
            // Repeated days are stored again and use up places, so the limit guards the array and
            // not the number of different days.
            if (trigger.mWeekdayCount == 7)
                return parser.Fail("more than 7 weekdays");
            trigger.mWeekdays[trigger.mWeekdayCount++] = day;
            return true;
        });
    case QK_TE_TIMEEVENT:
        define.mTriggerClass = QUEST_TRIGGER_EVENT;
        return parser.Int(trigger.mStartHour) && parser.Int(trigger.mEndHour) && parser.Expect(")");
    case QK_TE_TRANSMON:
        define.mTriggerClass = QUEST_TRIGGER_TRANSFORM;
        return parser.Int(trigger.mTransformId) && parser.Expect(")");
    case QK_TE_SETTITLE:
        define.mTriggerClass = QUEST_TRIGGER_TITLE;
        return parser.Int(trigger.mTitleId) && parser.Expect(")");
    // Three numbers: the kind, then the lowest and the highest value. The trigger class is left
    // alone, as it is for level, race, gender, job, item and link conditions.
    case QK_TE_SJOBSKILL:
        return parser.Int(trigger.mSJobSkillKind) && parser.Int(trigger.mSJobSkillMin) &&
               parser.Int(trigger.mSJobSkillMax) && parser.Expect(")");
    case QK_TE_DAYLIMIT:
    {
        define.mTriggerClass = QUEST_TRIGGER_EVENT;
        // Zeroed first, so minutes and seconds are 0 and the expiry falls on the full hour.
        std::tm date{};
        if (!parser.Int(date.tm_year) || !parser.Int(date.tm_mon) || !parser.Int(date.tm_mday) ||
            !parser.Int(date.tm_hour) || !parser.Expect(")"))
            return false;
        // std::tm counts years from 1900 and months from 0: year 2000 becomes 100 and month 12
        // becomes 11.
        date.tm_year -= 1900;
        date.tm_mon -= 1;
        // A negative value lets mktime work out whether daylight saving time applies on that day.
        date.tm_isdst = -1;
        // Read as the server's local time. mktime carries values outside their range over instead
        // of refusing them, so hour 24 becomes midnight of the next day.
        trigger.mExpiry = std::mktime(&date);
        return true;
    }
    default: // QK_TE_PCONLY
        return parser.Int(trigger.mPcOnly) && parser.Expect(")");
    }
}
