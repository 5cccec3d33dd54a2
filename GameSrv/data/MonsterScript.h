#pragma once
// One monster kind: a row of MonsterList.txt. Columns 2 and 3 are read and dropped; the column of each field is
// given beside it. The smallest skill reach and its skill byte are filled by the monster skill file, the quest
// drops by the drop tables.
#include <cstdint>
#include <memory>

#include "GameSrv/data/QuestDrop.h"

struct cMonsterScript
{
    uint32_t mMonsterIdx;     // 1
    char mName[512];          // left empty; the client holds the names
    uint32_t mValue4;         // 4
    uint32_t mValue5;         // 5
    uint8_t mKind;            // 6
    uint8_t mValue7;          // 7
    uint8_t mLevel;           // 8
    uint32_t mMaxHP;          // 9
    uint32_t mMaxMP;          // 10
    uint32_t mValue11;        // 11
    uint32_t mValue12;        // 12
    uint16_t mPhyDefense;     // 13
    uint16_t mMagDefense;     // 14
    uint32_t mHit;            // 15
    uint16_t mEvasion;        // 16
    uint32_t mAggroRange;     // 17, also the assist range
    uint8_t mSurroundWeight;  // 18
    float mScale;             // 19
    float mValue20;           // 20
    float mSize;              // 21, multiplied by the scale when a monster is created
    uint32_t mHomeRange;      // 22
    uint16_t mStandWeight;    // 23
    uint16_t mWalkWeight;     // 24
    uint16_t mRunWeight;      // 25
    uint32_t mStandTime;      // 26, ms
    uint32_t mWalkSpeed;      // 27
    uint32_t mRunSpeed;       // 28
    uint8_t mAggressive;      // 29, 1 only for 1
    uint8_t mSeeHidden;       // 30, 1 only for 1
    uint32_t mCombatTime;     // 31, ms
    uint32_t mCombatRange;    // 32, combat-continue range
    uint8_t mEscapeRule;      // 33
    uint8_t mEscapeChance;    // 34, percent
    uint8_t mFullRecovery;    // 35, 1 only for 1
    uint32_t mValue36;        // 36; 1 makes the kind a candidate of the automatic anti-macro check
    float mMinSkillRange;     // smallest reach of the monster's skills, 0 until a skill names it
    uint8_t mMinSkillType;    // range-type byte of that skill
    std::unique_ptr<QuestDropMap> mpQuestDropMap;
};
