#pragma once
// The drop tables: what a killed monster or a used-up gathering point yields (money rows, roll records with their
// item-group chances, the item groups, the drop limits, the quest drops, the level-difference factors and the
// party experience factors). Read once at start-up, read-only afterwards.
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "GameSrv/data/QuestDrop.h"
#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"

inline constexpr const char* PARTY_EXP_PATH = "./Script/Resource/Party_Exp.txt";
inline constexpr const char* ITEM_DROPMONEY_PATH = "./Script/resource/item_dropmoney.txt";
inline constexpr const char* ITEM_DROPN_PATH = "./Script/resource/Item_DropN.txt";
inline constexpr const char* ITEM_DROPW_PATH = "./Script/resource/Item_DropW.txt";
inline constexpr const char* ITEM_DROPQ_PATH = "./Script/Resource/Item_DropQ.txt";
inline constexpr const char* ITEM_DROPLIST_PATH = "./Script/resource/item_droplist.txt";
inline constexpr const char* ITEM_DROPLIMIT_PATH = "./Script/resource/item_droplimit.txt";
inline constexpr const char* DROP_EXP_INCREASE_PATH = "./Script/Resource/DropExpIncrease.txt";
inline constexpr const char* DROP_INCREASE_PATH = "./Script/Resource/DropIncrease.txt";
inline constexpr const char* ITEM_GATHERINGMONEY_PATH = "./Script/resource/item_gatheringmoney.txt";
inline constexpr const char* ITEM_GATHERINGN_PATH = "./Script/resource/item_gatheringn.txt";
inline constexpr const char* ITEM_GATHERINGQ_PATH = "./Script/Resource/item_gatheringq.txt";
inline constexpr const char* ITEM_GATHERINGLIST_PATH = "./Script/resource/item_gatheringlist.txt";
inline constexpr const char* ITEM_GATHERINGLIMIT_PATH = "./Script/resource/item_gatheringlimit.txt";

// One row of item_droplimit.txt with the delay window computed from it.
struct DropLimit
{
    int32_t mItemIdx;
    int32_t mPeriod;     // milliseconds
    int32_t mDelayMin;   // period x fraction 1
    int32_t mDelayMax;   // period x fraction 2
    int32_t mDelay;      // drawn between the two when the file was loaded
    float mDayFactor;
    float mNightFactor;
};

// The money a monster or gathering point pays: it drops when a percent roll is at most the chance.
struct DropMoney
{
    int32_t mOwnerIdx;
    int32_t mChance;
    int32_t mMinMoney;
    int32_t mMaxMoney;
};

struct DropItemGroup
{
    int32_t mGroupIdx;
    int32_t mWeight; // per million
};

// The rolls of one record: one roll, or extra rolls A or B by their per-million chances, each roll picking an
// item group by weight.
struct DropRolls
{
    uint8_t mExtraRollsA;
    uint32_t mChanceA;
    uint8_t mExtraRollsB;
    uint32_t mChanceB;
    std::vector<DropItemGroup> mGroups;
};

// One block of Item_DropN.txt or item_gatheringn.txt.
struct DropClass : DropRolls
{
    int32_t mOwnerIdx;
};

// One block of Item_DropW.txt, shared by every level of its range.
struct DropLevelType : DropRolls
{
    uint8_t mLevelType;
    uint8_t mServerFilter; // 0 every server kind, 1 field servers only, 2 all but field servers
};

struct DropItem
{
    int32_t mItemIdx;
    int32_t mWeight; // per million
    uint16_t mItemCount;
};

struct DropItemList
{
    int32_t mGroupIdx;
    std::vector<DropItem> mItems; // file order
};

// A factor by signed level difference with the lowest and highest keys met.
struct DropIncreaseTable
{
    std::map<int8_t, float> mFactors;
    int8_t mLowest = 120;
    int8_t mHighest = -120;
};

class DropScript : public cScriptError, public tSingleInstance<DropScript>
{
public:
    using DropLimitMap = std::map<int32_t, DropLimit>;
    using MoneyMap = std::unordered_map<int32_t, DropMoney>;
    using ClassMap = std::unordered_map<int32_t, std::vector<DropClass>>;
    using ItemListMap = std::map<int32_t, DropItemList>;

    // The first instance becomes the global one; a second one logs "DropScript new error" and works unregistered.
    DropScript();
    ~DropScript();
    DropScript(const DropScript&) = delete;
    DropScript& operator=(const DropScript&) = delete;

    // Every drop file in a fixed order, stopping at the first failure; limitsOnly loads the drop limits alone.
    // The quest drops need the monster table and the gathering table loaded.
    bool LoadDropScripts(bool limitsOnly);
    // Rows of six tokens: item, period, fraction 1, fraction 2, day factor, night factor. A repeated item, a cut
    // row or a window that does not fit 32 bits fails the load. The delay draws from the million random table.
    bool LoadItemDropLimit(const char* path = ITEM_DROPLIMIT_PATH);
    void Release();

    const DropLimit* GetDropLimit(int32_t itemIdx) const;
    const DropLimitMap& GetDropLimitMap() const { return mDropLimits; }

    const DropMoney* GetMonsterMoney(int32_t monsterIdx) const;
    const std::vector<DropClass>* GetMonsterClasses(int32_t monsterIdx) const;
    const DropItemList* GetMonsterItemList(int32_t groupIdx) const;
    const ItemListMap& GetMonsterItemLists() const { return mMonsterItemLists; }
    const DropMoney* GetGatheringMoney(int32_t gatheringIdx) const;
    const std::vector<DropClass>* GetGatheringClasses(int32_t gatheringIdx) const;
    const DropItemList* GetGatheringItemList(int32_t groupIdx) const;

    // The records of a level type at a level; null when none.
    const std::vector<const DropLevelType*>* GetDropWorld(uint8_t level, uint8_t levelType) const;
    const std::vector<DropQ>* GetMonsterQuestDrop(uint32_t monsterIdx, uint32_t questIdx) const;
    const std::vector<DropQ>* GetGatheringQuestDrop(uint32_t gatheringIdx, uint32_t questIdx) const;
    // 0 when the item has no row.
    int32_t GetGatheringLimit(int32_t itemIdx) const;
    // Section 1 serves theme servers, any other value the rest. Below the lowest row 0.0, above the highest the
    // highest row, a missing row 0.0.
    float GetDropExpIncrease(int section, int8_t levelDifference) const;
    // Below the lowest row the lowest row; a missing row (above the highest too) 1.0.
    float GetDropIncrease(int section, int8_t levelDifference) const;
    // 0.0 without a row.
    float GetPartyExp(int32_t key) const;

    // One loader per file; each answers false at its first failure with the reason kept.
    bool LoadPartyExp(const char* path = PARTY_EXP_PATH);
    bool LoadMonsterMoney(const char* path = ITEM_DROPMONEY_PATH) { return LoadMoney(mMonsterMoney, path); }
    bool LoadGatheringMoney(const char* path = ITEM_GATHERINGMONEY_PATH) { return LoadMoney(mGatheringMoney, path); }
    bool LoadMonsterClasses(const char* path = ITEM_DROPN_PATH) { return LoadClasses(mMonsterClasses, "monster", path); }
    bool LoadGatheringClasses(const char* path = ITEM_GATHERINGN_PATH)
    {
        return LoadClasses(mGatheringClasses, "gathering", path);
    }
    bool LoadDropWorld(const char* path = ITEM_DROPW_PATH);
    bool LoadMonsterQuestDrops(const char* path = ITEM_DROPQ_PATH);
    bool LoadGatheringQuestDrops(const char* path = ITEM_GATHERINGQ_PATH);
    bool LoadMonsterItemLists(const char* path = ITEM_DROPLIST_PATH) { return LoadItemLists(mMonsterItemLists, path); }
    bool LoadGatheringItemLists(const char* path = ITEM_GATHERINGLIST_PATH)
    {
        return LoadItemLists(mGatheringItemLists, path);
    }
    bool LoadGatheringLimit(const char* path = ITEM_GATHERINGLIMIT_PATH);
    bool LoadExpIncrease(const char* path = DROP_EXP_INCREASE_PATH) { return LoadIncrease(mExpIncrease, true, path); }
    bool LoadDropIncrease(const char* path = DROP_INCREASE_PATH) { return LoadIncrease(mDropIncrease, false, path); }

private:
    bool ReadItemDropLimit(cTableReader& reader);
    // Rows of a key and a value; a repeated key fails the load.
    template <class Map>
    bool LoadPairs(Map& table, const char* what, const char* path);
    bool LoadMoney(MoneyMap& table, const char* path);
    bool LoadClasses(ClassMap& table, const char* keyword, const char* path);
    bool LoadItemLists(ItemListMap& table, const char* path);
    // expTable: DropExpIncrease.txt, which is also bounded above and keeps its highest key.
    bool LoadIncrease(DropIncreaseTable (&tables)[2], bool expTable, const char* path);
    // Reads the rolls and item-group pairs of a block up to the next keyword or the end of the file.
    bool ReadRolls(cTableReader& reader, const char* keyword, DropRolls& rolls, bool& more);
    // Item_DropQ.txt and item_gatheringq.txt: the owner's quest-drop table, or null when the owner is unknown.
    template <class FindTable>
    bool LoadQuestDrops(const char* path, const char* ownerKind, FindTable&& findTable);

    MoneyMap mMonsterMoney;
    ClassMap mMonsterClasses;
    std::unordered_map<uint32_t, std::vector<const DropLevelType*>> mLevelTypes;
    std::vector<std::unique_ptr<DropLevelType>> mAllLevelTypes;
    ItemListMap mMonsterItemLists;
    DropLimitMap mDropLimits;
    MoneyMap mGatheringMoney;
    ClassMap mGatheringClasses;
    ItemListMap mGatheringItemLists;
    std::map<int32_t, int32_t> mGatheringLimits;
    DropIncreaseTable mExpIncrease[2];
    DropIncreaseTable mDropIncrease[2];
    std::unordered_map<int32_t, float> mPartyExp;
};

#define DROPSCRIPT DropScript::GetInstance()
