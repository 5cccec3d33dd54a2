#pragma once
// The records the quest files make: one definition per quest (kept by the quest manager) and one trigger record
// per quest (kept by the quest script). They live in memory only and are not packed.
#include <cstdint>
#include <ctime>
#include <memory>
#include <set>
#include <vector>

// A list of at most N entries; entries past N are dropped.
template <class T, std::size_t N>
struct tQuestList
{
    uint8_t mCount = 0;
    T mValues[N] = {};

    void Add(const T& value)
    {
        if (mCount < N)
            mValues[mCount++] = value;
    }
};

struct sQuestItem
{
    uint32_t mItemIdx;
    uint32_t mCount;
};

enum eQuestDutyKind : uint32_t
{
    QUEST_DUTY_HUNT = 1,
    QUEST_DUTY_COLLECT = 2,
    QUEST_DUTY_TALKNPC = 3,
    QUEST_DUTY_ACTIVESKILL = 4,
    QUEST_DUTY_ENHANCE = 5,
    QUEST_DUTY_PUTCARD = 6,
    QUEST_DUTY_PVP = 7, // 7, 8 and 9 for the PvP modes 1, 2 and 3
};

struct sQuestDutyEntry
{
    uint32_t mKind;
    uint32_t mValue1;
    uint32_t mValue2;
    uint32_t mValue3;
    uint8_t mEnhance;
    uint8_t mCard;
};

struct sQuestDuty
{
    static constexpr std::size_t kMaxDuties = 8;
    uint8_t mCount = 0;
    sQuestDutyEntry mDuties[kMaxDuties] = {};
};

struct sQuestReward
{
    uint32_t mExp = 0;
    uint32_t mSxp = 0;
    uint32_t mMoney = 0;
    uint32_t mSkillPoint = 0;
    uint32_t mMapChangePos = 0;
    uint16_t mChangeJob = 0;
    uint32_t mTitle = 0;
    uint32_t mPvPPoint = 0;
    tQuestList<uint32_t, 3> mBuffs;
    tQuestList<sQuestItem, 5> mItems;
};

struct sQuestLimit
{
    tQuestList<uint32_t, 3> mBuffs;
    tQuestList<uint32_t, 3> mDebuffs;
    tQuestList<uint32_t, 5> mEquipItems;
    uint8_t mTimeType = 0;
    uint32_t mTime = 0;
    uint32_t mMapChangePos = 0;
    uint32_t mMonster[2] = {};
    uint32_t mMonsterTime = 0;
    tQuestList<sQuestItem, 5> mGiveItems;
    uint32_t mTakeMoney = 0;
    int32_t mTutorialMode = -1;
};

struct sQuestEnd
{
    tQuestList<uint32_t, 3> mBuffs;
    tQuestList<uint32_t, 3> mDebuffs;
    tQuestList<sQuestItem, 5> mTakeItems;
    int32_t mTutorialMode = -1;
};

struct sQuestFail
{
    tQuestList<uint32_t, 3> mBuffs;
    tQuestList<uint32_t, 3> mDebuffs;
};

enum eQuestTriggerClass : uint8_t
{
    QUEST_TRIGGER_EVENT = 0, // a day or time event
    QUEST_TRIGGER_TRANSFORM = 1,
    QUEST_TRIGGER_TITLE = 2,
    QUEST_TRIGGER_NONE = 3,
};

struct sQuestDefine
{
    uint32_t mType = 0;
    uint32_t mQuestIdx = 0;
    uint32_t mTitle = 0;
    uint32_t mDescription[2] = {};
    uint8_t mTriggerClass = QUEST_TRIGGER_NONE;
    uint8_t mRepeat = 0; // 0 a challenge, 1 repeatable
    uint8_t mGroup = 0;
    uint32_t mGiveNpc = 0;
    uint32_t mTakeNpc = 0;
    uint32_t mTakeMap = UINT32_MAX; // not given
    int16_t mSelectCount = 0;
    uint32_t mLevel = 1;
    std::unique_ptr<sQuestDuty> mDuty;
    std::unique_ptr<sQuestReward> mDefaultReward;
    std::unique_ptr<sQuestReward> mSelectReward;
    std::unique_ptr<sQuestLimit> mLimit;
    std::unique_ptr<sQuestEnd> mEnd;
    std::unique_ptr<sQuestFail> mFail;
    // One byte per duty, the first duty in the lowest byte: the progress that completes the quest.
    uint64_t mGoal = 0;
};

struct sQuestTrigger
{
    static constexpr uint16_t kUnset = 0xFFFF;

    int16_t mLevelMin = 0; // 0: no bound
    int16_t mLevelMax = 0;
    uint8_t mRaceCount = 0;
    uint16_t mRaces[3] = {kUnset, kUnset, kUnset};
    uint16_t mGender = kUnset;
    std::set<uint32_t> mJobs;
    uint32_t mItemIdx = 0;
    uint32_t mItemCount = 0;
    std::vector<uint32_t> mLinkQuests;
    uint8_t mWeekdayCount = 0;
    uint8_t mWeekdays[7] = {}; // 0 Sunday to 6 Saturday
    int16_t mStartHour = -1;
    int16_t mEndHour = -1;
    uint32_t mTransformId = 0;
    uint32_t mTitleId = 0;
    uint8_t mSJobSkillKind = 0;
    uint32_t mSJobSkillMin = 0;
    uint32_t mSJobSkillMax = 0;
    std::time_t mExpiry = 0; // 0: none
    uint32_t mPcOnly = 0;
};
