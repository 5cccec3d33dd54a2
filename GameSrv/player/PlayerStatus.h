#pragma once
// The character's status: the five base stats from job and level, the adds that influences, passive and guild
// skills and equipment bring (status-plus kinds), and the 43 derived values (attack, defence, hit, dodge,
// criticals, maxima, regeneration, speeds, carry limit, heal power) that the combat rolls read. The calculation
// reads the status and formula-constant tables and the item-ability block; what it writes into the character
// (maxima, speeds, notices) is the player's (PlayerStatusApply.cpp).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "GameSrv/world/StatusAttributes.h"
#include "GameSrv/world/influence/InfluenceList.h"

class cStatusTable;

inline constexpr std::size_t BASE_STAT_COUNT = 5;
inline constexpr std::size_t DERIVED_COUNT = 43;
inline constexpr std::size_t STORED_ADD_COUNT = 51;
inline constexpr std::size_t ATTRIBUTE_COUNT = 51;
inline constexpr std::size_t EXTRA_VALUE_COUNT = 8;
inline constexpr std::size_t STATUS_CONDITION_COUNT = 20;
inline constexpr std::size_t ITEM_BASE_COUNT = 9;    // B0..B8
inline constexpr std::size_t ITEM_ABILITY_COUNT = 104; // A0..A103

// The item-ability block: the item base values B0..B8 (physical and magic defence, skill power, attack speed,
// physical attack minimum and maximum, magic attack minimum and maximum, heal power), then the ability sums
// A0..A103 by ability type.
struct ItemAbilityBlock
{
    float b[ITEM_BASE_COUNT] = {};
    float a[ITEM_ABILITY_COUNT] = {};
};

// One status-plus (kind, value) that an influence adds.
struct StatusPlusAdd
{
    std::uint32_t kind;
    float value;
};

// What the calculation reads of the character besides the tables and the block.
struct StatusSubject
{
    std::uint8_t level = 1;
    std::uint32_t job = 0;
    // The bag's last open slot: the carry limit grows with the bag.
    std::uint16_t bagEnd = 0;
    // While changed into a monster: that monster's move speed, the base of the move speed (0: not changed).
    std::uint32_t changedMoveSpeed = 0;
    // The adds of the influences, the learned passive skills and the guild's skills, in that order, taken before
    // the equipment's.
    std::vector<StatusPlusAdd> influenceAdds;
};

class cPlayerStatus
{
public:
    explicit cPlayerStatus(const cStatusTable* table = nullptr) : mTable(table) {}

    // The full calculation: the base stats from job and level, then the adds and the combination.
    void CalcAll(const StatusSubject& subject, const ItemAbilityBlock& block);
    // The same keeping the stored base stats.
    void Recalc(const StatusSubject& subject, const ItemAbilityBlock& block);

    // One status-plus (kind, value) into the adds; kinds without an effect are ignored.
    void ApplyStatusPlus(std::uint32_t kind, float value);

    // A stored derived value by attribute number; 0 for one not stored.
    float Attribute(std::uint32_t attribute) const { return attribute < ATTRIBUTE_COUNT ? mAttributes[attribute] : 0.0f; }
    float BaseStat(std::size_t index) const { return index < BASE_STAT_COUNT ? mBase[index] : 0.0f; }
    // The derived adds by calculation index; 0 for an index of 51 or more.
    float FlatAdd(std::size_t index) const { return index < STORED_ADD_COUNT ? mFlat[index] : 0.0f; }
    float PercentAdd(std::size_t index) const { return index < STORED_ADD_COUNT ? mPercent[index] : 0.0f; }
    float Extra(std::size_t index) const { return index < EXTRA_VALUE_COUNT ? mExtra[index] : 0.0f; }
    const std::int32_t (&Conditions() const)[STATUS_CONDITION_COUNT] { return mConditions; }
    std::int16_t SizePercentAdd() const { return mSizePercentAdd; }
    // A worn item or influence (status-plus kinds 585 and 567) holds the status code: a hit reaction of that code
    // does not move the character.
    bool HoldsItemSkill(std::uint16_t code) const { return mImmunities.Holds(code); }
    // What the adds make the character refuse (status-plus kinds 585, 567 and 566).
    const InfluenceImmunities& Immunities() const { return mImmunities; }
    // Maximum HP from the table alone, and maximum MP from the table and the raw base stats.
    std::uint32_t BaseMaxHP() const { return mBaseMaxHp; }
    std::uint32_t BaseMaxMP() const { return mBaseMaxMp; }

private:
    const cStatusTable* Table() const;
    float Constant(std::uint32_t id) const;
    // PlayerStatusBase.cpp: the five base stats of the job at the level.
    void CalcBaseStats(const StatusSubject& subject);
    // PlayerStatusAdds.cpp: clears and collects every add (influences and equipment so far).
    void CollectAdds(const StatusSubject& subject, const ItemAbilityBlock& block);
    void AddPercentFloored(std::size_t index, float value);
    void AddCondition(std::uint32_t kind, float value);
    // PlayerStatusCombine.cpp.
    float DerivedBase(std::size_t index, const StatusSubject& subject);
    void Combine(const StatusSubject& subject, const ItemAbilityBlock& block);

    const cStatusTable* mTable;
    float mBase[BASE_STAT_COUNT] = {};
    float mBaseFlat[BASE_STAT_COUNT] = {};
    float mBasePercent[BASE_STAT_COUNT] = {};
    float mFlat[STORED_ADD_COUNT] = {};
    float mPercent[STORED_ADD_COUNT] = {};
    float mAttributes[ATTRIBUTE_COUNT] = {};
    float mExtra[EXTRA_VALUE_COUNT] = {};
    std::int32_t mConditions[STATUS_CONDITION_COUNT] = {};
    std::int16_t mSizePercentAdd = 0;
    InfluenceImmunities mImmunities;
    std::uint32_t mBaseMaxHp = 0;
    std::uint32_t mBaseMaxMp = 0;
};

// A skill's mana cost with the adds of derived index 26: never below 0.
std::uint32_t AdjustSkillCost(std::uint32_t cost, float flat, float percent);
// A casting time with the adds of derived index 27: 0 stays 0, else never below 1.
std::uint32_t AdjustCastTime(std::uint32_t time, float flat, float percent);
