/*
 * Keeps one trigger record per quest index and tests characters against it. Records enter through
 * Insert and stay owned by the map, so pointers handed out by GetTrigger die with Release.
 * CanAcceptQuest runs the conditions in a fixed order and answers with the first refusal, using
 * small helpers for level, race, weekday and special job skill. A quest without a record passes
 * the checks for acceptance and shared credit.
 */
#include "GameSrv/data/QuestScript.h"

#include "GameSrv/data/FindOwnedRecord.h"
#include "common/Timer.h"

bool cQuestScript::Init()
{
    Release();
    return true;
}

void cQuestScript::Release()
{
    mTriggers.clear();
}

bool cQuestScript::Insert(uint32_t questIdx, std::unique_ptr<sQuestTrigger> trigger)
{
    // try_emplace keeps the record already filed, so a duplicate is destroyed on return.
    return trigger && mTriggers.try_emplace(questIdx, std::move(trigger)).second;
}

const sQuestTrigger* cQuestScript::GetTrigger(uint32_t questIdx) const
{
    return FindOwnedRecord(mTriggers, questIdx);
}

namespace
{
// The level condition: a bound below 1 is none; up to two levels under the minimum accept with 32.
int LevelCheck(const sQuestTrigger& t, uint32_t level, int sofar)
{
    const auto l = static_cast<int64_t>(level);
    const bool hasMin = t.mLevelMin >= 1;
    const bool hasMax = t.mLevelMax >= 1;
    if (hasMin && l < t.mLevelMin)
    {
        // With a minimum of 10, levels 8 and 9 go on as QUEST_ACCEPT_LOW_LEVEL while 7 is refused.
        if (t.mLevelMin >= 2 && l < t.mLevelMin - 2)
            return QUEST_ACCEPT_LEVEL;
        sofar = QUEST_ACCEPT_LOW_LEVEL;
    }
    return hasMax && l > t.mLevelMax ? QUEST_ACCEPT_LEVEL : sofar;
}

int SpecialJobSkillCheck(const sQuestTrigger& t, const sQuestCandidate& who)
{
    for (const auto& skill : who.specialJobSkills)
    {
        // The first slot of the wanted kind decides; a second slot of the same kind is not looked
        // at.
        if (skill.kind == t.mSJobSkillKind)
            return skill.level >= t.mSJobSkillMin && skill.level <= t.mSJobSkillMax ? 0 : QUEST_ACCEPT_SJOB_LEVEL;
    }
    return QUEST_ACCEPT_SJOB_KIND;
}

bool HasRace(const sQuestTrigger& t, uint16_t race)
{
    for (uint8_t i = 0; i < t.mRaceCount && i < 3; ++i)
    {
        if (t.mRaces[i] == race)
            return true;
    }
    return false;
}

bool HasWeekday(const sQuestTrigger& t, int weekday)
{
    for (uint8_t i = 0; i < t.mWeekdayCount && i < 7; ++i)
    {
        if (t.mWeekdays[i] == weekday)
            return true;
    }
    return false;
}
} // namespace

int cQuestScript::CanAcceptQuest(uint32_t questIdx, const sQuestCandidate& who) const
{
    const sQuestTrigger* t = GetTrigger(questIdx);
    if (t == nullptr)
        return QUEST_ACCEPT_OK;
    if (!who.connected)
        return QUEST_ACCEPT_NOT_CONNECTED;
    if (t->mPcOnly == 1 && !who.cafeMember)
        return QUEST_ACCEPT_CAFE_ONLY;
    // A low level is only remembered here and returned at the very end, so any later refusal takes
    // its place.
    const int sofar = LevelCheck(*t, who.level, QUEST_ACCEPT_OK);
    if (sofar == QUEST_ACCEPT_LEVEL)
        return sofar;
    if (t->mRaceCount > 0 && !HasRace(*t, who.race))
        return QUEST_ACCEPT_RACE;
    if (t->mGender != sQuestTrigger::kUnset && t->mGender != who.gender)
        return QUEST_ACCEPT_GENDER;
    if (!t->mJobs.empty() && t->mJobs.count(who.job) == 0)
        return QUEST_ACCEPT_JOB;
    // The counter may stop at the wanted amount, so only a smaller result refuses. An unset
    // callback refuses too, since calling an empty std::function throws.
    if (t->mItemCount > 0 && (!who.countItems || who.countItems(t->mItemIdx, t->mItemCount) < t->mItemCount))
        return QUEST_ACCEPT_ITEM;
    for (uint32_t linked : t->mLinkQuests)
    {
        if (!who.isEndQuest || !who.isEndQuest(linked))
            return QUEST_ACCEPT_LINKED;
    }
    if (t->mTransformId != 0 && t->mTransformId != who.transformId)
        return QUEST_ACCEPT_TRANSFORM;
    if (t->mTitleId != 0 && t->mTitleId != who.titleId)
        return QUEST_ACCEPT_TITLE;
    std::tm local{};
    localtime_r(&who.now, &local);
    if (t->mWeekdayCount > 0 && !HasWeekday(*t, local.tm_wday))
        return QUEST_ACCEPT_WEEKDAY;
    // The end hour is excluded: 9 to 18 accepts 9:00 through 17:59. A -1 in either bound turns the
    // condition off.
    if (t->mStartHour != -1 && t->mEndHour != -1 && !(t->mStartHour <= local.tm_hour && local.tm_hour < t->mEndHour))
        return QUEST_ACCEPT_HOUR;
    // One second before the expiry still passes; the expiry second itself refuses.
    if (t->mExpiry != 0 && std::difftime(t->mExpiry, who.now) < 1.0)
        return QUEST_ACCEPT_EXPIRED;
    if (t->mSJobSkillKind != 0)
    {
        if (const int code = SpecialJobSkillCheck(*t, who); code != 0)
            return code;
    }
    return sofar;
}

bool cQuestScript::IsSameQuestCondition(uint32_t questIdx, const sQuestCandidate& a, const sQuestCandidate& b) const
{
    const sQuestTrigger* t = GetTrigger(questIdx);
    if (t == nullptr)
        return true;
    if (!a.connected || !b.connected)
        return false;
    if (t->mTransformId != 0 && (a.transformId != t->mTransformId || b.transformId != t->mTransformId))
        return false;
    return t->mTitleId == 0 || (a.titleId == t->mTitleId && b.titleId == t->mTitleId);
}

TIMESTAMP_STRUCT cQuestScript::GetQuestResetTime(uint32_t questIdx, std::time_t now) const
{
    TIMESTAMP_STRUCT reset{};
    if (GetTrigger(questIdx) == nullptr)
        return reset;
    std::tm local{};
    localtime_r(&now, &local);
    // mktime normalises an overflowing day, so 32 January becomes 1 February.
    local.tm_mday += 1;
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    // -1 makes mktime work out daylight saving for the new day, which may differ from today's.
    local.tm_isdst = -1;
    const std::time_t midnight = std::mktime(&local);
    localtime_r(&midnight, &local);
    return cTimer::MakeTimestamp(reset, local);
}

bool cQuestScript::HasGenderCondition(uint32_t questIdx) const
{
    const sQuestTrigger* t = GetTrigger(questIdx);
    return t != nullptr && t->mGender != sQuestTrigger::kUnset;
}
