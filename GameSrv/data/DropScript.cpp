/*
 * Loads the tables for money, item, quest and experience drops from text files and answers lookups
 * in them. Each loader passes a row-reading function to LoadRows and stops at the first bad row.
 * Most results are kept in this object's maps, but quest drops are stored in the records of the
 * monster table and the gathering script, so those must be loaded first. Loading adds to what is
 * there, so call Release before loading again. The getters return pointers into these tables,
 * which Release makes invalid.
 */
#include "GameSrv/data/DropScript.h"

#include <algorithm>
#include <cmath>

#include "GameSrv/data/RandomTable.h"
#include "GameSrv/data/CompareNoCase.h"
#include "GameSrv/data/FindRecord.h"
#include "GameSrv/data/GatheringScript.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/data/ScriptTrace.h"
#include "common/NumberParse.h"

namespace
{
// The period taken as unsigned times the fraction in single precision, truncated toward zero; false when the
// product is not a 32-bit value.
bool DelayBound(int32_t period, float fraction, int32_t& bound)
{
    // A period of 3600 with the fraction 0.25 gives 900. A negative period becomes a large one: -1
    // counts as 4294967296 in single precision, so with the fraction 0.5 the product is 2147483648
    // and is refused.
    const float product = static_cast<float>(static_cast<uint32_t>(period)) * fraction;
    // Converting a float outside the range of int32_t is undefined, so the test comes before the
    // cast. The upper bound is excluded because 2147483647 has no exact float; the next value up
    // is 2147483648.
    if (!std::isfinite(product) || product < -2147483648.0f || product >= 2147483648.0f)
        return false;
    bound = static_cast<int32_t>(product);
    return true;
}

// The minimum plus a draw of the million table modulo the window's width; the maximum for an empty window.
int32_t DrawDelay(int32_t low, int32_t high)
{
    // Taken in 64 bits because the distance between two 32-bit values can exceed 32 bits. For 900
    // to 1800 the width is 900, and a draw of 250950 leaves 750, so the delay is 1650. The maximum
    // itself is not reached.
    const int64_t width = static_cast<int64_t>(high) - low;
    if (width < 1)
        return high;
    // Without a random table the draw is 0 and the minimum is returned.
    cRandomTable* random = RANDOMTABLE;
    const uint32_t draw = static_cast<uint32_t>((random ? random->Next() : 0.0) * 1000000.0);
    return static_cast<int32_t>(low + static_cast<int64_t>(draw % static_cast<uint64_t>(width)));
}

// The two overloads let LoadPairs read a real or a whole number according to the value type of its
// map.
bool ReadValue(cTableReader& reader, float& value)
{
    return reader.Real(value);
}

bool ReadValue(cTableReader& reader, int32_t& value)
{
    return reader.Int(value);
}

int32_t TokenInt(const std::string& token)
{
    return StrToLong(token.c_str(), nullptr, 10);
}

// Level type x 100000 + level: the key of the level-type table.
uint32_t LevelTypeKey(uint8_t levelType, uint8_t level)
{
    // A level is at most 255, so the keys of two level types cannot meet: type 2 at level 35 is
    // 200035.
    return levelType * 100000u + level;
}
} // namespace

DropScript::DropScript()
{
    // A failed registration is only traced; the object is still constructed.
    if (!RegisterInstance())
        ScriptTrace("DropScript new error");
}

DropScript::~DropScript() = default;

bool DropScript::LoadItemDropLimit(const char* path)
{
    ClearLoadError();
    return LoadRows(path, [this](cTableReader& reader) { return ReadItemDropLimit(reader); });
}

bool DropScript::ReadItemDropLimit(cTableReader& reader)
{
    while (!reader.AtEnd())
    {
        DropLimit limit{};
        float low = 0.0f;
        float high = 0.0f;
        if (!reader.Int(limit.mItemIdx) || !reader.Int(limit.mPeriod) || !reader.Real(low) || !reader.Real(high) ||
            !reader.Real(limit.mDayFactor) || !reader.Real(limit.mNightFactor))
            return false;
        // The two fractions of the row become the ends of the delay window, each in the unit of
        // the period.
        if (!DelayBound(limit.mPeriod, low, limit.mDelayMin) || !DelayBound(limit.mPeriod, high, limit.mDelayMax))
            return reader.Fail("drop limit of item %d: the delay window does not fit 32 bits", limit.mItemIdx);
        // The delay is drawn while loading, so the random table must exist by now for it to vary.
        limit.mDelay = DrawDelay(limit.mDelayMin, limit.mDelayMax);
        if (!mDropLimits.emplace(limit.mItemIdx, limit).second)
            return reader.Fail("drop limit of item %d repeated", limit.mItemIdx);
    }
    return true;
}

bool DropScript::LoadDropScripts(bool limitsOnly)
{
    ClearLoadError();
    // With limitsOnly the other tables are left untouched.
    if (limitsOnly)
        return LoadItemDropLimit();
    // The chain ends at the first loader that fails. Tables read before it stay filled, and its
    // error is kept because no later loader clears it.
    return LoadPartyExp() && LoadMonsterMoney() && LoadMonsterClasses() && LoadDropWorld() &&
           LoadMonsterQuestDrops() && LoadMonsterItemLists() && LoadItemDropLimit() && LoadExpIncrease() &&
           LoadDropIncrease() && LoadGatheringMoney() && LoadGatheringClasses() && LoadGatheringQuestDrops() &&
           LoadGatheringItemLists() && LoadGatheringLimit();
}

// Reads rows of a key and a value into any map whose value has a ReadValue overload. The key is
// printed with %d on a repeat, so the key type must be an int.
template <class Map>
bool DropScript::LoadPairs(Map& table, const char* what, const char* path)
{
    return LoadRows(path, [&](cTableReader& reader) {
        while (!reader.AtEnd())
        {
            typename Map::key_type key{};
            typename Map::mapped_type value{};
            if (!reader.Int(key) || !ReadValue(reader, value))
                return false;
            if (!table.emplace(key, value).second)
                return reader.Fail("%s %d repeated", what, key);
        }
        return true;
    });
}

bool DropScript::LoadPartyExp(const char* path)
{
    return LoadPairs(mPartyExp, "party experience key", path);
}

bool DropScript::LoadMoney(MoneyMap& table, const char* path)
{
    return LoadRows(path, [&table](cTableReader& reader) {
        while (!reader.AtEnd())
        {
            DropMoney money{};
            if (!reader.Int(money.mOwnerIdx) || !reader.Int(money.mChance) || !reader.Int(money.mMinMoney) ||
                !reader.Int(money.mMaxMoney))
                return false;
            if (!table.emplace(money.mOwnerIdx, money).second)
                return reader.Fail("money of %d repeated", money.mOwnerIdx);
        }
        return true;
    });
}

// Reads the pairs of group number and weight that end a block. The reader supplies the first token
// of each pair and consumes the next keyword, and more tells the caller's loop whether another
// block follows.
bool DropScript::ReadRolls(cTableReader& reader, const char* keyword, DropRolls& rolls, bool& more)
{
    return reader.EntriesUpTo(keyword, more, [&](const std::string& first) {
        DropItemGroup group{TokenInt(first), 0};
        if (!reader.Int(group.mWeight))
            return false;
        rolls.mGroups.push_back(group);
        return true;
    });
}

// A block is the keyword, the owner, two pairs of extra rolls and chance, then the groups. After
// the keyword, "100 2 500 0 0 7 30 8 70" gives owner 100 two extra rolls at chance 500 in A, none
// in B, and the groups 7 and 8 with weights 30 and 70.
bool DropScript::LoadClasses(ClassMap& table, const char* keyword, const char* path)
{
    return LoadRows(path, [&](cTableReader& reader) {
        std::string first;
        // Anything but the keyword where the first block should start ends the file.
        if (reader.AtEnd() || !reader.Token(first) || CompareNoCase(first, keyword) != 0)
            return true;
        for (bool more = true; more;)
        {
            DropClass rolls{};
            if (!reader.Int(rolls.mOwnerIdx) || !reader.Int(rolls.mExtraRollsA) || !reader.Int(rolls.mChanceA) ||
                !reader.Int(rolls.mExtraRollsB) || !reader.Int(rolls.mChanceB) ||
                !ReadRolls(reader, keyword, rolls, more))
                return false;
            // An owner may have several blocks; they are kept in file order and a repeat is no
            // error.
            table[rolls.mOwnerIdx].push_back(std::move(rolls));
        }
        return true;
    });
}

bool DropScript::LoadDropWorld(const char* path)
{
    return LoadRows(path, [this](cTableReader& reader) {
        std::string first;
        if (reader.AtEnd() || !reader.Token(first) || CompareNoCase(first, "world") != 0)
            return true;
        for (bool more = true; more;)
        {
            // Allocated on its own so that its address stays the same when mAllLevelTypes grows.
            auto record = std::make_unique<DropLevelType>();
            uint8_t lowest = 0;
            uint8_t highest = 0;
            if (!reader.Int(lowest) || !reader.Int(highest) || !reader.Int(record->mServerFilter) ||
                !reader.Int(record->mLevelType) || !reader.Int(record->mExtraRollsA) || !reader.Int(record->mChanceA) ||
                !reader.Int(record->mExtraRollsB) || !reader.Int(record->mChanceB) ||
                !ReadRolls(reader, "world", *record, more))
                return false;
            // The counter is wider than a byte because a highest level of 255 would make a uint8_t
            // wrap to 0 and never end the loop. Levels 10 to 12 of type 1 enter the record under
            // 100010, 100011 and 100012; a lowest above the highest enters it nowhere.
            for (unsigned level = lowest; level <= highest; ++level)
                mLevelTypes[LevelTypeKey(record->mLevelType, static_cast<uint8_t>(level))].push_back(record.get());
            // Moving the owner does not move the record, so the plain pointers entered above stay
            // valid.
            mAllLevelTypes.push_back(std::move(record));
        }
        return true;
    });
}

// findTable returns the address of the owner's map pointer, or null when the owner does not exist.
// That keeps an unknown owner, which fails the load, apart from a known owner that has no map yet.
template <class FindTable>
bool DropScript::LoadQuestDrops(const char* path, const char* ownerKind, FindTable&& findTable)
{
    return LoadRows(path, [&](cTableReader& reader) {
        while (!reader.AtEnd())
        {
            uint32_t quest = 0;
            uint32_t owner = 0;
            DropQ drop{};
            if (!reader.Int(quest) || !reader.Int(owner) || !reader.Int(drop.mItemIdx) || !reader.Int(drop.mRate))
                return false;
            std::unique_ptr<QuestDropMap>* table = findTable(owner);
            if (!table)
                return reader.Fail("quest drop of an unknown %s %u", ownerKind, owner);
            // The map is created with the owner's first quest drop; owners without any keep a null
            // pointer.
            if (!*table)
                *table = std::make_unique<QuestDropMap>();
            (**table)[quest].push_back(drop);
        }
        return true;
    });
}

bool DropScript::LoadMonsterQuestDrops(const char* path)
{
    return LoadQuestDrops(path, "monster", [](uint32_t monster) -> std::unique_ptr<QuestDropMap>* {
        // A missing monster table is treated like an unknown monster, so the first row fails.
        cMonsterScript* script = MONSTERTABLE ? MONSTERTABLE->GetMonsterScript(monster) : nullptr;
        return script ? &script->mpQuestDropMap : nullptr;
    });
}

bool DropScript::LoadGatheringQuestDrops(const char* path)
{
    return LoadQuestDrops(path, "gathering point", [](uint32_t gathering) -> std::unique_ptr<QuestDropMap>* {
        if (!GATHERINGSCRIPT)
            return nullptr;
        const auto& records = GATHERINGSCRIPT->GetGatheringMap();
        auto it = records.find(gathering);
        return it == records.end() ? nullptr : &it->second->mpQuestDropMap;
    });
}

bool DropScript::LoadItemLists(ItemListMap& table, const char* path)
{
    return LoadRows(path, [&table](cTableReader& reader) {
        while (!reader.AtEnd())
        {
            int32_t group = 0;
            DropItem item{};
            if (!reader.Int(group) || !reader.Int(item.mItemIdx) || !reader.Int(item.mWeight) ||
                !reader.Int(item.mItemCount))
                return false;
            // The list is created at the group's first row, and later rows append to it, so the
            // rows of a group need not be adjacent.
            DropItemList& list = table[group];
            list.mGroupIdx = group;
            list.mItems.push_back(item);
        }
        return true;
    });
}

bool DropScript::LoadGatheringLimit(const char* path)
{
    return LoadPairs(mGatheringLimits, "gathering limit of item", path);
}

// Fills two sections of factors by level difference and records the range they cover, which the
// getters use as limits. An experience table tracks both ends, a drop table only the lowest.
bool DropScript::LoadIncrease(DropIncreaseTable (&tables)[2], bool expTable, const char* path)
{
    for (DropIncreaseTable& table : tables)
    {
        // The start values lie just outside the differences an experience table accepts, -119 to
        // 119, so its first row replaces both. In an empty section they match no entry and the
        // getters return their defaults.
        table.mLowest = 120;
        if (expTable)
            table.mHighest = -120;
    }
    return LoadRows(path, [&](cTableReader& reader) {
        while (!reader.AtEnd())
        {
            uint32_t selector = 0;
            if (!reader.Int(selector))
                return false;
            const uint8_t section = static_cast<uint8_t>(selector);
            if (section > 1)
                continue; // another selector follows
            if (!reader.Expect("{"))
                return false;
            DropIncreaseTable& table = tables[section];
            std::string first;
            while (!reader.AtEnd())
            {
                if (!reader.Token(first))
                    return false;
                // Leaves only the inner loop; the outer one goes on with the next selector.
                if (first == "}")
                    break;
                const int8_t difference = static_cast<int8_t>(TokenInt(first));
                float factor = 0.0f;
                if (!reader.Real(factor))
                    return false;
                if (difference <= -120 || (expTable && difference >= 120))
                    return reader.Fail("level difference %d out of range", difference);
                // As no factor of 0 is stored, a 0 from GetDropExpIncrease means that no entry
                // applied.
                if (factor == 0.0f)
                    return reader.Fail("level difference %d has the factor 0", difference);
                if (!table.mFactors.emplace(difference, factor).second)
                    return reader.Fail("level difference %d repeated", difference);
                table.mLowest = std::min(table.mLowest, difference);
                if (expTable)
                    table.mHighest = std::max(table.mHighest, difference);
            }
        }
        return true;
    });
}

void DropScript::Release()
{
    mMonsterMoney.clear();
    mMonsterClasses.clear();
    // Cleared before mAllLevelTypes, which owns the records these lists point to.
    mLevelTypes.clear();
    mAllLevelTypes.clear();
    mMonsterItemLists.clear();
    mDropLimits.clear();
    mGatheringMoney.clear();
    mGatheringClasses.clear();
    mGatheringItemLists.clear();
    mGatheringLimits.clear();
    for (int section = 0; section < 2; ++section)
    {
        // A fresh table also resets the lowest and highest difference, which clearing the factors
        // alone would leave behind.
        mExpIncrease[section] = DropIncreaseTable{};
        mDropIncrease[section] = DropIncreaseTable{};
    }
    mPartyExp.clear();
    // The quest drops live in the monster and gathering records, so they are released there, and
    // only if those tables exist.
    if (MONSTERTABLE)
        for (auto& [index, script] : MONSTERTABLE->GetMonsterScriptMap())
            script.mpQuestDropMap.reset();
    if (GATHERINGSCRIPT)
        for (const auto& [index, record] : GATHERINGSCRIPT->GetGatheringMap())
            record->mpQuestDropMap.reset();
}

// Null when the monster has no entry, as with the other getters that return a pointer.
const DropMoney* DropScript::GetMonsterMoney(int32_t monsterIdx) const
{
    return FindRecord(mMonsterMoney, monsterIdx);
}

const std::vector<DropClass>* DropScript::GetMonsterClasses(int32_t monsterIdx) const
{
    return FindRecord(mMonsterClasses, monsterIdx);
}

const DropItemList* DropScript::GetMonsterItemList(int32_t groupIdx) const
{
    return FindRecord(mMonsterItemLists, groupIdx);
}

const DropMoney* DropScript::GetGatheringMoney(int32_t gatheringIdx) const
{
    return FindRecord(mGatheringMoney, gatheringIdx);
}

const std::vector<DropClass>* DropScript::GetGatheringClasses(int32_t gatheringIdx) const
{
    return FindRecord(mGatheringClasses, gatheringIdx);
}

const DropItemList* DropScript::GetGatheringItemList(int32_t groupIdx) const
{
    return FindRecord(mGatheringItemLists, groupIdx);
}

const std::vector<const DropLevelType*>* DropScript::GetDropWorld(uint8_t level, uint8_t levelType) const
{
    // The key takes the type first, the reverse of this method's parameters. Both are bytes, so a
    // swap would compile without complaint.
    return FindRecord(mLevelTypes, LevelTypeKey(levelType, level));
}

namespace
{
const std::vector<DropQ>* FindQuestDrops(const std::unique_ptr<QuestDropMap>& table, uint32_t questIdx)
{
    // The map is null for an owner without quest drops.
    return table ? FindRecord(*table, questIdx) : nullptr;
}
} // namespace

const std::vector<DropQ>* DropScript::GetMonsterQuestDrop(uint32_t monsterIdx, uint32_t questIdx) const
{
    const cMonsterScript* script = MONSTERTABLE ? MONSTERTABLE->GetMonsterScript(monsterIdx) : nullptr;
    return script ? FindQuestDrops(script->mpQuestDropMap, questIdx) : nullptr;
}

const std::vector<DropQ>* DropScript::GetGatheringQuestDrop(uint32_t gatheringIdx, uint32_t questIdx) const
{
    const GatheringRecord* record = GATHERINGSCRIPT ? GATHERINGSCRIPT->Find(gatheringIdx) : nullptr;
    return record ? FindQuestDrops(record->mpQuestDropMap, questIdx) : nullptr;
}

int32_t DropScript::GetGatheringLimit(int32_t itemIdx) const
{
    const int32_t* limit = FindRecord(mGatheringLimits, itemIdx);
    // An item without an entry gives 0, the same answer as an entry of 0.
    return limit ? *limit : 0;
}

// Any section but 1 reads section 0. With entries for -5, 0 and 5, a difference of 9 uses the
// factor of 5, while -6 gives 0; a gap such as 3 gives 0 too.
float DropScript::GetDropExpIncrease(int section, int8_t levelDifference) const
{
    const DropIncreaseTable& table = mExpIncrease[section == 1 ? 1 : 0];
    if (levelDifference < table.mLowest)
        return 0.0f;
    const float* factor = FindRecord(table.mFactors, std::min(levelDifference, table.mHighest));
    return factor ? *factor : 0.0f;
}

// Limits at the other end from GetDropExpIncrease and defaults to 1, which leaves a product
// unchanged. With entries for -5, 0 and 5, a difference of -9 uses the factor of -5, while 9 finds
// none and gives 1.
float DropScript::GetDropIncrease(int section, int8_t levelDifference) const
{
    const DropIncreaseTable& table = mDropIncrease[section == 1 ? 1 : 0];
    const float* factor = FindRecord(table.mFactors, std::max(levelDifference, table.mLowest));
    return factor ? *factor : 1.0f;
}

float DropScript::GetPartyExp(int32_t key) const
{
    const float* factor = FindRecord(mPartyExp, key);
    // A key without an entry gives 0, not a neutral 1.
    return factor ? *factor : 0.0f;
}

const DropLimit* DropScript::GetDropLimit(int32_t itemIdx) const
{
    return FindRecord(mDropLimits, itemIdx);
}
