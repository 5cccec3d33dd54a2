#pragma once
// The records of a monster mode file: what a monster does while in a mode (buffs, auras, generations and calls,
// skills, immunities, changes to another mode).
#include <cstdint>

enum eModeInfoKind : std::uint32_t
{
    eMODE_BUFF = 0,
    eMODE_GENMONSTER = 1,
    eMODE_CALLMONSTER = 2,
    eMODE_GENTOTEM = 3,
    eMODE_GENGATHERING = 4,
    eMODE_STATE = 6,
    eMODE_AGGRO = 7,
    eMODE_INITSKILL = 8,
    eMODE_CHANGE = 10,
    eMODE_SKILL = 11,
    eMODE_IMMUNE = 12,
    eMODE_AURA = 13,
};

struct sModeInfoBase
{
    explicit sModeInfoBase(std::uint32_t kind) : mKind(kind) {}
    virtual ~sModeInfoBase() = default;
    std::uint32_t mKind;
};

struct sModeBuff : sModeInfoBase
{
    sModeBuff() : sModeInfoBase(eMODE_BUFF) {}
    std::uint32_t mInfluenceIdx = 0;
    std::uint8_t mRemove = 0; // 1: taken off when the monster leaves the mode
};

// Shared by the generation of monsters, totems and gathering points.
struct sModeGeneration : sModeInfoBase
{
    using sModeInfoBase::sModeInfoBase;
    std::uint32_t mIndex = 0;
    std::uint32_t mSequence = 0;
    std::uint8_t mCount = 0;
    std::uint32_t mSpread1 = 0;
    std::uint32_t mSpread2 = 0;
    std::uint8_t mTimed = 0;
    std::uint32_t mTime = 0; // ms
    std::uint32_t mPattern = 0; // generation pattern, 0 for none
};

struct sModeGenMonster : sModeGeneration
{
    sModeGenMonster() : sModeGeneration(eMODE_GENMONSTER) {}
};

struct sCallMonster : sModeInfoBase
{
    sCallMonster() : sModeInfoBase(eMODE_CALLMONSTER) {}
    std::uint32_t mGroupNumber = 0; // of the room's regeneration groups
    std::uint32_t mSequence = 0;
    std::uint8_t mFlag = 0;         // 1: three calls, else one
    std::uint32_t mTime = 0;        // ms before the first call
    std::uint32_t mRepeatTime = 0;  // ms between the calls
};

struct sModeGenTotem : sModeGeneration
{
    sModeGenTotem() : sModeGeneration(eMODE_GENTOTEM) {}
    std::uint32_t mTotemValue = 0; // passed to each totem
};

struct sModeGenGathering : sModeGeneration
{
    sModeGenGathering() : sModeGeneration(eMODE_GENGATHERING) {}
};

struct sModeState : sModeInfoBase
{
    sModeState() : sModeInfoBase(eMODE_STATE) {}
    std::uint32_t mValue = 0;
    std::uint32_t mTime = 0; // ms
};

struct sModeAggro : sModeInfoBase
{
    sModeAggro() : sModeInfoBase(eMODE_AGGRO) {}
};

struct sModeInitSkill : sModeInfoBase
{
    sModeInitSkill() : sModeInfoBase(eMODE_INITSKILL) {}
};

struct sModeCondition
{
    std::uint8_t kind = 0;
    std::uint32_t value = 0;
};

struct sModeChange : sModeInfoBase
{
    sModeChange() : sModeInfoBase(eMODE_CHANGE) {}
    std::uint32_t mTarget = 0;
    sModeCondition mConditions[2];
};

struct sModeSkill : sModeInfoBase
{
    sModeSkill() : sModeInfoBase(eMODE_SKILL) {}
    std::uint32_t mSkillIdx = 0;
    std::uint32_t mValue2 = 0;
    std::uint16_t mValue3 = 0; // cut to 8 bits
    sModeCondition mConditions[2];
};

struct sModeImmune : sModeInfoBase
{
    sModeImmune() : sModeInfoBase(eMODE_IMMUNE) {}
    std::uint32_t mImmunity = 0;
};

struct sModeAura : sModeInfoBase
{
    sModeAura() : sModeInfoBase(eMODE_AURA) {}
    std::uint32_t mAuraIdx = 0;
    std::uint8_t mFlag = 0;
    std::uint16_t mValue = 0;
    std::uint8_t mRemove = 0;
};

struct sDeathMonster
{
    std::uint32_t mValue1 = 0;
    std::uint32_t mSequence = 0; // 1, 2, ... within its Header block
    std::uint32_t mValue2 = 0;
    std::uint32_t mValue3 = 0;
    std::uint32_t mValue4 = 0;
};
